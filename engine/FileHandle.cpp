#include "FileHandle.h"

#include "IoError.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without O_NONBLOCK the open of a named pipe would wait for its other end, and the window
// with it; the flag is taken off again once the file is known to be one the program reads or
// writes. O_NOCTTY: a log that links to a terminal never becomes the program's controlling
// terminal, whose hangup would end the program.
constexpr int kOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::atomic<unsigned long long> syncs{0};

// Opens for appending, with read access as well where the file grants it, so that the writer
// can look at what the file ends with; a file that may only be written is opened for writing
// alone.
int openAppending(int folderFd, const char* name, int flags) {
    const int fd = ::openat(folderFd, name, O_RDWR | O_APPEND | kOpenFlags | flags);
    if (fd >= 0 || errno != EACCES)
        return fd;
    return ::openat(folderFd, name, O_WRONLY | O_APPEND | kOpenFlags | flags);
}

[[noreturn]] void raiseOpenFailure(int err) {
    // ENXIO: a socket, which cannot be opened as a file, or a named pipe opened for writing
    // that nobody reads. Both are no text file: access is denied, as for a folder.
    throw IoError(err == ENXIO ? IoError::kAccessDenied : IoError::codeFromErrno(err));
}

} // namespace

FileHandle::~FileHandle() {
    release();
}

void FileHandle::openForReading(const std::string& path) {
    release();
    adopt(::open(path.c_str(), O_RDONLY | kOpenFlags), false);
}

void FileHandle::openForAppending(const std::string& path) {
    release();
    adopt(openAppending(AT_FDCWD, path.c_str(), 0), true);
}

void FileHandle::openForReadingIn(int folderFd, const std::string& name) {
    release();
    adopt(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags), false);
}

void FileHandle::openForAppendingIn(int folderFd, const std::string& name) {
    release();
    adopt(openAppending(folderFd, name.c_str(), O_NOFOLLOW), true);
}

void FileHandle::release() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void FileHandle::adopt(int fd, bool forWriting) {
    if (fd < 0)
        raiseOpenFailure(errno);
    const auto refuse = [fd](int code) {
        ::close(fd);
        throw IoError(code);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        refuse(IoError::codeFromErrno(errno));
    // Refused here, before the caller changes anything. A device is written as a file (the
    // tests' full disk is /dev/full), but never read: it may never end, or wait for input.
    const bool device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(forWriting && device))
        refuse(IoError::kAccessDenied);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        refuse(IoError::codeFromErrno(errno));
    // A file opened for writing is held exclusively: a lock held elsewhere fails with
    // EWOULDBLOCK, "File access denied". The lock belongs to this open file, so a second open
    // in the same program is refused as well.
    if (forWriting && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        refuse(IoError::codeFromErrno(errno));
    fd_ = fd;
}

void FileHandle::close() {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpen);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        IoError::raiseFromErrno();
}

size_t FileHandle::read(char* into, size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, size);
        if (got >= 0)
            return static_cast<size_t>(got);
        if (errno != EINTR)
            IoError::raiseFromErrno();
    }
}

void FileHandle::write(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError::raiseFromErrno();
        }
        done += static_cast<size_t>(n);
    }
}

void FileHandle::syncData() {
    while (::fdatasync(fd_) != 0) {
        if (errno == EINVAL || errno == EROFS)
            return;
        if (errno != EINTR)
            IoError::raiseFromErrno();
    }
    ++syncs;
}

unsigned long long FileHandle::dataSyncs() {
    return syncs.load();
}

bool FileHandle::isFileAt(const std::string& path) const {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd_, &open) == 0 && open.st_nlink > 0 && ::lstat(path.c_str(), &named) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

ptrdiff_t FileHandle::readAt(char* into, size_t size, off_t offset) const {
    for (;;) {
        const ssize_t got = ::pread(fd_, into, size, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

off_t FileHandle::position() const {
    return ::lseek(fd_, 0, SEEK_CUR);
}

off_t FileHandle::regularFileSize() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}
