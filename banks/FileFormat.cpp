#include "FileFormat.h"

#include "AikenReader.h"
#include "TextSource.h"

#include <QStringDecoder>
#include <cstring>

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

// The bytes are searched with memchr, which looks at many at a time: a large bank is scanned in
// a few milliseconds.
const char* find(const char* from, const char* end, char c) {
    const void* at = std::memchr(from, c, static_cast<size_t>(end - from));
    return at == nullptr ? end : static_cast<const char*>(at);
}

// How many times a "{" not behind a backslash is followed by a "}" not behind one.
qsizetype answerBlocks(QByteArrayView all) {
    const char* at = all.data();
    const char* const end = at + all.size();
    const char* backslash = find(at, end, '\\');
    qsizetype blocks = 0;
    bool open = false;
    while (at < end) {
        const char* wanted = find(at, end, open ? '}' : '{');
        if (backslash < wanted) {
            // The byte after a backslash is taken as it is.
            at = end - backslash > 2 ? backslash + 2 : end;
            backslash = find(at, end, '\\');
            continue;
        }
        if (wanted == end)
            break;
        blocks += open ? 1 : 0;
        open = !open;
        at = wanted + 1;
    }
    return blocks;
}

// How many of the pieces between "\n" bytes hold a ":".
qsizetype piecesWithColon(QByteArrayView bytes) {
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    qsizetype pieces = 0;
    while (at < end) {
        const char* colon = find(at, end, ':');
        if (colon == end)
            break;
        ++pieces;
        at = find(colon, end, '\n');
    }
    return pieces;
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
    const qsizetype blocks = answerBlocks(all);
    // Every answer line holds a ":", which is the byte 3A in each encoding read, UTF-16 included,
    // and no line break falls inside a line: the pieces between "\n" bytes that hold a ":" are
    // at least as many as the answer lines. When the answer blocks are as many, the file is GIFT
    // whatever its answer lines, and it need not be decoded to count them.
    if (blocks > 0 && blocks >= piecesWithColon(bytes))
        return FileFormat::Gift;
    // Answer lines are told in the file's own encoding: "ОТВЕТ:" is other bytes in code page 1251.
    qsizetype answers = 0;
    const TextSource source(bytes);
    for (const SourceLine& line : source.lines())
        if (isAikenAnswerLine(line.text().trimmed()))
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
