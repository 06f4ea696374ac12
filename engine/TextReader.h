#pragma once

#include "Cp1251.h"
#include "FileHandle.h"

#include <string>
#include <string_view>
#include <vector>

// A line reader with the behaviour of a classic Pascal text file opened for reading:
// a line ends at LF, a CR right before the LF is dropped with it, a line may be of any
// length, and past the end of the file every read yields an empty line and no error.
class TextReader {
public:
    TextReader() = default;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens the file at its first line; an open reader is closed first. Only a regular file
    // opens: a folder, a named pipe, a device or a socket is refused with "File access denied".
    void open(const std::string& path);
    // Closes the file; closing a reader that is not open fails with code 103.
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // Replaces `line` with the next line, without its line end.
    void readLine(Bytes& line);
    // Reads lines up to and including the first line equal to `stop`, or to the end of the file,
    // and returns how many of them equal `counted`: the lines readLine would give, found in the
    // buffer without being copied. Neither text may hold a line break. The lines read here are
    // not counted in linesRead().
    int countLinesUntil(std::string_view counted, std::string_view stop);
    // True when no byte is left to read.
    bool eof();
    // Lines read since the file was opened, reads past the end included.
    size_t linesRead() const { return linesRead_; }

private:
    bool fill();
    bool readMore();
    // A line longer than the buffer takes its memory in one piece instead of growing step by
    // step: each step would copy it again into memory never touched before.
    void reserveLongLine(Bytes& line, size_t inBuffer);

    FileHandle file_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
    size_t linesRead_ = 0;
};

// The lines TextReader gives, read until its end, from a file that holds `text`, found in the
// text itself without a file: a line ends at a line feed, and a carriage return right before
// it is dropped; the last line, when no line feed ends it, is all that is left, as it stands.
// The text must outlive the lines.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    size_t size() const { return starts_.size() - 1; }
    std::string_view operator[](size_t i) const;

private:
    std::string_view text_;
    // Where each line starts, and one past the text's end after the last, as if a line feed
    // ended every line.
    std::vector<size_t> starts_;
};
