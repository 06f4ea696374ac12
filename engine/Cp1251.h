#pragma once

#include <QString>
#include <string>

// Text inside the engine: bytes in Windows code page 1251, compared byte for byte.
using Bytes = std::string;

namespace cp1251 {

// Encodes text; a character the code page cannot hold becomes "?".
Bytes encode(const QString& text);

// Encodes a UTF-8 literal of the program's own texts.
Bytes fromUtf8(const char* utf8);

QString decode(const Bytes& bytes);

} // namespace cp1251
