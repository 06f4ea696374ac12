#pragma once

#include <QString>

// What the bank readers make of HTML in a question: entities decoded, pictures named.
namespace markup {

// "&amp;", "&#1046;", "&laquo;" and the like as the characters they stand for; an entity not
// known is left as it is written.
QString decodeEntities(const QString& text);

// The name a picture is known by, from its <img …> tag: the file name of its source
// ("@@PLUGINFILE@@/kolba.png" gives "kolba.png"), else its alternative text; empty for a picture
// held in the text itself.
QString pictureName(const QString& imgTag);

// What stands in a row where a picture was: "[рисунок kolba.png]", or "[рисунок]".
QString pictureMarker(const QString& name);

} // namespace markup
