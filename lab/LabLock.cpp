#include "LabLock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a starter looks at a lock file that is there while it waits for it to go stale.
constexpr std::chrono::milliseconds kWatchStep{100};
// How many times a start tries to make the file when it keeps vanishing between a try and the
// look at it (its holder ended just then).
constexpr int kAttempts = 5;

int writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += n;
    }
    return 0;
}

// A name for the new file of a renewal that no other program on the share uses: copies of one
// system image share a host name, and may share a process id, but not a boot id.
QByteArray scratchName() {
    return QByteArray(lockfile::kName) + '.' + lockfile::thisHost().toUtf8() + '.' +
           lockfile::thisBoot().toUtf8() + '.' + QByteArray::number(qint64(::getpid()));
}

// Whether the lock file's bytes name the program `holder`, whatever its beat.
bool names(const QByteArray& bytes, const lockfile::Holder& holder) {
    const std::optional<lockfile::Holder> named = lockfile::parse(bytes);
    return named && named->sameProgram(holder);
}

} // namespace

// One thread renews every lock the process holds, each every lockfile::kRenewMs: a program
// holds one, the lesson server one for each pupil's attempt, and a thousand threads that wake
// every two seconds would cost more than the renewals themselves.
class LabLock::Renewals {
public:
    static Renewals& instance() {
        static Renewals renewals;
        return renewals;
    }

    void add(LabLock* lock) {
        const std::lock_guard guard(mutex_);
        due_.push_back({lock, Clock::now() + std::chrono::milliseconds(lockfile::kRenewMs)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    // Once this returns, no renewal of `lock` runs or will run.
    void remove(LabLock* lock) {
        std::unique_lock guard(mutex_);
        std::erase_if(due_, [lock](const Due& d) { return d.lock == lock; });
        idle_.wait(guard, [this, lock] { return renewing_ != lock; });
    }

    ~Renewals() {
        {
            const std::lock_guard guard(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    struct Due {
        LabLock* lock;
        Clock::time_point at;
    };

    void run() {
        std::unique_lock guard(mutex_);
        while (!stopping_) {
            const auto next = std::min_element(
                due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
            if (next == due_.end()) {
                wake_.wait(guard);
                continue;
            }
            if (Clock::now() < next->at) {
                wake_.wait_until(guard, next->at);
                continue;
            }
            LabLock* lock = next->lock;
            next->at += std::chrono::milliseconds(lockfile::kRenewMs);
            renewing_ = lock;
            guard.unlock();
            const bool mine = lock->renewOnce();
            guard.lock();
            renewing_ = nullptr;
            if (!mine)
                std::erase_if(due_, [lock](const Due& d) { return d.lock == lock; });
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<Due> due_;
    LabLock* renewing_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

LabLock::~LabLock() {
    release();
}

QByteArray LabLock::readNow(int& err) const {
    err = 0;
    const int fd = ::openat(folderFd_, lockfile::kName,
                            O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        err = errno;
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
        ::close(fd);
        return {};
    }
    // One byte more than a lock may hold, so that a larger file reads as no lock.
    QByteArray bytes(lockfile::kMaxSize + 1, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            return {};
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    return bytes;
}

int LabLock::writeWhole(const QByteArray& bytes) const {
    const QByteArray scratch = scratchName();
    const int fd = ::openat(folderFd_, scratch.constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return errno;
    int err = writeAll(fd, bytes);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::renameat(folderFd_, scratch.constData(), folderFd_, lockfile::kName) != 0)
        err = errno;
    if (err != 0)
        ::unlinkat(folderFd_, scratch.constData(), 0);
    return err;
}

LabLock::Outcome LabLock::take(int folderFd, const std::function<bool()>& interrupted) {
    release();
    error_ = 0;
    folderFd_ = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (folderFd_ < 0) {
        error_ = errno;
        return Outcome::Failed;
    }
    holder_ = lockfile::here(qint64(::getpid()));
    const QByteArray mine = lockfile::format(holder_);
    const auto fail = [this](Outcome outcome, int err) {
        ::close(folderFd_);
        folderFd_ = -1;
        error_ = err;
        return outcome;
    };
    const auto held = [this] {
        Renewals::instance().add(this);
        return Outcome::Taken;
    };

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd =
            ::openat(folderFd_, lockfile::kName,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            int err = writeAll(fd, mine);
            if (::close(fd) != 0 && err == 0)
                err = errno;
            if (err != 0) {
                ::unlinkat(folderFd_, lockfile::kName, 0);
                return fail(Outcome::Failed, err);
            }
            return held();
        }
        if (errno != EEXIST)
            return fail(Outcome::Failed, errno);

        // A file is there: its holder runs, or it is stale.
        int err = 0;
        const QByteArray seen = readNow(err);
        if (err == ENOENT)
            continue;
        if (err == ELOOP)
            return fail(Outcome::Link, err);
        if (err != 0)
            return fail(Outcome::Failed, err);
        const std::optional<lockfile::Holder> holder = lockfile::parse(seen);
        // A lock that names this very process of this system is left from an earlier program
        // that had its process id: this one has written nothing yet.
        bool stale = holder && (lockfile::holderGoneHere(*holder) || holder->sameProgram(holder_));
        bool vanished = false;
        for (const auto until = Clock::now() + std::chrono::milliseconds(lockfile::kStaleMs);
             !stale;) {
            if (interrupted && interrupted())
                return fail(Outcome::Interrupted, 0);
            std::this_thread::sleep_for(kWatchStep);
            const QByteArray now = readNow(err);
            if (err == ENOENT) {
                vanished = true;
                break;
            }
            if (err == ELOOP)
                return fail(Outcome::Link, err);
            if (err != 0)
                return fail(Outcome::Failed, err);
            if (now != seen)
                return fail(Outcome::Held, 0);
            stale = Clock::now() >= until;
        }
        if (vanished)
            continue;
        // Taken over: written whole over the stale file. Of two starters that take over the
        // same file within a moment of each other, the later one's bytes are there when the
        // earlier one reads them again, and only the later one has it; starters further apart
        // see the first one's bytes change while they watch and are refused.
        if (const int written = writeWhole(mine); written != 0)
            return fail(Outcome::Failed, written);
        std::this_thread::sleep_for(3 * kWatchStep);
        if (!names(readNow(err), holder_))
            return fail(Outcome::Held, 0);
        return held();
    }
    return fail(Outcome::Held, 0);
}

bool LabLock::renewOnce() {
    int err = 0;
    const QByteArray now = readNow(err);
    // Another program has taken the file over (this one looked gone to it): it is no longer
    // this program's to renew or remove. Bytes other than the last written that still name
    // this program are a renewal whose success the share did not report.
    if (err == 0 && lockfile::parse(now) && !names(now, holder_))
        return false;
    ++holder_.beat;
    // A renewal that fails (the share is away for a moment) is tried again at the next.
    writeWhole(lockfile::format(holder_));
    return true;
}

void LabLock::release() {
    if (folderFd_ < 0)
        return;
    Renewals::instance().remove(this);
    int err = 0;
    if (names(readNow(err), holder_) && err == 0)
        ::unlinkat(folderFd_, lockfile::kName, 0);
    ::close(folderFd_);
    folderFd_ = -1;
}
