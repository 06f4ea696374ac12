#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A text of a Moodle bank as the rows the pupil reads: HTML reduced to its text, a table to a
// row of the text for each of its rows, a picture to its marker.
namespace markup {

// How a text of the file is written: HTML, Moodle's own format (HTML where it holds tags), or
// plain text (Markdown is read as plain text: its marks stay visible).
enum class Format { Html, Auto, Plain };

// The format a `format` attribute names; Moodle's own for any other.
Format formatOf(QStringView attribute);

// The text as the pupil should read it: rows, HTML reduced to its text.
struct Shaped {
    QStringList rows;
    bool markupLost = false; // markup beyond paragraphs and line breaks was taken away
    QStringList pictures;    // the names of the pictures whose markers stand in the rows
};

// The rows of `text` written in `format`. A plain text keeps its lines, each trimmed, without
// the empty ones at its ends. HTML keeps a row for each break of a line, of a paragraph or of a
// table's row (the cells of a row parted by " | "), with its entities decoded and its blanks
// run together, and without its empty rows.
Shaped shape(const QString& text, Format format);

} // namespace markup
