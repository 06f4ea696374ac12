#include "LogWriter.h"

#include "IoError.h"

#include <algorithm>
#include <cstring>

void LogWriter::open_log(const std::string& path) {
    const std::lock_guard lock(mutex_);
    discarding_ = false;
    if (file_.isOpen() && !held_.empty() && held_ == path) {
        endLastLine();
        return;
    }
    // Opening again closes first, so that nothing already written is lost.
    if (file_.isOpen())
        closeLocked();
    used_ = 0;
    file_.openForAppending(path);
    endLastLine();
}

void LogWriter::hold(const std::string& path) {
    const std::lock_guard lock(mutex_);
    discarding_ = false;
    if (file_.isOpen())
        closeLocked();
    used_ = 0;
    file_.openForAppending(path);
    held_ = path;
}

void LogWriter::holdIn(int folderFd, const std::string& name, const std::string& path) {
    const std::lock_guard lock(mutex_);
    discarding_ = false;
    if (file_.isOpen())
        closeLocked();
    used_ = 0;
    file_.openForAppendingIn(folderFd, name);
    held_ = path;
}

void LogWriter::discardLines() {
    const std::lock_guard lock(mutex_);
    if (file_.isOpen())
        closeLocked();
    used_ = 0;
    discarding_ = true;
}

void LogWriter::endLastLine() {
    // Only a regular file has a last byte to look at; a file that may only be written keeps
    // its end as it is.
    const off_t size = file_.regularFileSize();
    char last = '\n';
    if (size > 0 && file_.readAt(&last, 1, size - 1) == 1 && last != '\n')
        put("\r\n", 2);
}

void LogWriter::log_line(const Bytes& line) {
    const std::lock_guard lock(mutex_);
    if (discarding_)
        return;
    if (!file_.isOpen())
        throw IoError(IoError::kNotOpenForOutput);
    put(line.data(), line.size());
    put("\r\n", 2);
}

void LogWriter::close_log() {
    const std::lock_guard lock(mutex_);
    if (discarding_) {
        discarding_ = false;
        return;
    }
    closeLocked();
}

void LogWriter::endOfEntry() {
    const std::lock_guard lock(mutex_);
    if (!file_.isOpen() || held_.empty() || used_ == 0)
        return;
    flush();
    file_.syncData();
    if (!file_.isFileAt(held_))
        throw IoError(2);
}

void LogWriter::writeOutAndClose() noexcept {
    const std::lock_guard lock(mutex_);
    discarding_ = false;
    if (!file_.isOpen())
        return;
    try {
        closeLocked();
    } catch (const IoError&) {
        // Nobody is left to tell; what could be written is in the file.
    }
}

bool LogWriter::isOpen() const {
    const std::lock_guard lock(mutex_);
    return discarding_ || file_.isOpen();
}

void LogWriter::closeLocked() {
    if (!file_.isOpen())
        throw IoError(IoError::kNotOpen);
    held_.clear();
    try {
        flush();
    } catch (...) {
        try {
            file_.close();
        } catch (const IoError&) {
            // The failure of the write is the one reported.
        }
        throw;
    }
    file_.close();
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
    const size_t total = used_;
    // The buffer counts as written out whether or not the write succeeds, so that a failure
    // is reported once and the writer goes on with an empty buffer.
    used_ = 0;
    file_.write(buffer_.data(), total);
}
