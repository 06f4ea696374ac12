#pragma once

#include "FileCheck.h"

#include <QByteArray>

// The text encodings a question file is found in.
enum class FileEncoding {
    Cp1251,  // what the program reads
    Utf8,    // valid UTF-8 holding Cyrillic letters
    Utf8Bom, // UTF-8 behind a byte order mark
    Utf16,   // behind a UTF-16 byte order mark
};

struct EncodingGuess {
    FileEncoding encoding = FileEncoding::Cp1251;
    int line = 0; // the first line that shows it
};

EncodingGuess guessEncoding(const QByteArray& bytes);

// A UTF-8 text turned into code page 1251, line ends kept and a byte order mark dropped. A
// character without a place in the code page, or a byte that is no UTF-8, refuses the whole
// conversion: `refusals` names each with its line.
struct Conversion {
    QByteArray bytes;
    std::vector<Finding> refusals;
    bool ok() const { return refusals.empty(); }
};

Conversion utf8ToCp1251(const QByteArray& utf8);
