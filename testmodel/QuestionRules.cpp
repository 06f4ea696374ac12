/*
 * Holds the checks and texts that converters share when a question moves between Unicode formats
 * and the code page 1251 question file. One group finds characters the code page lacks, another
 * doubles or halves "&", and another looks for lines that would break the file's structure. The
 * checks change nothing in the question: they return a message, a list or a flag, and an empty
 * message or list means there is nothing to object to.
 */
#include "QuestionRules.h"

#include <QStringList>
#include <algorithm>

namespace rules {

namespace {

// Lines that the program acts on wherever they stand: "#" counts a question, "EXIT" stops the
// count, and "END." closes a text, an option list or the right items.
bool isReservedLine(const Bytes& line) {
    // The whole line has to match exactly, so "#1" or "exit" is ordinary text.
    return line == "#" || line == "EXIT" || line == "END.";
}

// A single "&" in a shown text; "&&" is the "&" the pupil sees.
bool hasSingleAmpersand(const Bytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '&')
            continue;
        // A pair is stepped over as one unit: "&&&&" has no single "&", while "&&&" leaves one
        // after its first pair, and so does a lone "&" at the end.
        if (i + 1 < bytes.size() && bytes[i + 1] == '&')
            ++i;
        else
            return true;
    }
    return false;
}

bool hasLineBreak(const Bytes& line) {
    // Two searches for one byte each: a search for either of two bytes looks at them byte by byte.
    return line.find('\n') != Bytes::npos || line.find('\r') != Bytes::npos;
}

// Call it only for a line already found bad: whatever has no line break is reported as a keyword.
QString why(const char* where, const Bytes& line) {
    if (hasLineBreak(line))
        return QStringLiteral("%1 разбит на строки, а в файле вопросов это одна строка")
            .arg(QString::fromUtf8(where));
    return QStringLiteral("%1 — строка «%2»: программа примет её за служебную строку файла")
        .arg(QString::fromUtf8(where), cp1251::decode(line));
}

bool bad(const Bytes& line) {
    return isReservedLine(line) || hasLineBreak(line);
}

} // namespace

namespace {

QString describeCharacter(char32_t c) {
    // At least four hex digits, padded with zeros: "&" would give 0026, and a character beyond
    // U+FFFF gives five or six.
    const QString code =
        QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
    // Control and format characters such as U+200B would show as nothing between the quotes, so
    // they are named by code alone.
    const QString shown = QChar::isPrint(c) ? QString::fromUcs4(&c, 1) : QString();
    return shown.isEmpty() ? QStringLiteral("U+%1 (невидимый знак)").arg(code)
                           : QStringLiteral("«%1» (U+%2)").arg(shown, code);
}

} // namespace

QStringList missingCharacters(QStringView text) {
    Bytes encoded;
    return missingCharacters(text, encoded);
}

QStringList missingCharacters(QStringView text, Bytes& encoded) {
    QStringList out;
    encoded = cp1251::encode(text);
    const Bytes& bytes = encoded;
    // The quick way out for text that fits: one byte for each UTF-16 unit and no "?" beyond those
    // the text had. It relies on "?" standing in for a character without a byte: "a≤b?" becomes
    // "a?b?", two against one, and goes on to the walk.
    if (bytes.size() == static_cast<size_t>(text.size()) &&
        std::count(bytes.begin(), bytes.end(), '?') ==
            std::count(text.begin(), text.end(), QLatin1Char('?')))
        return out;
    std::vector<char32_t> seen;
    qsizetype unit = 0;
    // Walks bytes and text side by side, one byte to a character; a surrogate pair takes two units
    // of text but one step here.
    for (size_t b = 0; b < bytes.size() && unit < text.size(); ++b) {
        const char32_t c = text.at(unit).isHighSurrogate() && unit + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(unit), text.at(unit + 1))
                               : text.at(unit).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        // A byte that does not decode to the character it came from marks a missing one, so a "?"
        // really typed passes. A pair is missing without a look, as the code page has nothing
        // beyond U+FFFF.
        if ((width == 2 || cp1251::decode(Bytes(1, bytes[b])) != text.mid(unit, 1)) &&
            std::find(seen.begin(), seen.end(), c) == seen.end()) {
            seen.push_back(c);
            out << describeCharacter(c);
        }
        unit += width;
    }
    // An empty list would tell the caller that everything fits, which the counts above have
    // already ruled out.
    if (out.isEmpty())
        out << QStringLiteral("знак без места в кодировке");
    return out;
}

QString notInCodePage(const QStringList& characters) {
    return characters.size() == 1
               ? QStringLiteral("есть знак %1, которого нет в кодировке Windows-1251")
                     .arg(characters.front())
               : QStringLiteral("есть знаки %1, которых нет в кодировке Windows-1251")
                     .arg(characters.join(QStringLiteral(", ")));
}

QString withAmpersandsShown(const QString& text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

QString withAmpersandsPlain(const QString& text) {
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out = text;
    // Pairs are taken from the left without overlap, so "&&&&" gives "&&" and "&&&" gives "&&"
    // too.
    out.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return out;
}

// Stops at the first offending line, so one message comes back even when several lines are bad.
QString whyNotWritable(const Question& q) {
    for (const Bytes& row : q.text)
        if (bad(row))
            return why("текст вопроса", row);
    switch (q.style) {
    case Style::SeveralRight:
    case Style::OneRight:
        for (const Option& o : q.options)
            if (bad(o.text))
                return why("вариант ответа", o.text);
        break;
    case Style::Matching:
        for (const MatchPair& p : q.pairs) {
            if (bad(p.left))
                return why("пункт соединения", p.left);
            if (bad(p.right))
                return why("пункт соединения", p.right);
        }
        break;
    case Style::TypedAnswer:
        // `bad` is not used here because "END." is allowed as a typed answer; only the other two
        // keywords and line breaks are refused.
        if (q.answer == "#" || q.answer == "EXIT" || hasLineBreak(q.answer))
            return why("ответ", q.answer);
        break;
    }
    return {};
}

QString questionName(const QString& text) {
    // Line breaks and runs of spaces become single spaces, so the name stays on one line of a
    // message.
    const QString simple = text.simplified();
    constexpr qsizetype kShown = 40;
    if (simple.isEmpty())
        return QStringLiteral("без текста");
    return QStringLiteral("«%1»").arg(simple.size() > kShown ? simple.left(kShown) + QChar(0x2026)
                                                             : simple);
}

QString questionName(const Question& question) {
    QStringList rows;
    for (const Bytes& row : question.text)
        rows << cp1251::decode(row);
    return questionName(rows.join(QLatin1Char(' ')));
}

bool hasUnderlineMark(const Question& q) {
    if (std::any_of(q.text.begin(), q.text.end(), hasSingleAmpersand))
        return true;
    switch (q.style) {
    case Style::SeveralRight:
    case Style::OneRight:
        return std::any_of(q.options.begin(), q.options.end(),
                           [](const Option& o) { return hasSingleAmpersand(o.text); });
    case Style::Matching:
        return std::any_of(q.pairs.begin(), q.pairs.end(), [](const MatchPair& p) {
            return hasSingleAmpersand(p.left) || hasSingleAmpersand(p.right);
        });
    case Style::TypedAnswer:
        break;
    }
    return false;
}

} // namespace rules
