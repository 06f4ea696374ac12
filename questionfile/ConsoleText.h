#pragma once

#include "RegularFile.h"

#include <QString>
#include <cstdio>

// Writes text to a terminal stream as UTF-8, the tools' output on every system (the Windows
// console is switched to UTF-8 at start).
inline void print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// The exit status of a command given wrongly (an option it does not know, a name too many or
// too few), the same in every command.
inline constexpr int kUsageError = 2;

// Says on the error stream that `path` could not be read, and why.
inline void printReadFailure(const QString& path, const QString& why) {
    print(stderr, QStringLiteral("%1: не удалось прочитать: %2\n").arg(path, why));
}

// Writes `bytes` to `path` whole or not at all (writeWholeFile); says on the error stream why
// not.
inline bool writeOrSay(const QString& path, const QByteArray& bytes,
                       const WholeFileOptions& options = {}) {
    const QString error = writeWholeFile(path, bytes, options);
    if (!error.isEmpty())
        print(stderr, QStringLiteral("%1: не удалось записать: %2\n").arg(path, error));
    return error.isEmpty();
}
