#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The lock file a running program keeps in its computer's folder of a lab. The log's own lock
// holds only among the programs of one share client; this file tells every client, and the
// teacher's window, which computer and process runs on the folder and whether it still does.
//
// The file is five lines of UTF-8 text, each ending in LF:
//
//     QWST-LOCK 1
//     host=<the host name of the computer the program runs on>
//     boot=<the boot id of the system the program runs on>
//     pid=<the program's process id there>
//     beat=<a count the program raises at each renewal>
//
// The program writes it whole (a new file renamed over the old) at its start and every
// `kRenewMs`, and removes it when it ends in order. A reader tells a program that has gone
// from one that runs by the beat: a lock whose contents have not changed for `kStaleMs` by the
// reader's own clock is stale (the clocks of the share's clients and server need not agree). On
// the holder's own running system a process that no longer exists makes the lock stale at once.
// That system is told by its boot id, which the kernel draws at random at every boot, never by
// the host name: the computers of a lab are often copies of one image with one name.
namespace lockfile {

// The file's name in the computer's folder.
inline constexpr char kName[] = "computer.lock";
// How often a running program writes its lock anew.
inline constexpr int kRenewMs = 2000;
// How long a lock may stay unchanged before its holder counts as gone.
inline constexpr int kStaleMs = 10000;
// The largest lock file a reader takes; a larger file is not a lock this program wrote.
inline constexpr qsizetype kMaxSize = 1024;

struct Holder {
    QString host;
    qint64 pid = 0;
    quint64 beat = 0;
    QString boot; // empty where the system gives no boot id

    friend bool operator==(const Holder&, const Holder&) = default;
    // Whether both name one program: the same process on the same running system, whatever
    // their beats.
    bool sameProgram(const Holder& other) const {
        return host == other.host && boot == other.boot && pid == other.pid;
    }
};

// The file's bytes for `holder`.
QByteArray format(const Holder& holder);
// The holder a lock file names, or nothing when the bytes are not a lock file of this form.
std::optional<Holder> parse(QByteArrayView bytes);

// The host name this program runs on, as a lock names it.
QString thisHost();
// The boot id of the system this program runs on, or an empty text where there is none.
QString thisBoot();
// The holder that process `pid` of this system is, at `beat`.
Holder here(qint64 pid, quint64 beat = 0);

// Whether the holder runs on this very system (the same boot id), where its process can be
// asked whether it still exists.
bool holderRunsHere(const Holder& holder);
// Whether the lock's holder is known to have gone without waiting for its beat to stop: it
// runs on this system and its process does not exist. False for a holder elsewhere, where only
// the beat can tell.
bool holderGoneHere(const Holder& holder);

} // namespace lockfile
