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
// signal as well; when the loop has not taken it up within kAnswerTime, the watchdog writes the
// results log out itself and ends the process with 128 plus the signal's number, as a shell
// reports a program ended by a signal. The watchdog touches nothing of Qt's.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnswerTime{500};

    explicit ShutdownSignals(LogWriter& log, QObject* parent = nullptr);
    ~ShutdownSignals() override;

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
    std::thread watchdog_;
};
