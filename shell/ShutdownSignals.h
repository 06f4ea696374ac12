#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class LogWriter;
class QSocketNotifier;

// Turns the signals a desktop session sends on logout or shutdown (SIGTERM, SIGHUP, SIGINT)
// into an orderly end of the event loop, so that the results log is written out.
//
// The event loop may not come round in time: the window's thread can be busy in a handler for
// minutes (counting a huge question file on a slow disk, say). So a watchdog thread hears the
// signal as well; when the loop has not taken it up within kAnswerTime, the watchdog has the
// results log written out itself and ends the process with 128 plus the signal's number, as a
// shell reports a program ended by a signal.
//
// A write of the log can block without end (a hung network share, a stopped terminal), in the
// window's thread or in the watchdog's own write-out, and the blocked writer holds the log's
// lock. So nothing waits for the log beyond kEndTime after the signal: by then the process has
// ended, with 128 plus the signal's number where the loop could not end it in order. The
// watchdog touches nothing of Qt's.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    // How long the event loop has to take the signal up.
    static constexpr std::chrono::milliseconds kAnswerTime{500};
    // How long after the signal the process has ended, whatever a write of the log is doing.
    static constexpr std::chrono::milliseconds kEndTime{1000};

    explicit ShutdownSignals(LogWriter& log, QObject* parent = nullptr);
    ~ShutdownSignals() override;

    // The number of the signal heard since this object was made, or 0: for work done before the
    // event loop runs (the start's copy of the test), which stops itself when it sees one.
    int heard() const;
    // The program takes the signal up outside the event loop and ends in order itself; the
    // watchdog no longer steps in, short of the end time.
    void takeUp();

private:
    void watch();

    LogWriter& log_;
    // The signal handler writes the signal's number into the first end of each pair; the event
    // loop reads the second end of loopEnds_, the watchdog that of watchEnds_.
    int loopEnds_[2] = {-1, -1};
    int watchEnds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool loopAnswered_ = false; // the event loop has taken the signal up and is ending
    bool stopping_ = false;     // this object is going away
    bool writtenOut_ = false;   // the watchdog's write-out of the log is done
    std::thread watchdog_;
};
