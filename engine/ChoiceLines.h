#pragma once

#include "Cp1251.h"
#include "FileHandle.h"

#include <string>
#include <vector>

struct TestState;
class WindowModel;

// The side file of a lesson over the network: for each attempt of a computer, what the pupil
// ticked, chose, paired or typed on each question checked, which the results log does not keep.
// Each line form is written and read here, as the log's are in LogLines. A writer gives a line
// without its end (CR LF); the form of the file is in docs/choices.md.
namespace choices {

inline constexpr const char* kFileName = "choices.txt";

// The first line of the file: its form and version.
Bytes headerLine();

// What the pupil has given for one question.
struct Given {
    int question = 0;
    int style = 0;
    // Style 1: the captions of the ticked options, in the order of their boxes. Style 2: the
    // caption of the chosen option, none when none is chosen. Style 3: each pair made, its left
    // item then its right item, in the order they were made. Style 4: the text typed, one item.
    std::vector<Bytes> items;
    bool operator==(const Given&) const = default;
};

// What the pupil has given on the screen for the question shown, taken just before it is
// checked: style 1 the captions of the ticked options, style 2 the caption of the chosen option
// (none if none), style 3 each pair made as left and right item (state.picked_pairs[0 ..
// pair_count)), style 4 the typed text (the edit box's caption).
Given given(const TestState& t, const WindowModel& w);

// The line that opens an attempt: the byte offset in the results log where its name line
// starts (the report ties the side file's attempts to the log's by it) and the name. An attempt
// begun again on the results screen has no name line of its own: its line repeats the offset of
// the name line before it.
Bytes attemptLine(long long logOffset, const Bytes& name);
// The line of one question checked.
Bytes questionLine(const Given& g);

// Reading back, for the report.
struct Attempt {
    long long logOffset = 0;
    Bytes name;
    std::vector<Given> questions;
    bool operator==(const Attempt&) const = default;
};
// The attempts of a whole file, in file order. Tolerant: a damaged line, a line cut short (no
// CR LF after it) and a question line before any attempt line are skipped. A file that starts
// with the header of another version gives nothing.
std::vector<Attempt> read(const Bytes& fileBytes);

// The writer of the side file, for the teacher's computer. Every failure is raised as an
// IoError with the program's code, as the log's writer raises them.
class ChoiceFile {
public:
    // Opens the file for appending, creating it (mode 0644, with the header line) if it is
    // missing. Only a regular file is opened, and a symbolic link in its place is refused, never
    // followed. A last line that a failed write left without its end is ended with a bare LF,
    // which no whole line has, so that it is read as cut and the next line stays whole. The file
    // is held exclusively while open: a second writer is refused.
    void open(const std::string& path);
    // Writes the line and CR LF in one write, and has them reach the disk.
    void append(const Bytes& line);
    // Closes the file; fails with code 103 when it is not open.
    void close();
    bool isOpen() const { return file_.isOpen(); }

private:
    FileHandle file_;
};

} // namespace choices
