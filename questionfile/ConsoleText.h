#pragma once

#include <QString>
#include <cstdio>

// Writes text to a terminal stream as UTF-8, the tools' output on every system (the Windows
// console is switched to UTF-8 at start).
inline void print(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}
