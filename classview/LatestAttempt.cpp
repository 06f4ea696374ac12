#include "LatestAttempt.h"

#include "LogLines.h"

void LatestAttempt::startOver(bool fromNameLine) {
    *this = LatestAttempt();
    (void)fromNameLine; // the lines that follow say whether a pupil signed in
}

void LatestAttempt::newAttempt(qint64 at, bool restart) {
    ++attemptsBegun_;
    attemptLine_ = at;
    restarted_ = restart;
    lastQuestion_ = 0;
    points_ = 0;
    grade_.reset();
    checks_ = 0;
    timeOutChecked_ = false;
    secondGrade_.reset();
    started_ = true;
}

namespace {

// Where a name line glued onto a cut line starts, or 0. A name line starts its line: the words
// of one inside a line that holds typed text (a name, an answer) are that text, not a join.
size_t gluedName(const Bytes& text) {
    if (loglines::readNameLine(text) || loglines::readTypedAnswerLine(text) ||
        loglines::readRightAnswerLine(text))
        return 0;
    return loglines::gluedNameLine(text);
}

} // namespace

void LatestAttempt::line(const Bytes& text, bool cut) {
    ++lines_;
    if (cut) {
        ++oddLines_;
        return;
    }
    if (const size_t glued = gluedName(text); glued > 0) {
        if (pending_) {
            place(pending_->number, 0, false);
            pending_.reset();
        }
        wholeLine(text.substr(glued));
        return;
    }
    wholeLine(text);
}

void LatestAttempt::wholeLine(const Bytes& text) {
    if (pending_) {
        if (verdict(text))
            return;
        // The check's verdict lines stop early: it is broken and scores nothing.
        place(pending_->number, 0, false);
        pending_.reset();
    }
    if (const auto name = loglines::readNameLine(text)) {
        newAttempt(lines_ - 1, false);
        pupil_ = cp1251::decode(*name);
        oddLines_ = 0;
        return;
    }
    if (const auto header = loglines::readQuestionHeader(text)) {
        pending_ = Pending{header->question_no, header->style, 0, 0, lines_ - 1};
        if (loglines::verdictLineCount(header->style) == 0) {
            place(header->question_no, 0, true);
            pending_.reset();
        }
        return;
    }
    if (const auto value = loglines::readGradeLine(text)) {
        if (!grade_) {
            started_ = true;
            grade_ = value;
        } else if (!timeOutChecked_) {
            // A second grade line: either the countdown ran out after the forward button (the
            // last question is checked again next), or a restart ran out of time on question 1
            // before any check of it (question 1 is checked next). The check tells which.
            secondGrade_ = value;
        }
        return;
    }
    ++oddLines_;
}

bool LatestAttempt::verdict(const Bytes& text) {
    Pending& p = *pending_;
    bool fits = false;
    switch (p.style) {
    case 1:
    case 3:
        if (const auto v = loglines::readOptionVerdict(text); v && v->option == p.read + 1) {
            fits = true;
            p.points += v->right ? 1 : 0;
        }
        break;
    case 2:
        if (const auto right = loglines::readSingleVerdict(text)) {
            fits = true;
            p.points = *right ? 4 : 0;
        }
        break;
    case 4:
        if (p.read == 0) {
            fits = loglines::readRightAnswerLine(text).has_value();
        } else if (p.read == 1) {
            fits = loglines::readTypedAnswerLine(text).has_value();
        } else if (const auto right = loglines::readTypedVerdict(text)) {
            fits = true;
            p.points = *right ? 4 : 0;
        }
        break;
    default:
        break;
    }
    if (!fits)
        return false;
    if (++p.read == loglines::verdictLineCount(p.style)) {
        place(p.number, p.points, true);
        pending_.reset();
    }
    return true;
}

void LatestAttempt::place(int number, int points, bool complete) {
    if (grade_ && secondGrade_) {
        const int second = *secondGrade_;
        secondGrade_.reset();
        if (number == 1) {
            // A restart whose time ran out on question 1: the grade line ended it, and this is
            // the check of the question on screen, counted nowhere.
            const QString pupil = pupil_;
            newAttempt(pending_ ? pending_->line : lines_ - 1, true);
            pupil_ = pupil;
            grade_ = second;
            timeOutChecked_ = true;
            lastQuestion_ = 1;
            return;
        }
    }
    if (grade_) {
        // After the grade line: the countdown's check of the question that was on screen
        // (counted nowhere), or the first check of a restart.
        const bool restart = timeOutChecked_ || (checks_ > 0 && number == 1);
        if (!restart) {
            timeOutChecked_ = true;
            lastQuestion_ = std::max(lastQuestion_, number);
            return;
        }
        const QString pupil = pupil_;
        newAttempt(pending_ ? pending_->line : lines_ - 1, true);
        pupil_ = pupil;
    }
    started_ = true;
    ++checks_;
    lastQuestion_ = number;
    points_ += complete ? points : 0;
}
