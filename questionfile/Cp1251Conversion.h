#pragma once

#include "FileCheck.h"

#include <QByteArray>
#include <vector>

// The text encodings a question file is found in.
enum class FileEncoding {
    Cp1251,  // what the program reads
    Utf8,    // most of its bytes above 127 form UTF-8 characters
    Utf8Bom, // UTF-8 behind a byte order mark
    Utf16Le, // behind the byte order mark FF FE: Notepad's "Юникод"
    Utf16Be, // behind the byte order mark FE FF: "Юникод big endian"
};

// A byte of a UTF-8 file that is part of no UTF-8 character.
struct StrayByte {
    int line = 0;   // from 1
    int column = 0; // the byte's place in its line, from 1
    unsigned char value = 0;
};

struct EncodingGuess {
    FileEncoding encoding = FileEncoding::Cp1251;
    int line = 0;                  // the first line that shows it
    std::vector<StrayByte> strays; // of a UTF-8 file, in file order
};

EncodingGuess guessEncoding(const QByteArray& bytes);

// The encoding's name for the teacher: "UTF-8", "UTF-16 («Юникод»)", ...
QString encodingName(FileEncoding encoding);

// A text turned into code page 1251, line ends kept and a byte order mark dropped. A character
// without a place in the code page, or a byte that is part of no character, refuses the whole
// conversion: `refusals` names each with its line.
struct Conversion {
    QByteArray bytes;
    std::vector<Finding> refusals;
    bool ok() const { return refusals.empty(); }
};

// From UTF-8, with or without a byte order mark. A file whose bytes above 127 mostly form no
// UTF-8 is taken to be in code page 1251 already and refused with one finding.
Conversion utf8ToCp1251(const QByteArray& utf8);

// From UTF-16 behind its byte order mark.
Conversion utf16ToCp1251(const QByteArray& utf16);

// From whatever encoding guessEncoding finds; a file in code page 1251 is refused unless it holds
// no byte above 127 (then it comes back as it is).
Conversion toCp1251(const QByteArray& bytes);

// The text as the checker reads a file that is not in code page 1251 yet: converted, with "?"
// for each character or broken byte that the conversion refuses.
QByteArray toCp1251Anyway(const QByteArray& bytes);
