#include "LockFile.h"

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
    out += "\npid=" + QByteArray::number(holder.pid);
    out += "\nbeat=" + QByteArray::number(holder.beat);
    out += '\n';
    return out;
}

std::optional<Holder> parse(QByteArrayView bytes) {
    if (bytes.size() > kMaxSize || !bytes.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> lines = bytes.chopped(1).toByteArray().split('\n');
    if (lines.size() != 4 || lines[0] != kMagic || !lines[1].startsWith("host=") ||
        !lines[2].startsWith("pid=") || !lines[3].startsWith("beat="))
        return std::nullopt;
    Holder holder;
    holder.host = QString::fromUtf8(lines[1].mid(5));
    bool pidRead = false;
    bool beatRead = false;
    holder.pid = lines[2].mid(4).toLongLong(&pidRead);
    holder.beat = lines[3].mid(5).toULongLong(&beatRead);
    if (!pidRead || !beatRead || holder.pid <= 0 || holder.host.isEmpty())
        return std::nullopt;
    return holder;
}

QString thisHost() {
    return QSysInfo::machineHostName();
}

bool holderGoneHere(const Holder& holder) {
    if (holder.host != thisHost())
        return false;
    // Signal 0 checks that the process exists without touching it; a process of another user
    // exists too (EPERM).
    return ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH;
}

} // namespace lockfile
