#pragma once

#include "Cp1251.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <exception>
#include <initializer_list>
#include <optional>

// The message of the failure `f` raises, or "" when it returns.
template <class F> QString failureOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The exception of type E that `f` throws, or nothing when it returns. An exception of another
// type goes on to the test, which fails on it.
template <class E, class F> std::optional<E> thrownBy(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// Lines written as UTF-8 literals.
inline QStringList utf8Lines(std::initializer_list<const char*> lines) {
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Text lines in code page 1251, each followed by `end`.
inline QByteArray cp1251Text(const QStringList& lines, const char* end = "\r\n") {
    QByteArray out;
    for (const QString& l : lines) {
        const Bytes b = cp1251::encode(l);
        out += QByteArray(b.data(), static_cast<qsizetype>(b.size())) + end;
    }
    return out;
}

// Text lines in UTF-8, each followed by CR LF.
inline QByteArray utf8Text(const QStringList& lines) {
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// A sample file shipped with the program, or nothing when it cannot be read.
inline QByteArray assetBytes(const char* name) {
    QFile f(QDir(qEnvironmentVariable("ASSETS_DIR")).filePath(QString::fromUtf8(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
