#pragma once

#include "LogTail.h"

#include <QString>
#include <optional>

// The latest attempt of one computer's log, kept up to date line by line as the log grows:
// only what the row shows is kept, never the lines, so a long log costs no more than a short
// one. The lines are taken apart by the log's own line readers; an attempt is told apart from
// the next as the class report tells it (a restart checks question 1 again after the grade; the
// countdown checks the question on screen after the grade line).
class LatestAttempt : public LogLineSink {
public:
    void startOver(bool fromNameLine) override;
    void line(const Bytes& text, bool cut) override;

    // A pupil signed in (or checked a question): there is an attempt to show.
    bool started() const { return started_; }
    // As typed at sign-in; empty when the name line lies too far back or is missing.
    const QString& pupil() const { return pupil_; }
    // The number of the last question checked; 0 before the first check.
    int lastQuestion() const { return lastQuestion_; }
    // Points as the program sums them for the grade (checks after the grade line do not count).
    int points() const { return points_; }
    const std::optional<int>& grade() const { return grade_; }
    // Lines that are no line of the log, since the attempt's name line.
    int oddLines() const { return oddLines_; }

    // Attempts begun since the reading started over: at a name line, or at the first check of a
    // restart on the results screen.
    int attemptsBegun() const { return attemptsBegun_; }
    // The line the latest attempt begins at, counted from 0 since the reading started over.
    qint64 attemptLine() const { return attemptLine_; }
    // The latest attempt was started again on the results screen, without a name line.
    bool restarted() const { return restarted_; }
    // The countdown's check after the grade line came: the time ran out.
    bool timedOut() const { return timeOutChecked_; }

private:
    // A question header whose verdict lines are still being read.
    struct Pending {
        int number = 0;
        int style = 0;
        int read = 0; // verdict lines so far
        int points = 0;
        qint64 line = 0; // of the header
    };

    void wholeLine(const Bytes& text);
    bool verdict(const Bytes& text);
    void place(int number, int points, bool complete);
    // A new attempt begins at line `at`; `restart`: without a name line of its own.
    void newAttempt(qint64 at, bool restart);

    bool started_ = false;
    QString pupil_;
    int lastQuestion_ = 0;
    int points_ = 0;
    std::optional<int> grade_;
    int checks_ = 0;                 // checks placed in the attempt before its grade
    bool timeOutChecked_ = false;    // the check after the grade line came
    std::optional<int> secondGrade_; // a grade line after the grade, not yet told apart
    int oddLines_ = 0;
    std::optional<Pending> pending_;
    int attemptsBegun_ = 0;
    qint64 attemptLine_ = 0;
    bool restarted_ = false;
    qint64 lines_ = 0; // given since the reading started over
};
