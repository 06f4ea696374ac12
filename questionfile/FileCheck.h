#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// Names lines of a question file inside the text of a finding. This one names them by number, as
// the teacher sees the file; the editor names the question and field that each line holds.
class LineNames {
public:
    virtual ~LineNames() = default;
    // Lines `first` to `last`, as the subject of a phrase: "строка 16", "строки 7–11".
    virtual QString range(int first, int last) const;
    // Single lines, in file order: "строки 25 и 27", "строки 25, 27 и 29".
    virtual QString list(const std::vector<int>& lines) const;
    // The caption that an option's check box or radio button shows before any question of the
    // file has given it one: the control's own name, which the pupil sees.
    virtual QString initialCaption(const QString& caption) const;
};

// Words the text of a finding, naming the lines it speaks of through `names`.
using Wording = std::function<QString(const LineNames& names)>;

// One thing in a question file that makes the test behave other than its author meant, or, as a
// note, what the author may not expect of a test that works as written.
struct Finding {
    // A note changes nothing in the exit status: a file with notes only is clean.
    enum class Severity { Warning, Error, Note };

    int line = 0; // counts from 1; 0 for the file as a whole
    Severity severity = Severity::Error;
    QString text; // for the teacher, in Russian, other lines named by number
    // The same text worded with other names for the lines it speaks of; empty when it names no
    // line but its own.
    Wording wording = {};
};

// One line of the question file as a routine read it.
struct ReadLine {
    // Its number in the file, counting from 1; 0 when the routine read no such line. A number
    // past the file's last line is a read past its end, which yields an empty line.
    int line = 0;
    QByteArray bytes; // the line as read, in code page 1251, without its line end

    bool operator==(const ReadLine&) const = default;
};

// One option of a style-1 or style-2 question.
struct ReadOption {
    ReadLine mark;    // "+" makes the option correct; any other line, an empty one included, not
    ReadLine caption; // the caption of its check box or radio button

    bool operator==(const ReadOption&) const = default;
};

// A question as the program's routines read it from the file and as the pupil sees it.
struct ShownQuestion {
    int number = 0; // the number the window shows
    // 1 to 4: the style the routines use, from this question's style line or carried over from
    // the question before; 0 past a stall where the walk went on at the question's "#", whose
    // style is not known then.
    int style = 0;
    // The style the routines read this question's fields with: `style`, or for a question past
    // a stall whose style is not known, the one carried over from the question before.
    int readStyle = 0;
    int firstLine = 0; // the style line, or the "#" when the question has none
    QStringList rows;  // the question text as shown, up to eight rows

    ReadLine styleLine; // "STYLE 1".."STYLE 4"; line 0 when the question has none
    // Every line between "QWST:" and the "END." that closes the text, in file order, also those
    // past the eighth that the window drops. Empty when the question has no "QWST:".
    std::vector<ReadLine> text;
    // Styles 1 and 2: options 1 to 4 in file order, fewer when the list ends early. Options past
    // the fourth are read and dropped by the program, and are not here.
    std::vector<ReadOption> options;
    // Style 3: the four left items and the four right items in file order. A right list that
    // ends early has its "END." as the last right item, as the window shows it; items never read
    // have line 0.
    std::array<ReadLine, 4> left;
    std::array<ReadLine, 4> right;
    ReadLine answer; // style 4: the answer the pupil must type

    // The test stalls before this question, so the pupil never sees it; the walk went on at the
    // next style line or "#" to find the faults further on.
    bool pastStall = false;
};

// What the checker learnt from taking the test with the program's own routines.
struct FileCheck {
    std::vector<Finding> findings; // in line order
    // In the order the walk met them, those past a stall included.
    std::vector<ShownQuestion> questions;
    int questionCount = 0; // as the program counts: the basis of the time and the maximum
    int timeTotal = 0;     // seconds
    int maxPoints = 0;
    bool reachesEnd = false; // the forward button leads to the results screen
    int exitLine = 0;        // the "EXIT" that ends the walk; 0 when it never gets to one

    // A file behind a byte order mark or in UTF-16 is checked as it will be once converted; the
    // program, taking it as it is, stops on line 1. This is what it counts then.
    struct AsSaved {
        int questionCount = 0;
        int timeTotal = 0;
    };
    std::optional<AsSaved> asSaved;
    bool unread = false; // the file could not be read: there is nothing to sum up

    int count(Finding::Severity severity) const;
    // The questions the pupil reaches with the forward button.
    int reachedCount() const;
    // How the check ends, which the checker's exit code tells.
    enum class Status {
        Clean,    // notes at most
        Warnings, // warnings, no error
        Errors,
    };
    Status exitStatus() const;
    // Adds a finding unless the same text is already there for the same line.
    void add(int line, Finding::Severity severity, const QString& text);
    void add(int line, Finding::Severity severity, const Wording& wording);
    void sort();

private:
    QSet<QString> known_; // line and text of each finding added
};

// Takes each question a walk has read, when the questions are not to be kept in the check. The
// bytes of its lines are the walk's own and last only while the taker runs: what it keeps, it
// copies.
using QuestionTaker = std::function<void(ShownQuestion&&)>;

// Checks the bytes of a question file. With `take`, the questions go to it one by one, in the
// order the walk meets them, and the check keeps none.
// Passed with std::move, the bytes are let go before the walk, which reads them from its folder.
FileCheck checkQuestionBytes(QByteArray bytes, const QuestionTaker& take = {});

// Checks the question file at `path`; a file that cannot be read gives one error.
FileCheck checkQuestionFile(const QString& path);

// "ошибка", "предупреждение", "примечание".
QString severityName(Finding::Severity severity);

// "7–11", "25 и 27", "1, 3 и 5": the values in order, each once, runs of three or more as a range.
QString numberList(std::vector<int> values);

// The findings, one a line, as "name:line: ошибка: text" ("предупреждение", "примечание"), then
// the summary.
QString formatCheck(const FileCheck& check, const QString& name);
