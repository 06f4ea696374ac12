#include "TextReader.h"

#include "IoError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Large enough that a pass over a big question file makes few reads.
constexpr size_t kBufferSize = 256 * 1024;

// A text to find as a whole line, searched for by the one of its bytes that is rarest in a
// sample of the file.
struct LineText {
    std::string_view text;
    size_t key = 0;

    LineText(std::string_view text, const char* sample, size_t sampleSize)
        : text(text) {
        size_t fewest = SIZE_MAX;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto n = static_cast<size_t>(std::count(sample, sample + sampleSize, text[i]));
            if (n < fewest) {
                fewest = n;
                key = i;
            }
        }
    }

    // The start of the first line in [from, to) equal to the text. `from` starts a line; `to`
    // follows a line end, or is the end of the file when `lastLineOpen`, so that the last line
    // there has no line end.
    const char* findIn(const char* from, const char* to, bool lastLineOpen) const {
        if (static_cast<size_t>(to - from) < text.size())
            return nullptr;
        const char* at = from + key;
        while (at < to) {
            const auto* hit =
                static_cast<const char*>(std::memchr(at, text[key], static_cast<size_t>(to - at)));
            if (hit == nullptr)
                return nullptr;
            at = hit + 1;
            const char* start = hit - key;
            const char* end = start + text.size();
            if (end > to)
                return nullptr;
            if ((start != from && start[-1] != '\n') ||
                std::memcmp(start, text.data(), text.size()) != 0)
                continue;
            if (end == to) {
                if (lastLineOpen)
                    return start;
                continue;
            }
            // The line ends right here: LF, or CR LF.
            if (*end == '\n' || (*end == '\r' && end + 1 < to && end[1] == '\n'))
                return start;
        }
        return nullptr;
    }
};

// The start of the line after the one that starts at `line`, `size` bytes long, in a part of
// the buffer that ends at `to`.
const char* lineAfter(const char* line, size_t size, const char* to) {
    const char* next = line + size;
    if (next == to)
        return to;
    return static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(to - next))) + 1;
}

// The last LF in [from, to), or null.
const char* lastLineEnd(const char* from, const char* to) {
    for (const char* at = to; at != from;)
        if (*--at == '\n')
            return at;
    return nullptr;
}

} // namespace

void TextReader::open(const std::string& path) {
    file_.openForReading(path);
    buffer_.resize(kBufferSize);
    pos_ = end_ = 0;
    atEnd_ = false;
    linesRead_ = 0;
}

void TextReader::close() {
    file_.close();
}

bool TextReader::fill() {
    if (atEnd_)
        return false;
    const size_t got = file_.read(buffer_.data(), buffer_.size());
    pos_ = 0;
    end_ = got;
    if (got == 0)
        atEnd_ = true;
    return got > 0;
}

// Moves the unread bytes to the front of the buffer and reads more behind them; false at the
// end of the file. The buffer must have room.
bool TextReader::readMore() {
    if (atEnd_)
        return false;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    const size_t got = file_.read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += got;
    return true;
}

int TextReader::countLinesUntil(std::string_view counted, std::string_view stop) {
    if (!file_.isOpen())
        throw IoError(IoError::kNotOpen);
    int count = 0;
    if (pos_ == end_ && !fill())
        return count;
    // The rarest byte of each text in the first part of the file is the one searched for.
    const LineText countedLine(counted, buffer_.data() + pos_, end_ - pos_);
    const LineText stopLine(stop, buffer_.data() + pos_, end_ - pos_);
    for (;;) {
        if (pos_ == end_ && !fill())
            return count;
        // Look at whole lines only: up to the last line end in the buffer, or at the end of the
        // file up to its last byte.
        const char* from = buffer_.data() + pos_;
        const char* lastLf = lastLineEnd(from, buffer_.data() + end_);
        if (lastLf == nullptr && !atEnd_) {
            if (end_ - pos_ < buffer_.size()) {
                readMore();
                continue;
            }
            // A line longer than the buffer is neither text: pass over it.
            const char* lf = nullptr;
            while (lf == nullptr) {
                pos_ = end_;
                if (!fill())
                    return count;
                lf = static_cast<const char*>(std::memchr(buffer_.data(), '\n', end_));
            }
            pos_ = static_cast<size_t>(lf - buffer_.data()) + 1;
            continue;
        }
        const bool lastLineOpen = lastLf == nullptr;
        const char* to = lastLineOpen ? buffer_.data() + end_ : lastLf + 1;
        const char* stopAt = stopLine.findIn(from, to, lastLineOpen);
        const char* limit = stopAt != nullptr ? stopAt : to;
        const bool countOpen = lastLineOpen && stopAt == nullptr;
        for (const char* at = countedLine.findIn(from, limit, countOpen); at != nullptr;
             at = countedLine.findIn(lineAfter(at, counted.size(), limit), limit, countOpen)) {
            ++count;
        }
        if (stopAt == nullptr) {
            pos_ = static_cast<size_t>(to - buffer_.data());
            continue;
        }
        // Go on after the stop line and its line end.
        pos_ = static_cast<size_t>(lineAfter(stopAt, stop.size(), to) - buffer_.data());
        return count;
    }
}

bool TextReader::eof() {
    if (!file_.isOpen())
        throw IoError(IoError::kNotOpen);
    return pos_ == end_ && !fill();
}

void TextReader::reserveLongLine(Bytes& line, size_t inBuffer) {
    // Where the line ends, found by reads ahead of the buffer that leave the file's position
    // alone; a file that cannot be read that way simply lets the line grow.
    const off_t offset = file_.position();
    if (offset < 0)
        return;
    // Most lines that run past the buffer end a few bytes further on: the look ahead starts
    // small and grows up to the buffer's size only for a line that goes on and on.
    std::vector<char> ahead(4096);
    size_t more = 0;
    for (;;) {
        const auto got =
            file_.readAt(ahead.data(), ahead.size(), offset + static_cast<off_t>(more));
        if (got <= 0)
            break;
        const void* lf = std::memchr(ahead.data(), '\n', static_cast<size_t>(got));
        if (lf != nullptr) {
            more += static_cast<size_t>(static_cast<const char*>(lf) - ahead.data());
            break;
        }
        more += static_cast<size_t>(got);
        ahead.resize(std::min(2 * ahead.size(), kBufferSize));
    }
    line.reserve(inBuffer + more);
}

void TextReader::readLine(Bytes& line) {
    if (!file_.isOpen())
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
            if (line.empty())
                reserveLongLine(line, static_cast<size_t>(stop - start));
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

TextLines::TextLines(std::string_view text)
    : text_(text) {
    starts_.resize(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 2);
    // A plain pass over the bytes: the lines are short, and a search call for each costs more.
    size_t* next = starts_.data();
    *next++ = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n')
            *next++ = at + 1;
    starts_.resize(static_cast<size_t>(next - starts_.data()));
    // An open last line ends at the text's end, as if a line feed stood after it.
    if (starts_.back() < text.size())
        starts_.push_back(text.size() + 1);
}

std::string_view TextLines::operator[](size_t i) const {
    const size_t start = starts_[i];
    const size_t lineFeed = starts_[i + 1] - 1;
    size_t end = lineFeed;
    // Only a line that a line feed ends drops its carriage return.
    if (lineFeed < text_.size() && end > start && text_[end - 1] == '\r')
        --end;
    return text_.substr(start, end - start);
}
