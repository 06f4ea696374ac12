#include "ShutdownSignals.h"

#include "LogWriter.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What the destructor writes to wake the watchdog: no signal has the number 0.
constexpr char kStop = 0;

// The ends the signal handler writes to; -1 while no handler is installed.
std::atomic<int> loopEnd{-1};
std::atomic<int> watchEnd{-1};
// The signal heard since the handler was installed, or 0.
std::atomic<int> heardSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void onSignal(int sig) {
    const int savedErrno = errno;
    heardSignal.store(sig);
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] auto n = ::write(loopEnd.load(), &byte, 1);
    n = ::write(watchEnd.load(), &byte, 1);
    errno = savedErrno;
}

void setHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

bool makePair(int (&ends)[2]) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // A flood of signals must never block the handler: bytes beyond the socket's room are
    // dropped, and one is enough.
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return true;
}

void closePair(int (&ends)[2]) {
    for (int& end : ends) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

} // namespace

ShutdownSignals::ShutdownSignals(LogWriter& log, QObject* parent)
    : QObject(parent)
    , log_(log) {
    if (!makePair(loopEnds_) || !makePair(watchEnds_)) {
        closePair(loopEnds_);
        closePair(watchEnds_);
        return;
    }
    notifier_ = new QSocketNotifier(loopEnds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(loopEnds_[1], &byte, 1);
        {
            const std::lock_guard lock(mutex_);
            loopAnswered_ = true;
        }
        changed_.notify_all();
        // Not quit(): that asks every window to close, and the sign-in dialog refuses.
        QCoreApplication::exit(0);
    });
    watchdog_ = std::thread([this] { watch(); });
    heardSignal.store(0);
    loopEnd.store(loopEnds_[0]);
    watchEnd.store(watchEnds_[0]);
    setHandlers(onSignal);
}

int ShutdownSignals::heard() const {
    return heardSignal.load();
}

void ShutdownSignals::takeUp() {
    {
        const std::lock_guard lock(mutex_);
        loopAnswered_ = true;
    }
    changed_.notify_all();
}

ShutdownSignals::~ShutdownSignals() {
    if (!watchdog_.joinable())
        return;
    setHandlers(SIG_DFL);
    loopEnd.store(-1);
    watchEnd.store(-1);
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    [[maybe_unused]] const auto n = ::write(watchEnds_[0], &kStop, 1);
    watchdog_.join();
    delete notifier_;
    closePair(loopEnds_);
    closePair(watchEnds_);
}

void ShutdownSignals::watch() {
    char sig = kStop;
    for (;;) {
        const auto n = ::read(watchEnds_[1], &sig, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || sig == kStop)
            return;
        break;
    }
    const auto heard = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    if (changed_.wait_until(lock, heard + kAnswerTime,
                            [this] { return loopAnswered_ || stopping_; })) {
        // The loop writes the log out on its way to the end; a write that blocks there must
        // not keep the program from ending.
        if (changed_.wait_until(lock, heard + kEndTime, [this] { return stopping_; }))
            return;
        ::_exit(128 + sig);
    }
    // The window's thread is busy in a handler that may run for minutes, or blocked in a write
    // of the log. A thread of its own writes the log out between two of its lines (the log's
    // lock keeps it from the window's thread), and the process ends once that is done or at the
    // end time, whether or not the write-out came through: what a blocked write holds could
    // not be written anyway.
    try {
        std::thread([this] {
            log_.writeOutAndClose();
            {
                const std::lock_guard done(mutex_);
                writtenOut_ = true;
            }
            changed_.notify_all();
        }).detach();
        changed_.wait_until(lock, heard + kEndTime, [this] { return writtenOut_; });
    } catch (const std::system_error&) {
        // No thread to write with: the process ends without the log.
    }
    ::_exit(128 + sig);
}
