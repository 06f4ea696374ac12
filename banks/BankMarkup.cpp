/*
 * Finds HTML tags in a bank's text, turns those that end a line into line breaks, drops the
 * others, decodes entities and works out a name for a picture. One scanning loop, replaced(),
 * serves both line breaks and removal; it is given breakEnd() or tagEnd() to tell where a piece
 * ends. Tags have to go before entities are decoded: decoding "&lt;b&gt;" first would yield "<b>",
 * which would then be removed as a tag.
 */
#include "BankMarkup.h"

#include <QRegularExpression>
#include <QUrl>
#include <optional>
#include <string_view>
#include <utility>

namespace markup {

namespace {

// The value of an attribute of a tag: name="…", name='…' or name=….
QString attribute(const QString& tag, const QRegularExpression& pattern) {
    const QRegularExpressionMatch m = pattern.match(tag);
    if (!m.hasMatch())
        return {};
    // One group matches for each way of quoting. The start position tells the group that took part
    // from those that did not, even when the value is empty.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    return {};
}

QRegularExpression attributePattern(const char* name) {
    // The form without quotes is tried last and runs up to a blank or ">".
    return QRegularExpression(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))")
                                  .arg(QLatin1String(name)),
                              QRegularExpression::CaseInsensitiveOption);
}

// A blank within a tag: a space, or any character from a tab to a carriage return.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Whether `c` is the small Latin letter `small` or its capital; a capital k is also the Kelvin
// sign, which Unicode folds to it.
bool isLetter(QChar c, char16_t small) {
    const char16_t u = c.unicode();
    // Capitals lie 0x20 below small letters, as 0x62 "b" and 0x42 "B", so `small` must be a letter
    // from a to z.
    return u == small || u == small - 0x20 || (small == u'k' && u == 0x212A);
}

// Where the line-break tag that starts at `at` ends (its ">"), or -1 when none starts there.
qsizetype breakEnd(QStringView text, qsizetype at) {
    // `at` must be the place of a "<", which is not checked here. For "<br>" at 0 the result is 3,
    // the place of the ">" itself.
    qsizetype i = at + 1;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    const auto word = [&](std::u16string_view w) {
        if (text.size() - i < static_cast<qsizetype>(w.size()))
            return false;
        // `i` moves on only when the whole word matches, so after a failure the next word is tried
        // from the same place.
        for (size_t k = 0; k < w.size(); ++k)
            if (!isLetter(text[i + static_cast<qsizetype>(k)], w[k]))
                return false;
        i += static_cast<qsizetype>(w.size());
        return true;
    };
    skipBlanks();
    if (word(u"br")) {
        skipBlanks();
        if (i < text.size() && text[i] == QLatin1Char('/'))
            ++i;
    } else if (i < text.size() && text[i] == QLatin1Char('/')) {
        // Of the block tags only the closing ones count, so a paragraph gives one line break and
        // not two.
        ++i;
        skipBlanks();
        const bool heading = i + 1 < text.size() && isLetter(text[i], u'h') &&
                             text[i + 1] >= QLatin1Char('1') && text[i + 1] <= QLatin1Char('6');
        if (heading)
            i += 2;
        else if (!word(u"p") && !word(u"div") && !word(u"li") && !word(u"tr") &&
                 !word(u"blockquote"))
            return -1;
    } else {
        return -1;
    }
    skipBlanks();
    // Only blanks may stand before the ">". This also turns away longer names that begin alike:
    // "</pre>" passes as "p" above and fails here at the "r".
    return i < text.size() && text[i] == QLatin1Char('>') ? i : -1;
}

// `text` with each piece that `end` finds, from a "<" to the place it returns, replaced by `by`;
// the search goes on after the piece.
template <typename End> QString replaced(QStringView text, End end, QStringView by) {
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0;
         i = text.indexOf(QLatin1Char('<'), i + 1)) {
        // In "a<br>b" the tag runs from 1 to 4: "a" and `by` are written, `last` becomes 5, and
        // "b" follows at the end. When `end` finds nothing, `last` stays put, so the "<" is copied
        // later as plain text.
        const qsizetype e = end(text, i);
        if (e < 0)
            continue;
        out += text.sliced(last, i - last);
        out += by;
        last = e + 1;
        i = e;
    }
    out += text.sliced(last);
    return out;
}

} // namespace

// A letter, "/" or "!" must follow the "<" directly, so "x < 5" and "x<5" remain text. Another "<"
// before any ">" also means no tag: in "a<b <i>" the first "<" is kept and "<i>" is found by
// itself.
qsizetype tagEnd(QStringView text, qsizetype at) {
    if (at + 1 >= text.size())
        return -1;
    const char16_t first = text[at + 1].unicode();
    const bool opens = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ||
                       first == u'/' || first == u'!';
    if (!opens)
        return -1;
    for (qsizetype i = at + 2; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('>'))
            return i;
        if (text[i] == QLatin1Char('<'))
            return -1;
    }
    return -1;
}

bool hasTag(QStringView text) {
    for (qsizetype i = text.indexOf(QLatin1Char('<')); i >= 0;
         i = text.indexOf(QLatin1Char('<'), i + 1))
        if (tagEnd(text, i) >= 0)
            return true;
    return false;
}

QString breaksKeptTagsRemoved(QStringView text) {
    // Breaks must be replaced first, because tagEnd() accepts "<br>" and "</p>" too and would
    // remove them without a line break.
    const QString broken = replaced(text, breakEnd, u"\n");
    return replaced(broken, tagEnd, {});
}

// Goes over the text once and does not look again at what it has decoded: "&amp;lt;" becomes
// "&lt;" and not "<".
QString decodeEntities(const QString& text) {
    static thread_local const QRegularExpression re(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    static const std::pair<const char*, char16_t> named[] = {
        {"amp", u'&'},         {"lt", u'<'},         {"gt", u'>'},          {"quot", u'"'},
        {"apos", u'\''},       {"nbsp", u' '},       {"laquo", u'\u00AB'},  {"raquo", u'\u00BB'},
        {"mdash", u'\u2014'},  {"ndash", u'\u2013'}, {"hellip", u'\u2026'}, {"deg", u'\u00B0'},
        {"plusmn", u'\u00B1'}, {"times", u'\u00D7'}, {"copy", u'\u00A9'},   {"shy", u'\u00AD'},
    };
    // Every entity starts with "&".
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        std::optional<char32_t> c;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogates and numbers past the last Unicode character are refused.
            // "&#1071;" and "&#x42F;" both give "Я".
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                c = code;
        } else {
            for (const auto& [n, ch] : named)
                if (name == QLatin1String(n))
                    c = ch;
        }
        // An unknown name or a refused number stays as written: `last` is not moved, so the next
        // copy includes it. Names are matched with their letter case.
        if (!c)
            continue;
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        out += QString::fromUcs4(&*c, 1);
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

QString pictureName(const QString& imgTag) {
    static thread_local const QRegularExpression src = attributePattern("src");
    static thread_local const QRegularExpression alt = attributePattern("alt");
    QString source = attribute(imgTag, src);
    // A data: address holds the picture itself and no file name, so `alt` is used for it.
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        source.clear();
    // The query and the fragment are cut, and the last part of the path taken, before percent
    // codes are decoded, so that an encoded "/", "?" or "#" stays in the name.
    // "img/my%20cat.png?v=2" gives "my cat.png".
    source = source.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    QString name = QUrl::fromPercentEncoding(source.section(QLatin1Char('/'), -1).toUtf8());
    if (name.trimmed().isEmpty())
        name = attribute(imgTag, alt);
    return decodeEntities(name).simplified();
}

// BankBuilder::noteLoss quotes this marker to the user in its remark about pictures, so the two
// wordings must change together.
QString pictureMarker(const QString& name) {
    return name.isEmpty() ? QStringLiteral("[рисунок]") : QStringLiteral("[рисунок %1]").arg(name);
}

} // namespace markup
