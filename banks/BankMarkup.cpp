#include "BankMarkup.h"

#include <QRegularExpression>
#include <QUrl>
#include <optional>
#include <utility>

namespace markup {

namespace {

// The value of an attribute of a tag: name="…", name='…' or name=….
QString attribute(const QString& tag, const QRegularExpression& pattern) {
    const QRegularExpressionMatch m = pattern.match(tag);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return m.captured(i);
    return {};
}

QRegularExpression attributePattern(const char* name) {
    return QRegularExpression(QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))")
                                  .arg(QLatin1String(name)),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

QString decodeEntities(const QString& text) {
    static thread_local const QRegularExpression re(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    static const std::pair<const char*, char16_t> named[] = {
        {"amp", u'&'},         {"lt", u'<'},         {"gt", u'>'},          {"quot", u'"'},
        {"apos", u'\''},       {"nbsp", u' '},       {"laquo", u'\u00AB'},  {"raquo", u'\u00BB'},
        {"mdash", u'\u2014'},  {"ndash", u'\u2013'}, {"hellip", u'\u2026'}, {"deg", u'\u00B0'},
        {"plusmn", u'\u00B1'}, {"times", u'\u00D7'}, {"copy", u'\u00A9'},   {"shy", u'\u00AD'},
    };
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
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                c = code;
        } else {
            for (const auto& [n, ch] : named)
                if (name == QLatin1String(n))
                    c = ch;
        }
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
    if (source.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        source.clear();
    source = source.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    QString name = QUrl::fromPercentEncoding(source.section(QLatin1Char('/'), -1).toUtf8());
    if (name.trimmed().isEmpty())
        name = attribute(imgTag, alt);
    return decodeEntities(name).simplified();
}

QString pictureMarker(const QString& name) {
    return name.isEmpty() ? QStringLiteral("[рисунок]") : QStringLiteral("[рисунок %1]").arg(name);
}

} // namespace markup
