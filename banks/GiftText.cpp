#include "GiftText.h"

#include "BankMarkup.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

const QRegularExpression& imagePattern() {
    static thread_local const QRegularExpression re(QStringLiteral("<\\s*img\\b[^<>]*>"),
                                                    QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

namespace gifttext {

// The characters that a backslash takes literally; "\n" is a line break.
bool isEscapable(QChar c) {
    return QStringView(u"~=#{}:\\").contains(c);
}

// Where `c` first stands in `s` from `from`, or -1. A plain look: for the short texts of a
// question it costs less than the library's search, whose setting up outweighs its speed.
qsizetype indexOf(QStringView s, char16_t c, qsizetype from) {
    const char16_t* begin = s.utf16();
    const char16_t* end = begin + s.size();
    const char16_t* at = std::find(begin + std::min(from, s.size()), end, c);
    return at == end ? -1 : at - begin;
}

bool contains(QStringView s, char16_t c) {
    return indexOf(s, c) >= 0;
}

// The number `text` writes, as QStringView::toDouble reads it. A whole number of a few digits,
// the usual weight or answer, is read by hand: the library's conversion costs more than the rest
// of a question.
double toNumber(QStringView text, bool* ok) {
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const QStringView digits = text.sliced(sign);
    const bool whole = !digits.isEmpty() && digits.size() <= 9 &&
                       std::all_of(digits.begin(), digits.end(), [](QChar c) {
                           return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                       });
    if (!whole)
        return text.toDouble(ok);
    long long value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    *ok = true;
    return sign != 0 ? -static_cast<double>(value) : static_cast<double>(value);
}

// Where `what` first stands in `s` from `from`; -1 when nowhere. Its first character is looked
// for at once, the rest compared where it stands.
qsizetype findPlain(QStringView s, QStringView what, qsizetype from) {
    const char16_t first = what[0].unicode();
    for (qsizetype i = indexOf(s, first, from); i >= 0; i = indexOf(s, first, i + 1))
        if (s.sliced(i).startsWith(what))
            return i;
    return -1;
}

// Where `what` first stands outside an escape, from `from`; -1 when nowhere. `what` has no
// backslash.
qsizetype findUnescaped(QStringView s, QStringView what, qsizetype from) {
    // Up to the first backslash, the first `what` is the one.
    const qsizetype escape = indexOf(s, u'\\', from);
    const qsizetype plain = findPlain(escape < 0 ? s : s.first(escape), what, from);
    if (plain >= 0 || escape < 0)
        return plain;
    for (qsizetype i = escape; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (s[i] == what[0] && s.sliced(i).startsWith(what))
            return i;
    }
    return -1;
}

QString unescape(QStringView raw) {
    // Written straight into its buffer: the text never grows, an escape only shortens it.
    QString out(raw.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == QLatin1Char('n')) {
                *to++ = QLatin1Char('\n');
                ++i;
                continue;
            }
            if (isEscapable(next)) {
                *to++ = next;
                ++i;
                continue;
            }
        }
        *to++ = raw[i];
    }
    out.truncate(to - out.constData());
    return out;
}

// The rows of `text`, each trimmed (or with its blanks collapsed), empty rows at its ends (or all
// empty rows) dropped, joined by line breaks. `lineBreak` tells whether the text has one.
QString trimmedRows(QStringView text, bool collapse, bool lineBreak) {
    // One row, the usual case: no list of rows to split and trim.
    if (!lineBreak)
        return collapse ? text.toString().simplified() : text.trimmed().toString();
    QStringList rows = text.toString().split(QLatin1Char('\n'));
    for (QString& r : rows)
        r = collapse ? r.simplified() : r.trimmed();
    if (collapse)
        rows.removeAll(QString());
    while (!rows.isEmpty() && rows.front().isEmpty())
        rows.removeFirst();
    while (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    return rows.join(QLatin1Char('\n'));
}

// Which of the characters that ask for more than a trim a text holds, found in one look.
struct Holds {
    bool escape = false; // a backslash
    bool markup = false; // "<" or "&"
    bool lineBreak = false;
};

Holds holds(QStringView text) {
    Holds h;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            h.escape = true;
            break;
        case u'<':
        case u'&':
            h.markup = true;
            break;
        case u'\n':
            h.lineBreak = true;
            break;
        default:
            break;
        }
    }
    return h;
}

Shaped shape(QStringView raw, Format format) {
    // Most texts have no escape: they are read where they stand.
    Holds h = holds(raw);
    QString unescaped;
    QStringView text = raw;
    if (h.escape) {
        unescaped = unescape(raw);
        text = unescaped;
        h = holds(text);
    }
    const bool markup = h.markup;
    // Moodle's own format takes HTML as written; plain text and Markdown keep every mark.
    const bool html =
        format == Format::Html || (format == Format::Moodle && markup && markup::hasTag(text));
    if (!html)
        return {trimmedRows(text, false, h.lineBreak), false, {}};
    QString reduced = text.toString();
    reduced.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QStringList pictures;
    // Looked for with the pattern only where its letters stand: most texts have no picture.
    if (markup && reduced.contains(QLatin1String("img"), Qt::CaseInsensitive) &&
        reduced.contains(imagePattern())) {
        // A picture cannot be shown: a marker where it stood tells the teacher what is missing.
        QString marked;
        qsizetype last = 0;
        auto it = imagePattern().globalMatch(reduced);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString name = markup::pictureName(m.captured());
            pictures << (name.isEmpty() ? QStringLiteral("без имени") : name);
            marked += QStringView(reduced).sliced(last, m.capturedStart() - last);
            marked += QLatin1Char(' ') + markup::pictureMarker(name) + QLatin1Char(' ');
            last = m.capturedEnd();
        }
        marked += QStringView(reduced).sliced(last);
        reduced = marked;
    }
    if (markup)
        reduced = markup::decodeEntities(markup::breaksKeptTagsRemoved(reduced));
    Shaped out{trimmedRows(reduced, true, contains(reduced, u'\n')), false, pictures};
    out.reduced = out.rows != trimmedRows(text, false, h.lineBreak);
    return out;
}

const std::pair<const char*, Format> kFormatTags[] = {{"[html]", Format::Html},
                                                      {"[moodle]", Format::Moodle},
                                                      {"[plain]", Format::Plain},
                                                      {"[markdown]", Format::Markdown}};

// The format tag `text` starts with, and its length.
std::optional<std::pair<Format, qsizetype>> formatTag(QStringView text) {
    if (!text.startsWith(QLatin1Char('[')))
        return std::nullopt;
    for (const auto& [tag, format] : kFormatTags)
        if (text.startsWith(QLatin1String(tag)))
            return std::make_pair(format, static_cast<qsizetype>(qstrlen(tag)));
    return std::nullopt;
}

} // namespace gifttext
