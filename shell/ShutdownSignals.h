#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class LogWriter;

// Turns the signals a desktop session sends on logout or shutdown (SIGTERM, SIGHUP, SIGINT)
// into an orderly end of the event loop, so that the results log is written out. A watchdog
// thread receives the signal and asks the event loop to end; when the window's thread is busy
// in a handler and does not answer within kAnswerTime (a huge question file being counted on
// a slow disk, say), the watchdog writes the results log out itself and ends the process with
// 128 plus the signal's number, as a shell reports a program a signal ended.
class ShutdownSignals : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kAnswerTime{500};

    explicit ShutdownSignals(LogWriter& log, QObject* parent = nullptr);
    ~ShutdownSignals() override;

private:
    void watch();

    LogWriter& log_;
    // The signal handler writes the signal's number into ends_[0]; the watchdog reads ends_[1].
    int ends_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool loopAnswered_ = false; // the event loop has taken up the request to end
    bool stopping_ = false;     // this object is going away
    std::thread watchdog_;
};
