#pragma once

#include "FileCheck.h"
#include "RegularFile.h"
#include "Remark.h"

#include <QString>
#include <cstdio>

// Writes text to a terminal stream as UTF-8, the tools' output on every system (the Windows
// console is switched to UTF-8 at start).
inline void print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

// The commands' exit codes, as their usage texts state them: 0 nothing to remark, 1 remarks (a
// check's warnings, questions changed or left out), 2 a failure (errors, nothing converted, a
// file that cannot be read or written, the command given wrongly).
inline constexpr int kUsageError = 2;

inline int exitCode(FileCheck::Status status) {
    switch (status) {
    case FileCheck::Status::Clean:
        return 0;
    case FileCheck::Status::Warnings:
        return 1;
    case FileCheck::Status::Errors:
        break;
    }
    return 2;
}

inline int exitCode(ImportResult::Status status) {
    switch (status) {
    case ImportResult::Status::Clean:
        return 0;
    case ImportResult::Status::Changed:
        return 1;
    case ImportResult::Status::Nothing:
        break;
    }
    return 2;
}

// Says on the error stream that `path` could not be read, and why.
inline void printReadFailure(const QString& path, const QString& why) {
    print(stderr, QStringLiteral("%1: не удалось прочитать: %2\n").arg(path, why));
}

// Says on the error stream that `path` could not be written, and why.
inline void printWriteFailure(const QString& path, const QString& why) {
    print(stderr, QStringLiteral("%1: не удалось записать: %2\n").arg(path, why));
}

// Writes `bytes` to `path` whole or not at all (writeWholeFile); says on the error stream why
// not.
inline bool writeOrSay(const QString& path, const QByteArray& bytes,
                       const WholeFileOptions& options = {}) {
    const QString error = writeWholeFile(path, bytes, options);
    if (!error.isEmpty())
        printWriteFailure(path, error);
    return error.isEmpty();
}
