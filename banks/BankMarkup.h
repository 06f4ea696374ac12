#pragma once

#include <QString>
#include <QStringView>

// What the bank readers make of HTML in a question: entities decoded, pictures named.
namespace markup {

// "&amp;", "&#1046;", "&laquo;" and the like as the characters they stand for; an entity not
// known is left as it is written.
QString decodeEntities(const QString& text);

// Where the tag that starts at `at` ends (its ">"), or -1 when no tag starts there: a tag is
// "<" and a Latin letter, "/" or "!", up to the next ">" with no "<" before it.
qsizetype tagEnd(QStringView text, qsizetype at);

// Whether `text` has a tag anywhere.
bool hasTag(QStringView text);

// HTML as GIFT's reading takes it apart: each line-break tag (<br>, <br/>, </p>, </div>, </li>,
// </tr>, </h1> to </h6>, </blockquote>, in either case, with blanks allowed after "<", after "/"
// and before ">") becomes a line break first; then every tag of what is left goes.
QString breaksKeptTagsRemoved(QStringView text);

// The name a picture is known by, from its <img …> tag: the file name of its source
// ("@@PLUGINFILE@@/kolba.png" gives "kolba.png"), else its alternative text; empty for a picture
// held in the text itself.
QString pictureName(const QString& imgTag);

// What stands in a row where a picture was: "[рисунок kolba.png]", or "[рисунок]".
QString pictureMarker(const QString& name);

} // namespace markup
