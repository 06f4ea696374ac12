#pragma once

#include "Cp1251.h"

#include <array>
#include <string>

// The writer of the results log: a Pascal text file opened for appending. It never creates
// the file, holds it exclusively while open, and collects lines (each ending in CR LF) in a
// 128-byte buffer that goes to the file each time it is full and on close.
class LogWriter {
public:
    static constexpr size_t kBufferSize = 128;

    LogWriter() = default;
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Opens an existing file for appending; a missing file fails with "File not found",
    // a file another writer holds with "File access denied".
    void open_log(const std::string& path);
    // Appends the line and CR LF; fails with code 105 when the log is not open.
    void log_line(const Bytes& line);
    // Writes out the buffer and closes; fails with code 103 when the log is not open.
    void close_log();

    bool isOpen() const { return fd_ >= 0; }

private:
    void put(const char* data, size_t size);
    void flush();

    int fd_ = -1;
    std::array<char, kBufferSize> buffer_{};
    size_t used_ = 0;
};
