/*
 * Turns a lock's holder into the text of the lock file and back, and tells whether its process
 * still exists. parse finds each field by its line's position and prefix, so it must change
 * together with format. holderGoneHere asks the kernel about a pid only after holderRunsHere has
 * matched boot id and host.
 */
#include "LockFile.h"

#include <QFile>
#include <QList>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace lockfile {

namespace {

constexpr char kMagic[] = "QWST-LOCK 1";

} // namespace

QByteArray format(const Holder& holder) {
    QByteArray out(kMagic);
    out += "\nhost=" + holder.host.toUtf8();
    out += "\nboot=" + holder.boot.toUtf8();
    out += "\npid=" + QByteArray::number(holder.pid);
    out += "\nbeat=" + QByteArray::number(holder.beat);
    out += '\n';
    return out;
}

std::optional<Holder> parse(QByteArrayView bytes) {
    if (bytes.size() > kMaxSize || !bytes.endsWith('\n'))
        return std::nullopt;
    // Without cutting the last LF, split would give a sixth, empty piece and the count below would
    // fail.
    const QList<QByteArray> lines = bytes.chopped(1).toByteArray().split('\n');
    if (lines.size() != 5 || lines[0] != kMagic || !lines[1].startsWith("host=") ||
        !lines[2].startsWith("boot=") || !lines[3].startsWith("pid=") ||
        !lines[4].startsWith("beat="))
        return std::nullopt;
    Holder holder;
    holder.host = QString::fromUtf8(lines[1].mid(5));
    holder.boot = QString::fromUtf8(lines[2].mid(5));
    bool pidRead = false;
    bool beatRead = false;
    holder.pid = lines[3].mid(4).toLongLong(&pidRead);
    holder.beat = lines[4].mid(5).toULongLong(&beatRead);
    // kill() in holderGoneHere would take a pid of 0 or below for a process group. An empty boot
    // passes.
    if (!pidRead || !beatRead || holder.pid <= 0 || holder.host.isEmpty())
        return std::nullopt;
    return holder;
}

QString thisHost() {
    return QSysInfo::machineHostName();
}

QString thisBoot() {
    // Read once per process; a failed read stays an empty text.
    static const QString boot = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(file.read(64).trimmed());
    }();
    return boot;
}

Holder here(qint64 pid, quint64 beat) {
    return {thisHost(), pid, beat, thisBoot()};
}

bool holderRunsHere(const Holder& holder) {
    // Two unknown boot ids would compare equal, so an empty one is ruled out first.
    return !holder.boot.isEmpty() && holder.boot == thisBoot() && holder.host == thisHost();
}

bool holderGoneHere(const Holder& holder) {
    if (!holderRunsHere(holder))
        return false;
    // Signal 0 checks that the process exists without touching it; a process of another user
    // exists too (EPERM).
    return ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
}

} // namespace lockfile
