#pragma once

#include "Remark.h"

#include <QByteArray>
#include <utility>
#include <vector>

// A test written as a GIFT question bank in UTF-8, with what did not come over.
struct GiftExport {
    QByteArray utf8;
    std::vector<Remark> remarks; // the question's first line in its file, where it is known
    int written = 0;
};

// Check-box questions are written with weights: the right options share 100 %, the wrong ones
// share -100 %, so that ticking everything scores nothing; such a question always comes back as
// a check-box question. One without a right option cannot be written and is named.
GiftExport writeGift(const TestModel& test);

// The share of the points an option of a check-box question carries, in per cent, as text: the
// right options share 100, the wrong ones -100; whole where it can, else five decimals
// ("33.33333"). Moodle XML's fractions are the same.
QString severalRightWeight(bool right, int rightCount);

// The same, a question at a time, as a long test is converted: the questions are numbered in
// the order they are added.
class GiftWriter {
public:
    void add(const Question& q);
    // The GIFT written since it was last taken, and how long it is: a long bank goes out to
    // its file in pieces as it grows.
    QByteArray takeText() { return std::exchange(out_.utf8, QByteArray()); }
    qsizetype textSize() const { return out_.utf8.size(); }
    GiftExport take() { return std::move(out_); }

private:
    GiftExport out_;
    int number_ = 0;
};
