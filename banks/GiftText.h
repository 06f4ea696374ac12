#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <utility>

// The texts of a GIFT bank: escapes, the formats a text is written in, and the shaping of a text
// into the rows the pupil reads.
namespace gifttext {

// The characters that a backslash takes literally; "\n" is a line break.
bool isEscapable(QChar c);
// Where `c` first stands in `s` from `from`, or -1.
qsizetype indexOf(QStringView s, char16_t c, qsizetype from = 0);
bool contains(QStringView s, char16_t c);
// The number `text` writes, as QStringView::toDouble reads it.
double toNumber(QStringView text, bool* ok);
// Where `what` first stands in `s` from `from`; -1 when nowhere.
qsizetype findPlain(QStringView s, QStringView what, qsizetype from = 0);
// Where `what` first stands outside an escape, from `from`; -1 when nowhere. `what` has no
// backslash.
qsizetype findUnescaped(QStringView s, QStringView what, qsizetype from = 0);
// The text with its escapes taken: "\n" a line break, a backslash before a mark the mark.
QString unescape(QStringView raw);

enum class Format { Moodle, Html, Plain, Markdown };

// The text as the pupil should read it: rows, HTML reduced to its text where the question is
// written in HTML. `reduced` tells whether markup was taken away.
struct Shaped {
    // The rows joined by line breaks: no row holds one, and the first and the last are not
    // empty, so that the rows are told apart again by the breaks alone.
    QString rows;
    bool reduced = false;
    QStringList pictures; // the names of the pictures whose markers stand in the rows

    qsizetype rowCount() const {
        return rows.isEmpty() ? 0 : std::count(rows.cbegin(), rows.cend(), QLatin1Char('\n')) + 1;
    }
    bool severalRows() const {
        return std::find(rows.cbegin(), rows.cend(), QLatin1Char('\n')) != rows.cend();
    }
    // The rows as one, a blank between each two.
    QString inOneRow() const {
        QString one = rows;
        if (severalRows())
            one.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return one;
    }
};

// The text as the pupil reads it in the format it is written in.
Shaped shape(QStringView raw, Format format);

// The format tag `text` starts with, and its length.
std::optional<std::pair<Format, qsizetype>> formatTag(QStringView text);

} // namespace gifttext
