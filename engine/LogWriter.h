#pragma once

#include "Cp1251.h"
#include "FileHandle.h"

#include <array>
#include <mutex>
#include <string>

// The writer of the results log: a Pascal text file opened for appending. It never creates
// the file, holds it exclusively while open, and collects lines (each ending in CR LF) in a
// 128-byte buffer that goes to the file each time it is full and on close.
//
// Every operation may be called from any thread: the program's own calls come from the
// window's thread, and an end of the program that cannot wait for it writes the buffer out
// from another (writeOutAndClose).
class LogWriter {
public:
    static constexpr size_t kBufferSize = 128;

    LogWriter() = default;
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Opens an existing file for appending; a missing file fails with "File not found",
    // a file another writer holds with "File access denied". A file whose last line has no
    // line end (a program killed while writing it) gets CR LF first, so that the next line
    // starts a line of its own; what the file holds is never changed. Opening again closes the
    // file first, except the file hold() took, which stays open.
    void open_log(const std::string& path);
    // For a computer of a lab, whose log the teacher's window follows: opens the existing file
    // now, held exclusively, before any line is due, so that a second copy of the program on
    // the same log is refused at its start. The open_log of the same path that comes later (the
    // sign-in) goes on with the file held, and from here on each entry is written out as soon
    // as it is complete (endOfEntry). Fails as open_log does; nothing is written.
    void hold(const std::string& path);
    // The same for the file `name` in the folder open as `folderFd`, never following a link
    // (FileHandle::openForAppendingIn); `path` is the path the sign-in opens it by, and where
    // each entry's write-out looks for it.
    void holdIn(int folderFd, const std::string& name, const std::string& path);
    // For a walk that runs a test through the routines and has no use for its log: the writer
    // counts as open and lets every line go, until close_log. Opening a file ends it.
    void discardLines();
    // Appends the line and CR LF; fails with code 105 when the log is not open.
    void log_line(const Bytes& line);
    // Writes out the buffer and closes; fails with code 103 when the log is not open.
    void close_log();
    // The lines of one entry (the name line, a checked question, a grade line) are all in. A
    // held log writes them out now, the same bytes only sooner, and has them reach the disk,
    // so that a reader on another computer sees each answer as it is given and a power cut
    // loses at most the entry under way; otherwise they wait in the buffer as usual. A held
    // log that is no longer the file at its path (removed, or another file put in its place)
    // fails with "File not found" once the entry is out: nobody would find what it holds.
    void endOfEntry();

    // Writes out the buffer and closes without reporting a failure, between two lines; a log
    // that is not open is left alone. For an end of the program that cannot wait for the
    // window's thread: nothing is written twice, and a later log_line fails with code 105.
    void writeOutAndClose() noexcept;

    bool isOpen() const;

private:
    void closeLocked();
    void put(const char* data, size_t size);
    void flush();
    // After the open: a file whose last line has no line end gets one first.
    void endLastLine();

    mutable std::mutex mutex_;
    FileHandle file_;
    std::array<char, kBufferSize> buffer_{};
    size_t used_ = 0;
    // The path hold() opened, while the file is open; empty otherwise.
    std::string held_;
    bool discarding_ = false; // open with no file: lines are let go (discardLines)
};
