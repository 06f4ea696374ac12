#include "FileFormat.h"

#include "AikenReader.h"
#include "TextSource.h"

#include <QStringDecoder>

namespace {

bool isStyleLine(QByteArrayView line) {
    return line.size() == 7 && line.startsWith("STYLE ") && line[6] >= '1' && line[6] <= '4';
}

bool isXmlStart(QByteArrayView all) {
    QByteArrayView rest = all.trimmed();
    while (rest.startsWith("<!--")) {
        const qsizetype end = rest.indexOf("-->");
        if (end < 0)
            return false;
        rest = rest.sliced(end + 3).trimmed();
    }
    return rest.startsWith("<?xml") || rest.startsWith("<quiz");
}

} // namespace

FileFormat guessFormat(const QString& fileName, const QByteArray& bytes) {
    if (fileName.endsWith(QLatin1String(".tvx"), Qt::CaseInsensitive))
        return FileFormat::QuestionFile;
    QByteArrayView all(bytes);
    if (all.startsWith("\xEF\xBB\xBF"))
        all = all.sliced(3);
    const qsizetype firstEnd = all.indexOf('\n');
    QByteArrayView first = firstEnd < 0 ? all : all.first(firstEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    if (isStyleLine(first))
        return FileFormat::QuestionFile;
    // An XML file: named so, or starting with the XML declaration or with <quiz> (a comment
    // before it allowed). Such a file goes to the XML reader even when broken, which says where.
    // A GIFT question may start with a tag of its HTML, so a "<" alone tells nothing.
    if (fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || isXmlStart(all))
        return FileFormat::MoodleXml;
    // An answer block: "{" not behind a backslash, and a "}" after it.
    qsizetype blocks = 0;
    bool open = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == '\\') {
            ++i;
        } else if (all[i] == '{') {
            open = true;
        } else if (all[i] == '}' && open) {
            ++blocks;
            open = false;
        }
    }
    // Every answer line holds a ":", which is the byte 3A in each encoding read, UTF-16 included,
    // and no line break falls inside a line: the pieces between "\n" bytes that hold a ":" are
    // at least as many as the answer lines. When the answer blocks are as many, the file is GIFT
    // whatever its answer lines, and it need not be decoded to count them.
    if (blocks > 0) {
        qsizetype colonPieces = 0;
        bool colonInPiece = false;
        for (const char c : QByteArrayView(bytes)) {
            if (c == '\n') {
                colonInPiece = false;
            } else if (c == ':' && !colonInPiece) {
                colonInPiece = true;
                ++colonPieces;
            }
        }
        if (blocks >= colonPieces)
            return FileFormat::Gift;
    }
    // Answer lines are told in the file's own encoding: "ОТВЕТ:" is other bytes in code page 1251.
    qsizetype answers = 0;
    const TextSource source(bytes);
    for (const SourceLine& line : source.lines())
        if (isAikenAnswerLine(line.text.trimmed()))
            ++answers;
    if (!source.readable()) {
        // A file put together from two encodings: each line in its own, so that the reader gets
        // the file and names the line that breaks it.
        for (qsizetype start = 0; start < all.size();) {
            qsizetype end = all.indexOf('\n', start);
            if (end < 0)
                end = all.size();
            const QByteArrayView line = all.sliced(start, end - start);
            QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
            QString text = utf8.decode(line);
            if (utf8.hasError())
                text = cp1251::decode(Bytes(line.data(), static_cast<size_t>(line.size())));
            if (isAikenAnswerLine(QStringView(text).trimmed()))
                ++answers;
            start = end + 1;
        }
    }
    if (blocks == 0 && answers == 0)
        return FileFormat::Unknown;
    return blocks >= answers ? FileFormat::Gift : FileFormat::Aiken;
}

FileFormat formatFromWord(const QString& word) {
    if (word == QLatin1String("gift"))
        return FileFormat::Gift;
    if (word == QLatin1String("aiken"))
        return FileFormat::Aiken;
    if (word == QLatin1String("qwst"))
        return FileFormat::QuestionFile;
    if (word == QLatin1String("moodle"))
        return FileFormat::MoodleXml;
    return FileFormat::Unknown;
}

QString formatName(FileFormat format) {
    switch (format) {
    case FileFormat::Gift:
        return QStringLiteral("GIFT");
    case FileFormat::Aiken:
        return QStringLiteral("Aiken");
    case FileFormat::QuestionFile:
        return QStringLiteral("файл вопросов");
    case FileFormat::MoodleXml:
        return QStringLiteral("Moodle XML");
    case FileFormat::Unknown:
        break;
    }
    return QStringLiteral("неизвестный формат");
}
