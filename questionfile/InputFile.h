#pragma once

#include "RegularFile.h"

#include <QByteArray>
#include <QString>

// The largest file the converters take: a bank of tens of thousands of questions is a few
// megabytes, and a bigger file is no question bank.
inline constexpr qint64 kMaxInputBytes = 64 * 1024 * 1024;

// A whole file read for a converter, or why it could not be. Only a regular file is read: a
// folder, a pipe, a socket or a device is refused at once, never waited on.
struct InputFile {
    QByteArray bytes;
    QString error;         // for the teacher; empty when the file was read
    FileIdentity identity; // of the file read: an output must not replace it

    bool ok() const { return error.isEmpty(); }
};

InputFile readInputFile(const QString& path);
