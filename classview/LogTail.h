#pragma once

#include "Cp1251.h"

#include <QString>
#include <cstdint>
#include <string>
#include <sys/types.h>

// What a follower of a log is told, line by line.
class LogLineSink {
public:
    virtual ~LogLineSink() = default;
    // The log is read from a new start: forget what earlier lines said. `fromNameLine`: the
    // reading starts at the latest name line (or at the log's first byte); else the latest name
    // line lies too far back, and what follows starts at some line in between.
    virtual void startOver(bool fromNameLine) = 0;
    // One whole line, without its line end. `cut`: the line was longer than a log line can be;
    // only its beginning is given.
    virtual void line(const Bytes& text, bool cut) = 0;
};

// Follows one results log as the program writes it, for a window that looks at it again and
// again: each look reads only the bytes added since the last one. A first look (and a look at a
// log that shrank or was replaced) reads from the latest name line, found from the end, so a
// long log's earlier attempts are never read. The log is opened for reading only, without a
// lock, and closed after each look, so the program's own exclusive open never waits for it and a
// thousand followed logs hold no open files. No link is followed: a computer's folder or a log
// that is a symbolic link is refused, as the program in a lab refuses them.
class LogTail {
public:
    // A line longer than this is no line the program writes; only its beginning is kept.
    static constexpr size_t kMaxLine = 4096;
    // How far back from the end the latest name line is looked for.
    static constexpr std::int64_t kSearchBack = 8 * 1024 * 1024;

    enum class Status {
        Missing,    // there is no log
        NotAFile,   // a folder, a named pipe, a device: never opened
        Link,       // the log or its folder is a symbolic link: never followed
        Unreadable, // the system refused to open or read it
        Read,       // looked at; `changed` says whether anything was added
    };
    struct Look {
        Status status = Status::Missing;
        bool changed = false; // lines were given, or the log started over
        bool startedOver = false;
        int systemError = 0;       // errno, for Unreadable
        bool folderIsLink = false; // for Link: the computer's folder is the link, not the log
    };

    class File;

    // `path` names the log inside its computer's folder.
    explicit LogTail(std::string path);

    // Looks at the log: gives the sink every whole line added since the last look. Cheap when
    // nothing changed: one stat of the file.
    Look look(LogLineSink& sink);

    // The log's size and the time of its last change as the last look saw them.
    std::int64_t size() const { return size_; }
    std::int64_t modifiedMs() const { return mtimeMs_; }
    // Bytes read since this follower was made, for the measurements.
    std::int64_t bytesRead() const { return bytesRead_; }

private:
    // Where a new start reads from: the latest name line, or when there is none in reach the
    // first line start in reach. `fromName` tells which.
    std::int64_t startOffset(const File& file, std::int64_t size, bool& fromName);
    void readFrom(const File& file, std::int64_t size, LogLineSink& sink);
    bool tailStillMatches(const File& file) const;
    // Forgets the log: it is gone, or no longer one this follower reads. True when a look had
    // read it, and the sink has been told to start over.
    bool forget(LogLineSink& sink);
    void rememberTail(const char* data, size_t n);

    std::string path_;
    std::string folder_; // the computer's folder
    std::string name_;   // the log's name in it
    bool known_ = false; // a look has read the log
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::int64_t size_ = -1;
    std::int64_t mtimeMs_ = 0;
    std::int64_t offset_ = 0; // bytes consumed
    Bytes partial_;           // an unfinished last line, up to kMaxLine bytes
    bool partialCut_ = false; // ... of which more was dropped
    // The last bytes consumed: a log that was replaced by one of the same or larger size is
    // told by its bytes there no longer matching.
    Bytes tail_;
    std::int64_t bytesRead_ = 0;
};
