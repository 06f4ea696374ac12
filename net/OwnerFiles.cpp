/*
 * Reads and writes files through the descriptor of an opened folder, and reports failures as errno
 * values. A caller gets a Folder from openFolder() and passes it to the other calls, which reach
 * their file by name relative to it, so they stay in that folder even if its path is later given
 * to another. writeWhole() fills, syncs and closes a scratch file before putInPlace() gives it the
 * final name. reason() turns the error numbers into text for the user.
 */
#include "OwnerFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace net::ownerfiles {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// Closes a descriptor when dropped.
struct Fd {
    int fd = -1;
    explicit Fd(int f)
        : fd(f) {}
    // Not copyable, since two copies would close the same descriptor.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    // Closes it now, for the error number of the close.
    int close() {
        const int result = ::close(fd);
        // Cleared whatever the result, so that the destructor does not close the number again,
        // when it may already belong to another file.
        fd = -1;
        return result == 0 ? 0 : errno;
    }
};

int writeAll(int fd, const QByteArray& bytes) {
    // write() may take only a part: if it takes 60 of 100 bytes, the next turn offers the other 40
    // from offset 60. An interrupted call leaves `done` as it was and is repeated.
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

// The scratch file lies in the target's own folder because a rename cannot cross file systems. The
// random number keeps writers running at once from meeting on one name.
QByteArray scratchNameFor(const QByteArray& name) {
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// Gives the whole scratch file its name: over the old file, or only where there is none.
int putInPlace(int folderFd, const QByteArray& scratch, const QByteArray& name, bool replace) {
    if (replace)
        return ::renameat(folderFd, scratch.constData(), folderFd, name.constData()) == 0 ? 0
                                                                                          : errno;
    // The flag makes the test for an existing file and the rename a single step, so a file that
    // appears at the last moment is not replaced.
    if (::renameat2(folderFd, scratch.constData(), folderFd, name.constData(), RENAME_NOREPLACE) ==
        0)
        return 0;
    // Only these two errors mean that the flag or the call is not supported. Any other, EEXIST
    // among them, is the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a second name, which is refused where one exists.
    if (::linkat(folderFd, scratch.constData(), folderFd, name.constData(), 0) != 0)
        return errno;
    ::unlinkat(folderFd, scratch.constData(), 0);
    return 0;
}

} // namespace

// Closes the folder held so far and empties `other`, so each descriptor has one owner. Without the
// self test, assigning an object to itself would close the descriptor it is to keep.
Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Folder::~Folder() {
    if (fd_ >= 0)
        ::close(fd_);
}

// `folder` is assigned only after a successful open, so earlier failures leave it untouched. If
// the last fchmod() fails, the caller gets an error and an open folder.
int openFolder(const QString& path, bool refuseLink, Folder& folder, bool make) {
    if (path.isEmpty())
        return ENOENT;
    // Without a slash at its end, so that a link is seen as the link it is.
    const QString clean = QDir::cleanPath(path);
    bool made = false;
    struct stat st {};
    if (::lstat(encoded(clean).constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && refuseLink)
            return ELOOP;
    } else if (errno == ENOENT && make) {
        QDir().mkpath(QFileInfo(clean).absolutePath());
        // mkdir() makes the last folder so that it is private from its first moment. EEXIST means
        // that another process was quicker; `made` then stays false and the permissions found are
        // kept.
        if (::mkdir(encoded(clean).constData(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return errno;
    } else {
        return errno;
    }
    const int fd = ::open(encoded(clean).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (refuseLink ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // A link put in its place since the look above.
        const int err = errno;
        // With both flags set, a link may be reported as ENOTDIR, just like a plain file, so a
        // second look tells them apart.
        if (err == ENOTDIR && refuseLink && ::lstat(encoded(clean).constData(), &st) == 0 &&
            S_ISLNK(st.st_mode))
            return ELOOP;
        return err;
    }
    folder = Folder(fd);
    // The umask may have taken bits away; none is ever added.
    if (made && ::fchmod(fd, 0700) != 0)
        return errno;
    return 0;
}

int readFile(const Folder& folder, const QByteArray& name, qint64 maxBytes, QByteArray& bytes,
             mode_t* mode) {
    bytes.clear();
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type check below then turns both away.
    Fd in(::openat(folder.fd(), name.constData(),
                   O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        return errno;
    // Tested on the open descriptor, so it speaks of the very file that is read. EISDIR stands for
    // everything that is not a regular file.
    if (!S_ISREG(st.st_mode))
        return EISDIR;
    if (st.st_size > maxBytes)
        return EFBIG;
    if (mode != nullptr)
        *mode = st.st_mode & 07777;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        // The file may grow after fstat(), so the limit is checked for each chunk too: with a
        // limit of 100 and 90 bytes read, 10 more pass and 11 give EFBIG.
        if (bytes.size() + n > maxBytes)
            return EFBIG;
        bytes.append(chunk, n);
    }
}

int writeWhole(const Folder& folder, const QByteArray& name, const QByteArray& bytes,
               bool replace) {
    QByteArray scratch;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that error leads to another random name, up
    // to 100 times.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        scratch = scratchNameFor(name);
        fd = ::openat(folder.fd(), scratch.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    Fd out(fd);
    // The error number is passed by value before close() and unlinkat() run, as both may change
    // errno.
    const auto fail = [&](int err) {
        out.close();
        ::unlinkat(folder.fd(), scratch.constData(), 0);
        return err;
    };
    // The umask may have taken bits from the mode given to openat(); this sets exactly 0600.
    if (::fchmod(out.fd, 0600) != 0)
        return fail(errno);
    if (const int err = writeAll(out.fd, bytes); err != 0)
        return fail(err);
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(out.fd) != 0)
        return fail(errno);
    // The descriptor is already given up here, so the scratch file is removed directly, without
    // `fail` closing it again.
    if (const int err = out.close(); err != 0) {
        ::unlinkat(folder.fd(), scratch.constData(), 0);
        return err;
    }
    if (const int err = putInPlace(folder.fd(), scratch, name, replace); err != 0) {
        ::unlinkat(folder.fd(), scratch.constData(), 0);
        return err;
    }
    // The new name itself on disk.
    ::fsync(folder.fd());
    return 0;
}

// The type check and the change use one descriptor, so both concern the same file. Opening it
// needs read permission.
int restrictToOwner(const Folder& folder, const QByteArray& name) {
    Fd file(::openat(folder.fd(), name.constData(),
                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EISDIR;
    return ::fchmod(file.fd, 0600) == 0 ? 0 : errno;
}

QString reason(int err) {
    switch (err) {
    case ENOENT:
        return QStringLiteral("такого файла или папки нет");
    case EACCES:
    case EPERM:
        return QStringLiteral("доступ запрещён");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("диск заполнен");
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case ELOOP:
        return QStringLiteral("это символическая ссылка");
    case ENOTDIR:
        return QStringLiteral("это не папка");
    case EISDIR:
        return QStringLiteral("это не обычный файл");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EEXIST:
        return QStringLiteral("файл уже есть");
    // strerror() answers in the local 8-bit encoding, hence the conversion.
    default:
        return QStringLiteral("ошибка %1 (%2)")
            .arg(err)
            .arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

} // namespace net::ownerfiles
