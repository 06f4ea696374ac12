#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>

// Text inside the engine: bytes in Windows code page 1251, compared byte for byte.
using Bytes = std::string;

namespace cp1251 {

// Encodes text, one byte for each code point: a character the code page cannot hold, an
// invisible one and a lone surrogate included, becomes "?".
Bytes encode(QStringView text);

// Encodes a UTF-8 literal of the program's own texts.
Bytes fromUtf8(const char* utf8);

// Decodes every byte to one UTF-16 unit.
QString decode(const Bytes& bytes);
QString decode(QByteArrayView bytes);

// Decodes the first `maxBytes` bytes only, for a widget that shows no more of a caption.
QString decode(const Bytes& bytes, std::size_t maxBytes);

// Whether the bytes show nothing: empty, or white space only (what trimming their text leaves
// empty). Told byte by byte, without decoding them.
bool isBlank(QByteArrayView bytes);

} // namespace cp1251
