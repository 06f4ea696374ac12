#include "LogDetails.h"

#include "Cp1251.h"

#include <QCoreApplication>

namespace {

// What a cut line ends in, in code page 1251 as the log.
const Bytes& cutMark() {
    static const Bytes mark = cp1251::encode(
        QCoreApplication::translate("LogDetails", " […строка длиннее строки журнала обрезана]"));
    return mark;
}

} // namespace

LogDetails::LogDetails(std::string path)
    : tail_(std::move(path)) {}

bool LogDetails::look() {
    changed_ = false;
    const LogTail::Look seen = tail_.look(*this);
    if (seen.status != status_)
        changed_ = true;
    status_ = seen.status;
    return changed_;
}

void LogDetails::startOver(bool fromNameLine) {
    latest_.startOver(fromNameLine);
    lines_.clear();
    attempts_.clear();
    recorded_ = -1;
    given_ = 0;
    dropped_ = 0;
    leftOut_ = !fromNameLine;
    changed_ = true;
}

void LogDetails::line(const Bytes& text, bool cut) {
    lines_.push_back(cut ? text + cutMark() : text);
    ++given_;
    latest_.line(text, cut);
    follow();
    if (lines_.size() > kMaxLines) {
        lines_.pop_front();
        ++dropped_;
        leftOut_ = true;
        // An attempt whose lines are all gone goes with them.
        while (attempts_.size() > 1 && attempts_[1].line <= dropped_)
            attempts_.erase(attempts_.begin());
    }
    changed_ = true;
}

// Brings the latest attempt's record up to date after a line. An attempt is recorded from its
// first check or its grade on, as the class report records it: a pupil who has only signed in
// has none yet.
void LogDetails::follow() {
    const bool answered = latest_.lastQuestion() > 0 || latest_.grade().has_value();
    if (!latest_.started() || !answered)
        return;
    if (latest_.attemptsBegun() != recorded_) {
        recorded_ = latest_.attemptsBegun();
        Attempt a;
        // A restart starts at its first check; any other attempt is placed at the line that
        // made it one, after its name line.
        a.line = static_cast<int>(latest_.restarted() ? latest_.attemptLine() : given_ - 1);
        a.restart = latest_.restarted();
        attempts_.push_back(a);
    }
    Attempt& a = attempts_.back();
    a.pupil = latest_.pupil();
    a.grade = latest_.grade();
    a.end = !a.grade             ? Attempt::End::CutShort
            : latest_.timedOut() ? Attempt::End::Countdown
                                 : Attempt::End::Button;
    QuestionCheck sum;
    sum.number = latest_.lastQuestion();
    sum.points = latest_.points();
    a.beforeGrade.assign(1, sum);
}

std::vector<Attempt> LogDetails::attempts() const {
    std::vector<Attempt> out = attempts_;
    for (Attempt& a : out)
        a.line = static_cast<int>(std::max<qint64>(1, a.line - dropped_ + 1));
    return out;
}
