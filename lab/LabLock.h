#pragma once

#include "LockFile.h"

#include <QByteArray>
#include <functional>

// The running program's side of the lock file in its computer's folder (lockfile::kName): it
// takes the file at the start, keeps it fresh while the program runs and removes it when the
// program ends in order. The log's own lock holds only among the programs of one share client;
// this file is what another client sees.
//
// The file is made with O_CREAT | O_EXCL relative to the computer's folder, so that of two
// programs that start at once only one makes it. A file that is there already belongs to a
// program that runs, unless it is stale: its holder is known to be gone on this host, or its
// bytes do not change for lockfile::kStaleMs while the starter watches them. A stale file is
// taken over.
//
// The renewals run on a thread of their own, every lockfile::kRenewMs (one thread for every lock
// of the process): a write to a share that hangs never holds up the window, and a window busy in
// a long handler does not let the lock go stale while the program still holds the log.
class LabLock {
public:
    enum class Outcome {
        Taken,       // the file is this program's now
        Held,        // a program that runs holds it
        Link,        // the file's name is a symbolic link
        Interrupted, // `interrupted` said so while the file was watched
        Failed,      // the file could not be made or read: `error()` tells why
    };

    LabLock() = default;
    // Removes the file when this program holds it.
    ~LabLock();
    LabLock(const LabLock&) = delete;
    LabLock& operator=(const LabLock&) = delete;

    // Takes the lock file in the folder open as `folderFd` (the descriptor is duplicated and
    // kept while the lock is held). Waits at most lockfile::kStaleMs and a little more while it
    // watches a file that is there, asking `interrupted` (when given) every tenth of a second.
    Outcome take(int folderFd, const std::function<bool()>& interrupted = {});
    // The error number of a failed take.
    int error() const { return error_; }

    // Stops the renewals and removes the file where it is still the one this program wrote.
    void release();
    bool isHeld() const { return folderFd_ >= 0; }

private:
    // Writes the holder's bytes whole into the folder: a new file renamed over the lock file.
    // Returns 0 or the error number.
    int writeWhole(const QByteArray& bytes) const;
    // The lock file's bytes now; an empty result with the error number in `err` when the
    // file cannot be read.
    QByteArray readNow(int& err) const;
    // One renewal: false when another program has taken the file over.
    bool renewOnce();
    class Renewals;

    int folderFd_ = -1;
    int error_ = 0;
    lockfile::Holder holder_;
};
