#include "TextReader.h"

#include "IoError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#define read _read
#define close_fd _close
#else
#include <unistd.h>
#define close_fd ::close
#endif

namespace {
constexpr size_t kBufferSize = 64 * 1024;
}

TextReader::~TextReader() {
    if (fd_ >= 0)
        close_fd(fd_);
}

void TextReader::open(const std::string& path) {
    if (fd_ >= 0) {
        close_fd(fd_);
        fd_ = -1;
    }
#ifdef _WIN32
    const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0)
        IoError::raiseFromErrno();
    fd_ = fd;
    buffer_.resize(kBufferSize);
    pos_ = end_ = 0;
    atEnd_ = false;
    linesRead_ = 0;
}

void TextReader::close() {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpen);
    const int fd = fd_;
    fd_ = -1;
    if (close_fd(fd) != 0)
        IoError::raiseFromErrno();
}

bool TextReader::fill() {
    if (atEnd_)
        return false;
    for (;;) {
        const auto got = ::read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            IoError::raiseFromErrno();
        }
        pos_ = 0;
        end_ = static_cast<size_t>(got);
        if (got == 0)
            atEnd_ = true;
        return got > 0;
    }
}

bool TextReader::eof() {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpen);
    return pos_ == end_ && !fill();
}

void TextReader::readLine(Bytes& line) {
    if (fd_ < 0)
        throw IoError(IoError::kNotOpen);
    ++linesRead_;
    line.clear();
    bool ended = false;
    while (!ended) {
        if (pos_ == end_ && !fill())
            break;
        const char* start = buffer_.data() + pos_;
        const char* stop = buffer_.data() + end_;
        const char* lf = static_cast<const char*>(std::memchr(start, '\n', stop - start));
        if (lf == nullptr) {
            line.append(start, stop);
            pos_ = end_;
            continue;
        }
        line.append(start, lf);
        pos_ = static_cast<size_t>(lf - buffer_.data()) + 1;
        ended = true;
    }
    if (ended && !line.empty() && line.back() == '\r')
        line.pop_back();
}
