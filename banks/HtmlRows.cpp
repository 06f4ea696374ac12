#include "HtmlRows.h"

#include "BankMarkup.h"

namespace {

// What a tag means for the rows of the text.
enum class TagKind {
    Break,      // ends a row: <br>, </p>, </div>, </li>, </h1>…</h6>, </blockquote>
    Layout,     // a paragraph or a block, which Moodle's editor puts around every text
    Picture,    // <img …>
    Meaningful, // bold, a table, a superscript: its meaning is lost with it
    Other,      // a comment or a declaration
    Cell,       // <td …> or <th …>: a cell of a table's row
    CellEnd,    // </td> or </th>
    Row,        // <tr …>, <table …> or </table>: a row of a table starts, or the table ends
    RowEnd,     // </tr>
};

TagKind kindOf(QStringView tag) {
    QStringView inner = tag.sliced(1, tag.size() - 2).trimmed();
    if (inner.startsWith(QLatin1Char('!')))
        return TagKind::Other;
    const bool closing = inner.startsWith(QLatin1Char('/'));
    if (closing)
        inner = inner.sliced(1).trimmed();
    qsizetype n = 0;
    while (n < inner.size() && inner[n].unicode() < 0x80 && inner[n].isLetterOrNumber())
        ++n;
    const QStringView name = inner.first(n);
    const QStringView rest = inner.sliced(n).trimmed();
    const auto is = [&](const char* word) {
        return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (!closing && is("br") && (rest.isEmpty() || rest == u"/"))
        return TagKind::Break;
    const bool heading = name.size() == 2 &&
                         (name[0] == QLatin1Char('h') || name[0] == QLatin1Char('H')) &&
                         name[1] >= QLatin1Char('1') && name[1] <= QLatin1Char('6');
    if (closing && rest.isEmpty() &&
        (is("p") || is("div") || is("li") || heading || is("blockquote")))
        return TagKind::Break;
    if (!closing && is("img"))
        return TagKind::Picture;
    if (is("td") || is("th"))
        return closing ? TagKind::CellEnd : TagKind::Cell;
    if (closing && rest.isEmpty() && is("tr"))
        return TagKind::RowEnd;
    if ((!closing && is("tr")) || is("table"))
        return TagKind::Row;
    if (is("p") || is("br") || is("div"))
        return TagKind::Layout;
    return TagKind::Meaningful;
}

// Rows of a plain text: each trimmed, empty rows at its ends dropped.
QStringList plainRows(QStringView text) {
    QStringList rows;
    for (const QStringView row : text.split(QLatin1Char('\n')))
        rows << row.trimmed().toString();
    while (!rows.isEmpty() && rows.front().isEmpty())
        rows.removeFirst();
    while (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace

namespace markup {

Format formatOf(QStringView attribute) {
    if (attribute == u"html")
        return Format::Html;
    if (attribute == u"plain_text" || attribute == u"markdown")
        return Format::Plain;
    return Format::Auto;
}

Shaped shape(const QString& text, Format format) {
    const bool markup = text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
    const bool html =
        format == Format::Html || (format == Format::Auto && markup && markup::hasTag(text));
    if (!html)
        return {plainRows(text), false, {}};
    if (!markup) {
        // HTML without a tag or an entity: its line breaks are spaces, as a browser shows them.
        const QString row = text.simplified();
        return {row.isEmpty() ? QStringList() : QStringList{row}, false, {}};
    }
    // One pass: line breaks of the source become spaces, tags that end a row become line
    // breaks, a picture leaves its marker, every other tag goes. A table keeps a row of the text
    // for each of its rows, the cells of a row parted by " | ".
    Shaped out;
    QString reduced;
    reduced.reserve(text.size());
    const QStringView source(text);
    int cells = 0;       // the cells of the table's row seen so far
    bool inCell = false; // inside one of them
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        const qsizetype end = c == QLatin1Char('<') ? markup::tagEnd(source, i) : -1;
        if (end < 0) {
            reduced += c == QLatin1Char('\n') ? QLatin1Char(' ') : c;
            continue;
        }
        const QStringView tag = source.sliced(i, end + 1 - i);
        switch (kindOf(tag)) {
        case TagKind::Break:
            // Inside a cell, a break of its text would tear the table's row apart.
            reduced += inCell ? QLatin1Char(' ') : QLatin1Char('\n');
            break;
        case TagKind::Cell:
            out.markupLost = true;
            if (cells++ > 0)
                reduced += QLatin1String(" | ");
            inCell = true;
            break;
        case TagKind::CellEnd:
            out.markupLost = true;
            inCell = false;
            break;
        case TagKind::Row:
            out.markupLost = true;
            [[fallthrough]];
        case TagKind::RowEnd:
            cells = 0;
            inCell = false;
            reduced += QLatin1Char('\n');
            break;
        case TagKind::Picture: {
            // A picture cannot be shown: a marker where it stood tells the teacher what is
            // missing.
            QString whole = tag.toString();
            whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QString name = markup::pictureName(whole);
            out.pictures << (name.isEmpty() ? QStringLiteral("без имени") : name);
            reduced += QLatin1Char(' ') + markup::pictureMarker(name) + QLatin1Char(' ');
            break;
        }
        case TagKind::Meaningful:
            out.markupLost = true;
            break;
        case TagKind::Layout:
        case TagKind::Other:
            break;
        }
        i = end;
    }
    if (reduced.contains(QLatin1Char('&')))
        reduced = markup::decodeEntities(reduced);
    for (const QStringView row : QStringView(reduced).split(QLatin1Char('\n'))) {
        const QString simple = row.toString().simplified();
        if (!simple.isEmpty())
            out.rows << simple;
    }
    return out;
}

} // namespace markup
