#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// Files for the user who runs the program alone: the server's key and certificate, the pupil's
// record of the servers it trusts. The folder is made for its owner alone (0700), each file is
// 0600 and is written whole: under a scratch name beside it, synced, then renamed over the old,
// so that the file is at every moment the old one or the new one. A file is never reached
// through a symbolic link. Every call returns 0 or the error number of its failure.
namespace net::ownerfiles {

// An open folder, closed when dropped.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd)
        : fd_(fd) {}
    Folder(Folder&& other) noexcept
        : fd_(other.fd_) {
        other.fd_ = -1;
    }
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Opens the folder at `path`; with `make`, makes it (0700) when it is missing, its parents as
// usual. With `refuseLink`, a folder that is itself a symbolic link is refused with ELOOP.
int openFolder(const QString& path, bool refuseLink, Folder& folder, bool make = true);

// Reads the regular file `name` of the folder, at most `maxBytes` of it (a longer file is
// EFBIG); ELOOP for a symbolic link, ENOENT when there is none. `mode` receives its
// permissions.
int readFile(const Folder& folder, const QByteArray& name, qint64 maxBytes, QByteArray& bytes,
             mode_t* mode = nullptr);

// Writes the file `name` of the folder whole, mode 0600. With `replace` false an existing
// file is left as it is and the call fails with EEXIST.
int writeWhole(const Folder& folder, const QByteArray& name, const QByteArray& bytes, bool replace);

// Sets the file's permissions to 0600.
int restrictToOwner(const Folder& folder, const QByteArray& name);

// The reason of a failure in Russian, for a message box.
QString reason(int err);

} // namespace net::ownerfiles
