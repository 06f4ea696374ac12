/*
 * Carries a file the teacher picked through one pass: read it, convert it if it is a bank, check
 * it, write it as the question file, then fill in the companion files. A stage that fails before
 * the write ends the pass with `placed` still false and the lab folder untouched. A failure after
 * the write only adds a message, because the test itself is already in place. The result collects
 * counts and messages along the way, so even a refused file comes back with what was learnt about
 * it.
 */
#include "ClassTest.h"

#include "AikenReader.h"
#include "FileCheck.h"
#include "FileFormat.h"
#include "GiftReader.h"
#include "InputFile.h"
#include "MoodleXmlReader.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "RegularFile.h"
#include "Session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

namespace {

QString inFolder(const QString& folder, const char* name) {
    return folder + QLatin1Char('/') + QLatin1String(name);
}

void addRemarks(const std::vector<Remark>& remarks, const QString& name, QStringList& into) {
    for (const Remark& r : remarks)
        into << (r.line > 0 ? QStringLiteral("%1:%2: %3").arg(name).arg(r.line).arg(r.text)
                            : QStringLiteral("%1: %2").arg(name, r.text));
}

} // namespace

ClassTestResult putClassTest(const QString& file, const QString& labFolder,
                             const QString& sampleFolder, const ImportOptions& import) {
    ClassTestResult result;
    const QString name = QFileInfo(file).fileName();
    const RegularFile in = readInputFile(file);
    if (!in.ok()) {
        result.messages << QStringLiteral("%1: %2").arg(file, in.error);
        return result;
    }
    // Starts as the file's own bytes, so a question file is written out unchanged; only a
    // converted bank replaces them.
    QByteArray bytes = in.bytes;
    const FileFormat format = guessFormat(file, in.bytes);
    if (format == FileFormat::Gift || format == FileFormat::Aiken ||
        format == FileFormat::MoodleXml) {
        // Works on the bytes already in memory, so the same bank can be read twice under different
        // options.
        const auto readAs = [&](const ImportOptions& options) {
            return format == FileFormat::Gift    ? readGift(in.bytes, options)
                   : format == FileFormat::Aiken ? readAiken(in.bytes, options)
                                                 : readMoodleXml(in.bytes, options);
        };
        const ImportResult read = readAs(import);
        addRemarks(read.remarks, name, result.messages);
        result.bank = true;
        result.taken = static_cast<int>(read.test.questions.size());
        // Keeps `found` from falling below `taken`, whatever the reader counted.
        result.found = std::max(read.questionsFound, result.taken);
        if (!import.fit && result.leftOut() > 0) {
            // The teacher is offered fitting only for what it would really bring in.
            ImportOptions fitting = import;
            fitting.fit = true;
            // A trial reading of which only the question count is kept: with 15 taken as the bank
            // stands and 18 when fitted, `fittable` is 3.
            result.fittable =
                static_cast<int>(readAs(fitting).test.questions.size()) - result.taken;
        }
        // Comes after the counts and `fittable` are set, so a bank that gave nothing can still be
        // offered for fitting.
        if (read.exitStatus() == ImportResult::Status::Nothing) {
            result.messages << QCoreApplication::translate(
                                   "ClassTest", "Из банка «%1» не перенесено ни одного вопроса: "
                                                "тест не заменён.")
                                   .arg(name);
            return result;
        }
        bytes = writeQuestionFile(read.test);
    }
    // Anything else is taken as a question file: the check says what is wrong with it.

    const FileCheck check = checkQuestionBytes(bytes);
    // The count is asked for separately, so a file without questions is refused whatever status
    // the check gives it.
    if (check.exitStatus() == FileCheck::Status::Errors || check.questionCount == 0) {
        result.messages << formatCheck(check, name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        result.messages << QCoreApplication::translate(
            "ClassTest", "В тесте есть ошибки: он не положен в папку класса, "
                         "компьютеры продолжают прежний тест.");
        return result;
    }
    if (check.exitStatus() == FileCheck::Status::Warnings)
        result.messages << formatCheck(check, name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // For a question file both counts are equal, which makes leftOut() zero; a bank keeps the
    // counts of its conversion.
    if (!result.bank)
        result.found = result.taken = check.questionCount;

    if (const QString why =
            writeWholeFile(inFolder(labFolder, files::kQuestions), bytes, kClassFilePermissions);
        !why.isEmpty()) {
        result.messages << QCoreApplication::translate("ClassTest", "%1: не записан: %2")
                               .arg(inFolder(labFolder, files::kQuestions), why);
        return result;
    }
    result.placed = true;

    // What the program cannot start without, from the sample, where the teacher has none.
    WholeFileOptions keep;
    // Looking for an existing file and writing are two steps, and a teacher's own file could turn
    // up between them, so the writer is told not to replace.
    keep.replace = false;
    keep.permissions = kClassFilePermissions;
    for (const char* extra : {files::kSettings, files::kStartPicture, files::kThenPicture}) {
        const QString target = inFolder(labFolder, extra);
        if (QFileInfo::exists(target))
            continue;
        const RegularFile sample = readRegularFile(inFolder(sampleFolder, extra));
        if (!sample.ok()) {
            result.messages << QCoreApplication::translate(
                                   "ClassTest", "%1 нет в папке класса, и образец не читается: %2")
                                   .arg(QLatin1String(extra), sample.error);
            continue;
        }
        if (const QString why = writeWholeFile(target, sample.bytes, keep); !why.isEmpty()) {
            result.messages
                << QCoreApplication::translate("ClassTest", "%1: не записан: %2").arg(target, why);
            continue;
        }
        result.added << QLatin1String(extra);
    }
    return result;
}
