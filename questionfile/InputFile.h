#pragma once

#include "RegularFile.h"

#include <QString>

// The largest file the converters take: a bank of tens of thousands of questions is a few
// megabytes, and a bigger file is no question bank.
inline constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

// A whole file read for a converter, or why it could not be: only a regular file of at most
// kMaxInputBytes is read; a folder, a pipe, a socket or a device is refused at once, never
// waited on. Its identity says which file an output must not replace.
RegularFile readInputFile(const QString& path);
