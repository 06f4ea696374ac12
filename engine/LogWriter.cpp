#include "LogWriter.h"

#include "IoError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <share.h>
#define write _write
#define close_fd _close
#else
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#define close_fd ::close
#endif

LogWriter::~LogWriter() {
    if (fd_ >= 0)
        close_fd(fd_);
}

void LogWriter::open_log(const std::string& path) {
    // Opening again closes first, so that nothing already written is lost.
    if (fd_ >= 0)
        close_log();
    used_ = 0;
#ifdef _WIN32
    int fd = -1;
    // Deny other writers for as long as the log is open.
    if (::_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_APPEND | _O_BINARY, _SH_DENYWR, 0) != 0)
        IoError::raiseFromErrno();
#else
    // Without O_NONBLOCK the open of a named pipe would wait for a reader, and the window
    // with it; with it, a pipe nobody reads fails with ENXIO.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        throw IoError(err == ENXIO ? IoError::kAccessDenied : IoError::codeFromErrno(err));
    }
    const auto refuse = [fd](int code) {
        ::close(fd);
        throw IoError(code);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        refuse(IoError::codeFromErrno(errno));
    // A pipe or a socket is no log file; a device (such as /dev/full) is written as a file.
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        refuse(IoError::kAccessDenied);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(IoError::codeFromErrno(errno));
    // Another copy of the program holding the same log must not write into it as well: a lock
    // held elsewhere fails with EWOULDBLOCK, "File access denied".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        refuse(IoError::codeFromErrno(errno));
#endif
    fd_ = fd;
}

void LogWriter::log_line(const Bytes& line) {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpenForOutput);
    put(line.data(), line.size());
    put("\r\n", 2);
}

void LogWriter::close_log() {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpen);
    const int fd = fd_;
    try {
        flush();
    } catch (...) {
        fd_ = -1;
        close_fd(fd);
        throw;
    }
    fd_ = -1;
    if (close_fd(fd) != 0)
        IoError::raiseFromErrno();
}

void LogWriter::put(const char* data, size_t size) {
    while (size > 0) {
        const size_t n = std::min(size, kBufferSize - used_);
        std::memcpy(buffer_.data() + used_, data, n);
        used_ += n;
        data += n;
        size -= n;
        if (used_ == kBufferSize)
            flush();
    }
}

void LogWriter::flush() {
    size_t done = 0;
    const size_t total = used_;
    // The buffer counts as written out whether or not the write succeeds, so that a failure
    // is reported once and the writer goes on with an empty buffer.
    used_ = 0;
    while (done < total) {
        const auto n = ::write(fd_, buffer_.data() + done, static_cast<unsigned>(total - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            IoError::raiseFromErrno();
        }
        done += static_cast<size_t>(n);
    }
}
