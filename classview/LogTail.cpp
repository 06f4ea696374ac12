#include "LogTail.h"

#include "LogLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr size_t kFirstBlock = 4 * 1024;
constexpr size_t kTailKept = 32;

std::int64_t modifiedTime(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace

// The log open for reading, reached without following a link: its folder is opened first, as
// a folder and not through a link, and the log in it is no link either. A named pipe is opened
// without waiting for a writer, and then refused, as every file that is not a regular one.
class LogTail::File {
public:
    File(const std::string& folder, const std::string& name) {
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) {
            error_ = errno;
            return;
        }
        fd_ =
            ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        error_ = fd_ < 0 ? errno : 0;
        ::close(dir);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            error_ = ENXIO;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~File() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // 0 when open, else the system's error (ELOOP or ENOTDIR: a link; ENXIO: no regular file).
    int error() const { return error_; }

    ptrdiff_t readAt(char* into, size_t size, off_t offset) const {
        for (;;) {
            const ssize_t got = ::pread(fd_, into, size, offset);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

private:
    int fd_ = -1;
    int error_ = 0;
};

LogTail::LogTail(std::string path)
    : path_(std::move(path)) {
    const size_t slash = path_.rfind('/');
    folder_ = slash == std::string::npos ? std::string(".") : path_.substr(0, slash);
    name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

bool LogTail::forget(LogLineSink& sink) {
    if (!known_)
        return false;
    // What the log said is gone with it.
    known_ = false;
    size_ = -1;
    sink.startOver(true);
    return true;
}

LogTail::Look LogTail::look(LogLineSink& sink) {
    Look result;
    struct stat st {};
    // Neither the folder nor the log is followed where it is a link.
    if (::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        result.status = Status::Link;
        result.folderIsLink = true;
        result.changed = forget(sink);
        return result;
    }
    if (::lstat(path_.c_str(), &st) != 0) {
        result.status = errno == ENOENT || errno == ENOTDIR ? Status::Missing : Status::Unreadable;
        result.systemError = errno;
        result.changed = forget(sink);
        return result;
    }
    if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode)) {
        result.status = S_ISLNK(st.st_mode) ? Status::Link : Status::NotAFile;
        result.changed = forget(sink);
        return result;
    }
    const std::int64_t size = st.st_size;
    const std::int64_t mtime = modifiedTime(st);
    const bool sameFile = known_ && st.st_dev == device_ && st.st_ino == inode_;
    if (sameFile && size == size_ && mtime == mtimeMs_) {
        result.status = Status::Read;
        return result;
    }

    const File file(folder_, name_);
    if (const int err = file.error(); err != 0) {
        // Made a link or something else since the stat above.
        result.status = err == ELOOP || err == ENOTDIR ? Status::Link
                        : err == ENXIO                 ? Status::NotAFile
                                                       : Status::Unreadable;
        result.systemError = err;
        // A log that cannot be opened for now keeps what it said.
        if (result.status != Status::Unreadable)
            result.changed = forget(sink);
        return result;
    }
    result.status = Status::Read;
    // Read from a new start when the log is another file, shrank (the teacher cleared it) or no
    // longer holds what was read last (replaced by a file as long or longer).
    const bool startOver = !sameFile || size < offset_ || !tailStillMatches(file);
    if (startOver) {
        partial_.clear();
        partialCut_ = false;
        tail_.clear();
        bool fromName = true;
        offset_ = startOffset(file, size, fromName);
        sink.startOver(fromName);
        result.startedOver = true;
        result.changed = true;
    }
    known_ = true;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    mtimeMs_ = mtime;
    size_ = size;
    if (offset_ < size) {
        readFrom(file, size, sink);
        result.changed = true;
    }
    return result;
}

bool LogTail::tailStillMatches(const File& file) const {
    if (tail_.empty())
        return true;
    const std::int64_t at = offset_ - static_cast<std::int64_t>(tail_.size());
    Bytes now(tail_.size(), '\0');
    const ptrdiff_t got = file.readAt(now.data(), now.size(), static_cast<off_t>(at));
    return got == static_cast<ptrdiff_t>(now.size()) && now == tail_;
}

void LogTail::rememberTail(const char* data, size_t n) {
    if (n >= kTailKept) {
        tail_.assign(data + n - kTailKept, kTailKept);
        return;
    }
    tail_.append(data, n);
    if (tail_.size() > kTailKept)
        tail_.erase(0, tail_.size() - kTailKept);
}

std::int64_t LogTail::startOffset(const File& file, std::int64_t size, bool& fromName) {
    const Bytes name = loglines::nameLine(Bytes());
    const std::int64_t floor = std::max<std::int64_t>(0, size - kSearchBack);
    // Blocks from the end. Each is read with the byte before it, to tell a line start, and
    // with a name's length after it, so that a name line across two blocks is found.
    std::vector<char> block(kBlock + name.size() + 1);
    std::int64_t firstLineStart = -1; // the lowest line start seen, for a log with no name line
    // The latest name line is mostly a few lines from the end: the first blocks are small, and
    // each is twice the one before, up to kBlock.
    size_t step = kFirstBlock;
    for (std::int64_t end = size; end > floor; step = std::min(kBlock, step * 2)) {
        const std::int64_t begin = std::max(floor, end - static_cast<std::int64_t>(step));
        const std::int64_t from = begin > 0 ? begin - 1 : 0;
        const std::int64_t to = std::min(size, end + static_cast<std::int64_t>(name.size()));
        const ptrdiff_t got =
            file.readAt(block.data(), static_cast<size_t>(to - from), static_cast<off_t>(from));
        if (got <= 0)
            break;
        bytesRead_ += got;
        const std::string_view text(block.data(), static_cast<size_t>(got));
        const size_t first = static_cast<size_t>(begin - from); // index of `begin`
        const size_t last = std::min(text.size(), static_cast<size_t>(end - from));
        // The latest name line in this block that starts a line.
        for (size_t below = last; below > first;) {
            const size_t found = text.rfind(name, below - 1);
            if (found == std::string_view::npos || found < first)
                break;
            if (found == 0 || text[found - 1] == '\n') {
                fromName = true;
                return from + static_cast<std::int64_t>(found);
            }
            below = found;
        }
        if (const size_t lf = text.substr(0, last).find('\n', first > 0 ? first - 1 : 0);
            lf != std::string_view::npos)
            firstLineStart = from + static_cast<std::int64_t>(lf) + 1;
        end = begin;
    }
    if (floor == 0) {
        fromName = true; // no name line at all: the whole log is read
        return 0;
    }
    fromName = false;
    if (firstLineStart < 0) {
        // No line end in reach: the line under way is far longer than a log line; it is
        // skipped to its end.
        partialCut_ = true;
        return size;
    }
    return firstLineStart;
}

void LogTail::readFrom(const File& file, std::int64_t size, LogLineSink& sink) {
    std::vector<char> block(kBlock);
    while (offset_ < size) {
        const size_t want = static_cast<size_t>(std::min<std::int64_t>(size - offset_, kBlock));
        const ptrdiff_t got = file.readAt(block.data(), want, static_cast<off_t>(offset_));
        if (got <= 0)
            break;
        bytesRead_ += got;
        const char* at = block.data();
        const char* const stop = at + got;
        while (at < stop) {
            const char* lf = static_cast<const char*>(std::memchr(at, '\n', stop - at));
            const char* piece = lf != nullptr ? lf : stop;
            const size_t room = kMaxLine - std::min(kMaxLine, partial_.size());
            const size_t n = static_cast<size_t>(piece - at);
            partial_.append(at, std::min(room, n));
            if (n > room)
                partialCut_ = true;
            if (lf == nullptr)
                break;
            if (!partial_.empty() && partial_.back() == '\r')
                partial_.pop_back();
            sink.line(partial_, partialCut_);
            partial_.clear();
            partialCut_ = false;
            at = lf + 1;
        }
        rememberTail(block.data(), static_cast<size_t>(got));
        offset_ += got;
    }
    if (offset_ < size)
        size_ = -1; // cut short: the next look reads on
}
