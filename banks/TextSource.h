#pragma once

#include "Cp1251Conversion.h"
#include "Remark.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// One line of a text file, without its line end, with its number from 1. Kept small, as a large
// bank has a million of them: its length fits an int, as the files read are at most
// kMaxInputBytes long.
struct SourceLine {
    int number = 0;
    int size = 0;
    const QChar* data = nullptr;

    QStringView text() const { return {data, size}; }
};

// A text file taken apart into lines. Its encoding is told as the checker tells it: UTF-8 (with
// or without a byte order mark), UTF-16 behind its mark, else code page 1251, which Notepad
// writes as "ANSI" on a Russian Windows. Bytes that are no text (a NUL byte) or a file that
// mixes encodings make it unreadable: `failure` names the first line that shows it, and no
// line is given.
class TextSource {
public:
    explicit TextSource(const QByteArray& bytes);
    // A part of a file that starts after line `linesBefore` (just after a line end), in the
    // encoding `guess` tells of the whole file: its lines, and the line a failure names, are
    // numbered as in the whole file.
    TextSource(QByteArrayView bytes, const EncodingGuess& guess, int linesBefore);
    // Text already decoded, as the bytes of its UTF-8 would give it: nothing to tell or decode.
    static TextSource ofText(const QString& text);

    bool readable() const { return failure_.text.isEmpty(); }
    const Remark& failure() const { return failure_; }
    // Said once when the file was read in code page 1251; empty otherwise.
    const Remark& encodingNote() const { return note_; }
    const std::vector<SourceLine>& lines() const { return lines_; }

private:
    TextSource() = default;
    void decodeUtf8(QByteArrayView body);
    void decodeCp1251(QByteArrayView body);
    // Takes `body` apart into lines: `check` looks over a piece of it that starts after a given
    // line and names its first line that is no text, or gives an empty remark; `decode` makes a
    // piece's text. The first `textSize` bytes are text (an end mark may follow).
    template <typename Check, typename Decode>
    void takeApart(QByteArrayView body, qsizetype textSize, const Check& check,
                   const Decode& decode);
    // Takes text_ apart into lines_.
    void split();
    // Writes the lines of `text` to `lines`, numbered from `number` + 1, and tells how many:
    // at most one more than the line ends of the text.
    static size_t splitInto(QStringView text, SourceLine* lines, int number);

    QString text_;
    std::vector<SourceLine> lines_;
    int before_ = 0; // the lines of the file before these
    Remark failure_;
    Remark note_;
};
