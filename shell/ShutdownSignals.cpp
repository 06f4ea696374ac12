#include "ShutdownSignals.h"

#include "LogWriter.h"

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// What the destructor writes to wake the watchdog: no signal has the number 0.
constexpr char kStop = 0;

// The end the signal handler writes to; -1 while no handler is installed.
std::atomic<int> signalEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void onSignal(int sig) {
    const int savedErrno = errno;
    const char byte = static_cast<char>(sig);
    [[maybe_unused]] const auto n = ::write(signalEnd.load(), &byte, 1);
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

} // namespace

ShutdownSignals::ShutdownSignals(LogWriter& log, QObject* parent)
    : QObject(parent)
    , log_(log) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_) != 0)
        return;
    // A flood of signals must never block the handler: bytes beyond the socket's room are
    // dropped, one is enough.
    ::fcntl(ends_[0], F_SETFL, ::fcntl(ends_[0], F_GETFL) | O_NONBLOCK);
    watchdog_ = std::thread([this] { watch(); });
    signalEnd.store(ends_[0]);
    setHandlers(onSignal);
}

ShutdownSignals::~ShutdownSignals() {
    if (ends_[0] < 0)
        return;
    setHandlers(SIG_DFL);
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    [[maybe_unused]] const auto n = ::write(ends_[0], &kStop, 1);
    watchdog_.join();
    signalEnd.store(-1);
    ::close(ends_[0]);
    ::close(ends_[1]);
}

void ShutdownSignals::watch() {
    char sig = kStop;
    for (;;) {
        const auto n = ::read(ends_[1], &sig, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || sig == kStop)
            return;
        break;
    }
    // The event loop ends the program in order: the window's thread writes out the results log
    // once the loop has ended. Posted to this object, the request is dropped if it goes away
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                const std::lock_guard lock(mutex_);
                loopAnswered_ = true;
            }
            changed_.notify_all();
            // Not quit(): that asks every window to close, and the sign-in dialog refuses.
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    if (changed_.wait_for(lock, kAnswerTime, [this] { return loopAnswered_ || stopping_; }))
        return;
    lock.unlock();
    // The window's thread is busy in a handler that may run for minutes. The results log is
    // written out between two of its lines, and the process ends without waiting for the
    // handler; the log's own lock keeps the two threads apart.
    log_.writeOutAndClose();
    ::_exit(128 + sig);
}
