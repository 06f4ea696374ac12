#pragma once

#include "LatestAttempt.h"
#include "LogTail.h"
#include "ResultsLog.h"

#include <deque>
#include <string>
#include <vector>

// The chosen computer's log as the details pane shows it: its lines from the latest pupil's
// name line on, and the attempts among them, kept up to date by reading only what was added
// (LogTail). What it keeps is bounded whatever the log holds: at most kMaxLines lines, each at
// most a log line's length, the oldest dropped first.
class LogDetails : public LogLineSink {
public:
    static constexpr size_t kMaxLines = 2000;

    // `path` names the log inside its computer's folder.
    explicit LogDetails(std::string path);

    // Reads what was added since the last look. True when the lines or the attempts changed.
    bool look();
    LogTail::Status status() const { return status_; }

    // The lines kept, without their line ends; a line longer than a log line can be ends in a
    // mark that says it was cut.
    const std::deque<Bytes>& lines() const { return lines_; }
    // Lines of the log lie before the first one kept: it is not where the latest pupil signed in.
    bool earlierLinesLeftOut() const { return leftOut_; }
    // The attempts among the kept lines, as the class report gives them, with their lines
    // counted from 1 at the first line kept (an attempt that began before it, at 1). Each
    // holds its sum as one check.
    std::vector<Attempt> attempts() const;

    // Bytes of the log read since this was made, for the measurements.
    std::int64_t bytesRead() const { return tail_.bytesRead(); }

    void startOver(bool fromNameLine) override;
    void line(const Bytes& text, bool cut) override;

private:
    void follow();

    LogTail tail_;
    LatestAttempt latest_;
    LogTail::Status status_ = LogTail::Status::Missing;
    std::deque<Bytes> lines_;
    qint64 given_ = 0;   // lines given since the reading started over
    qint64 dropped_ = 0; // of which dropped from the front
    bool leftOut_ = false;
    bool changed_ = false;
    // The attempts, their lines counted from 0 since the reading started over.
    std::vector<Attempt> attempts_;
    int recorded_ = -1; // LatestAttempt::attemptsBegun of the latest attempt recorded
};
