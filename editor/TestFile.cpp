/*
 * Brings a file from disk into the editor and writes tests back. openTest reads the bytes once,
 * turns away empty and binary content, then lets the guessed format pick one of two ways. GIFT,
 * Aiken and Moodle XML go through their converters and return early with remarks; a question file
 * is walked by the question-file checker, and its questions come from that walk. Failures are
 * returned as text, in OpenedTest::error or as the result of saveWhole, so a caller looks at that
 * text before using anything else.
 */
#include "TestFile.h"

#include "AikenReader.h"
#include "Cp1251.h"
#include "FileCheck.h"
#include "GiftReader.h"
#include "MoodleXmlReader.h"
#include "QuestionFileReader.h"
#include "RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <map>

namespace {

// The context "TestFile" is part of the key of each translation: change it here and the texts are
// no longer found in a catalogue made with it.
QString tr(const char* text) {
    return QCoreApplication::translate("TestFile", text);
}

bool hasHighBytes(const QByteArray& bytes) {
    // The cast matters where plain char is signed: a byte such as 0xC0 would be negative there and
    // never reach 0x80.
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// A file with a zero byte or many control characters is no text a teacher wrote.
bool looksBinary(const QByteArray& bytes) {
    qsizetype control = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\r' && u != '\n' && u != '\t')
            ++control;
    }
    // The limit grows with the size: 1000 bytes may hold 1000 / 100 + 2 = 12 control characters,
    // and the 13th makes the file binary. The 2 lets a very short file keep a stray one.
    return control > bytes.size() / 100 + 2;
}

// UTF-8 text that is not plain ASCII, with or without a byte order mark.
bool isUtf8(const QByteArray& bytes, QString& text) {
    // Plain ASCII without a mark reads the same in both encodings, so it is left to the code page
    // path, where the file's own bytes are kept.
    if (!bytes.startsWith("\xEF\xBB\xBF") && !hasHighBytes(bytes))
        return false;
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(bytes);
    // `text` has been overwritten by now, so it means something to the caller only when the result
    // is true.
    if (decoder.hasError())
        return false;
    // A mark left in has no byte in code page 1251 and would be encoded as "?" before the first
    // line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

} // namespace

namespace {

// The questions of a walked question file, those past the place where the test stops included;
// the teacher is told about those.
TestModel takeQuestions(const FileCheck& check, QStringList& notes) {
    // Questions whose style is taken as 0 are not counted, so the number told can be smaller than
    // the number of questions past the stop.
    const auto pastStall =
        std::count_if(check.questions.begin(), check.questions.end(),
                      [](const ShownQuestion& q) { return q.pastStall && styleTaken(q) != 0; });
    if (pastStall > 0)
        notes << tr("Тест останавливается на ошибке (см. «Проверка»); вопросов после неё, "
                    "которых ученик не увидит: %1. В редакторе они есть, и после исправления "
                    "каждый будет записан со своей строкой «STYLE n».")
                     .arg(pastStall);
    return questionsOf(check);
}

} // namespace

// Walks the bytes first; a caller that already holds a FileCheck uses checkOfFile and saves the
// second walk.
TestCheck checkFileBytes(const QByteArray& cp1251Bytes) {
    return checkOfFile(checkQuestionBytes(cp1251Bytes));
}

TestCheck checkOfFile(const FileCheck& check) {
    return checkOfWalk(check);
}

OpenedTest openTest(const QString& path) {
    OpenedTest out;
    const QString name = QFileInfo(path).fileName();
    const RegularFile in = readRegularFile(path, kMaxTestBytes);
    if (!in.ok()) {
        out.error = tr("Не удалось открыть «%1»: %2").arg(name, in.error);
        return out;
    }
    // Tested ahead of the format, so that the teacher reads the exact reason rather than that the
    // file is no test.
    if (in.bytes.isEmpty()) {
        out.error = tr("«%1» пуст: в нём нет ни одного вопроса").arg(name);
        return out;
    }
    if (looksBinary(in.bytes)) {
        out.error = tr("«%1» — не текстовый файл: это не тест").arg(name);
        return out;
    }
    out.format = guessFormat(path, in.bytes);
    switch (out.format) {
    case FileFormat::Unknown:
        out.error = tr("«%1» — не тест: это не файл вопросов программы, не GIFT (нет ответов "
                       "в {…}) и не Aiken (нет строк «ANSWER:»)")
                        .arg(name);
        return out;
    case FileFormat::Gift:
    case FileFormat::Aiken:
    case FileFormat::MoodleXml: {
        // A question of two, three or more than four options is fitted to the program's four,
        // each such question named, rather than left out.
        ImportOptions options;
        options.fit = true;
        ImportResult read = out.format == FileFormat::Gift    ? readGift(in.bytes, options)
                            : out.format == FileFormat::Aiken ? readAiken(in.bytes, options)
                                                              : readMoodleXml(in.bytes, options);
        // No test goes back in this case, so the converter's remarks are put into the error
        // itself, one to a line after the first sentence.
        if (read.test.questions.empty()) {
            out.error = tr("Из «%1» не удалось взять ни одного вопроса").arg(name);
            for (const Remark& r : read.remarks)
                out.error += QStringLiteral("\n%1: %2").arg(r.line).arg(r.text);
            return out;
        }
        out.test = std::move(read.test);
        out.remarks = std::move(read.remarks);
        // Counted from out.test, since read.test has been moved from. With 12 questions found and
        // 10 taken, 2 were left out.
        const int leftOut = read.questionsFound - static_cast<int>(out.test.questions.size());
        // The larger number is shown as the total, so the note cannot say that more was taken than
        // there was, such as 5 of 3.
        out.notes << tr("Файл %1 переведён в вопросы программы: взято %2 из %3.")
                         .arg(formatName(out.format).toUpper())
                         .arg(out.test.questions.size())
                         .arg(std::max(read.questionsFound,
                                       static_cast<int>(out.test.questions.size())));
        if (leftOut > 0)
            out.notes << tr("Пропущено вопросов: %1 (список ниже).").arg(leftOut);
        return out;
    }
    case FileFormat::QuestionFile:
        break;
    }
    QString text;
    if (isUtf8(in.bytes, text)) {
        // The walk runs on the converted bytes, but questionBytes stays empty: the bytes on disk
        // are UTF-8 and are not what a save should write back.
        const Bytes converted = cp1251::encode(text);
        const QByteArray bytes(converted.data(), static_cast<qsizetype>(converted.size()));
        out.test = takeQuestions(checkQuestionBytes(bytes), out.notes);
        out.notes << tr("Файл был в кодировке UTF-8 и переведён в Windows-1251; при сохранении "
                        "он будет записан в Windows-1251, которую читает программа.");
        // Decoding back shows any loss: an arrow comes back as "?" and differs, while a "?" that
        // stood in the text equals itself.
        if (cp1251::decode(converted) != text)
            out.notes << tr("Некоторые знаки не записываются в Windows-1251 и заменены на «?».");
    } else {
        // One walk gives both the questions and the findings, so the two cannot disagree about the
        // file.
        const FileCheck check = checkQuestionBytes(in.bytes);
        out.test = takeQuestions(check, out.notes);
        out.questionBytes = in.bytes;
        out.fileCheck = checkOfFile(check);
    }
    // Notes may be filled by now as well; ok() looks at the error alone.
    if (out.test.questions.empty())
        out.error = tr("В «%1» программа не находит ни одного вопроса: это не тест").arg(name);
    return out;
}

QString saveWhole(const QString& path, const QByteArray& bytes) {
    // A file replaced keeps its permissions; a new one may be read by all (the program may run
    // under a pupil's account), written by its owner.
    WholeFileOptions options;
    options.newFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return writeWholeFile(path, bytes, options);
}
