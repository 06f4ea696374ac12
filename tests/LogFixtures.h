#pragma once

#include "Cp1251.h"
#include "LogLines.h"

#include <QByteArray>
#include <QString>

// Results-log lines made by the writers the program uses, each with its CR LF: the fixtures of
// the class window's tests.
namespace logfixtures {

inline QByteArray bytes(const Bytes& b) {
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}
inline QByteArray nameLine(const QString& pupil) {
    return bytes(loglines::nameLine(cp1251::encode(pupil))) + "\r\n";
}
// A one-right question's header and verdict.
inline QByteArray single(int number, bool right) {
    return bytes(loglines::questionHeader(number, 2)) + "\r\n" +
           bytes(loglines::singleVerdict(right)) + "\r\n";
}
inline QByteArray gradeLine(int grade) {
    return bytes(loglines::gradeLine(grade)) + "\r\n";
}

} // namespace logfixtures
