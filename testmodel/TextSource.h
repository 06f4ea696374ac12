#pragma once

#include "Remark.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

// One line of a text file, without its line end, with its number from 1.
struct SourceLine {
    int number = 0;
    QStringView text;
};

// A UTF-8 file taken apart into lines. Bytes that are no UTF-8 text (a NUL byte, a byte that is
// no UTF-8) make it unreadable: `failure` says where, and no line is given.
class TextSource {
public:
    explicit TextSource(const QByteArray& utf8);

    bool readable() const { return failure_.text.isEmpty(); }
    const Remark& failure() const { return failure_; }
    const std::vector<SourceLine>& lines() const { return lines_; }

private:
    QString text_;
    std::vector<SourceLine> lines_;
    Remark failure_;
};
