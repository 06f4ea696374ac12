#pragma once

// Devices of a test's own, so that no test writes to the machine's: a device node made in the
// test's folder, and a pseudo-terminal whose output the test stops and starts again. Linux.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

// Makes a character device node at `path` (1,7 is a disk that is always full, 1,3 one that
// takes everything) and opens it once to see that it can be used. Returns "" when it can, or
// why not: making a node needs root, and a folder mounted "nodev" refuses to open one.
inline QString makeDeviceNode(const QString& path, unsigned major, unsigned minor) {
    const QByteArray name = QFile::encodeName(path);
    if (::mknod(name.constData(), S_IFCHR | 0600, makedev(major, minor)) != 0)
        return QStringLiteral("mknod: ") + QString::fromLocal8Bit(std::strerror(errno));
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("open: ") + QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}

// A pseudo-terminal in raw mode (bytes pass as written). While its output is stopped, every
// write to it blocks, as on a hung network share or a terminal stopped with Ctrl+S; what was
// written comes out at the other end once it runs again.
class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0)
            return;
        // The test holds the terminal open itself, so that its state outlives every writer.
        terminal_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (terminal_ < 0 || ::tcgetattr(terminal_, &mode) != 0)
            return;
        ::cfmakeraw(&mode);
        if (::tcsetattr(terminal_, TCSANOW, &mode) == 0)
            path_ = QFile::decodeName(name);
    }
    ~PseudoTerminal() {
        if (terminal_ >= 0) {
            ::tcflow(terminal_, TCOON);
            ::close(terminal_);
        }
        if (master_ >= 0)
            ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The terminal's file, or "" where none could be made.
    QString path() const { return path_; }

    bool stopOutput() const { return ::tcflow(terminal_, TCOOFF) == 0; }
    bool startOutput() const { return ::tcflow(terminal_, TCOON) == 0; }

    // What came out of the terminal: bytes until none has come for `quietMs` milliseconds.
    QByteArray received(int quietMs = 300) const {
        QByteArray out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, quietMs) > 0 && (p.revents & POLLIN)) {
            char chunk[4096];
            const ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            out.append(chunk, static_cast<qsizetype>(n));
        }
        return out;
    }

private:
    int master_ = -1;
    int terminal_ = -1;
    QString path_;
};

// Whether thread `tid` of process `pid` is in a write(2) to the file at `path` (Linux: what
// the thread's "syscall" file in /proc names). A write to a stopped terminal stays there.
inline bool writingTo(qint64 pid, qint64 tid, const QString& path) {
    QFile call(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = call.readAll().trimmed().split(' ');
    if (fields.size() < 2 || fields[0] != QByteArray::number(SYS_write))
        return false;
    bool ok = false;
    const qulonglong fd = fields[1].mid(2).toULongLong(&ok, 16); // "0x5"
    return ok && QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd)) == path;
}
