#pragma once

#include <QByteArray>
#include <QString>

// A look over the markup of an XML file before Qt's reader reads it, for what would cost that
// reader time out of proportion to the file: an element with too many attributes, and a document
// type declaration (whose attribute lists cost as much, and whose entities could make a small
// file expand beyond any bound). The elements themselves are not read.
namespace xmlmarkup {

// The most attributes an element may have. Moodle writes at most four; the XML reader takes time
// in proportion to the square of an element's attributes, so an element with thousands of them
// would hold the conversion up for minutes.
constexpr int kMaxAttributes = 32;

enum class Finding { None, Attributes, Doctype };

// What the look found: the first element with more than kMaxAttributes attributes, or a
// document type declaration; or None.
struct Found {
    Finding finding = Finding::None;
    int line = 0;    // the line of the element's start tag, or that of the declaration's end
    QString element; // the element's name as written, without its namespace's prefix
};

// Looks over `bytes` in the encoding the XML reader would take them in: a byte order mark, else
// the first characters' bytes, else the encoding the declaration names; UTF-8 when none. An
// encoding the reader does not know finds nothing: the reader refuses it.
Found scanMarkup(const QByteArray& bytes);

} // namespace xmlmarkup
