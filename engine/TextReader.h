#pragma once

#include "Cp1251.h"

#include <string>
#include <vector>

// A line reader with the behaviour of a classic Pascal text file opened for reading:
// a line ends at LF, a CR right before the LF is dropped with it, a line may be of any
// length, and past the end of the file every read yields an empty line and no error.
class TextReader {
public:
    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens the file at its first line; an open reader is closed first.
    void open(const std::string& path);
    // Closes the file; closing a reader that is not open fails with code 103.
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Replaces `line` with the next line, without its line end.
    void readLine(Bytes& line);
    // True when no byte is left to read.
    bool eof();
    // Lines read since the file was opened, reads past the end included.
    size_t linesRead() const { return linesRead_; }

private:
    bool fill();

    int fd_ = -1;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
    size_t linesRead_ = 0;
};
