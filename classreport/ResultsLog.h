#pragma once

#include "ChoiceLines.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <vector>

// The check of one question as the results log records it.
struct QuestionCheck {
    int number = 0;
    int style = 0;
    int points = 0;
    int line = 0;         // of its header
    bool complete = true; // all its verdict lines are there; a broken check scores nothing
    // Its header names a question the test cannot have (a damaged line): its points count in
    // the attempt's sum, as the program counted them, but under no question.
    bool numberDamaged = false;
    // What the log records of the answer beyond its points. Styles 1 and 3: the options or key
    // pairs judged right, bit n - 1 for option n (the log keeps the verdicts, not the ticks).
    // Style 4: the text typed, as logged.
    unsigned judgedRight = 0;
    QString typed;
};

// One pass through the test by one pupil.
struct Attempt {
    enum class End {
        Button,    // the forward button after the last question
        Countdown, // the time ran out: the question on screen is checked after the grade line
        CutShort,  // no grade line: the program was ended before the results
    };

    QString pupil;        // as typed at sign-in; empty when the log holds no name line for it
    QString source;       // the log it comes from
    int line = 0;         // where it starts in that log
    bool restart = false; // started again on the results screen: no name line of its own
    int nameLine = 0;     // the name line it follows; 0 when none is before it
    int sinceName = 0;    // the attempts between that name line and this one
    End end = End::CutShort;
    std::optional<int> grade;
    bool gradedTwice = false; // the countdown ran out after the forward button had ended it

    std::vector<QuestionCheck> beforeGrade; // the checks the grade counts
    std::optional<QuestionCheck> atTimeOut; // the question on screen when the time ran out

    // What the pupil ticked, chose, paired or typed on each question, from the side file a lesson
    // over the network keeps beside the log; none for an attempt the side file does not hold.
    std::optional<std::vector<choices::Given>> chosen;
    // The choices on question `number` in `style`: the first check of it that the side file
    // holds (a question checked again when the time ran out after the results counts nowhere);
    // nullptr when there is none.
    const choices::Given* chosenFor(int number, int style) const;

    // Points as the program summed them for the grade.
    int points() const;
    // Points of each question, by its number; the later check of a number wins, a broken
    // check counts as no answer, and a check with a damaged number counts nowhere.
    std::map<int, int> pointsByQuestion() const;
    // The checks pointsByQuestion counts, by number from 1 to `count` (element 0 is unused); a
    // null where the attempt has no such check.
    std::vector<const QuestionCheck*> checksByQuestion(int count) const;
};

// A line of a log that belongs nowhere.
struct LogProblem {
    QString source;
    int line = 0; // 0 for the log as a whole
    QString text; // what is wrong, in Russian
};

struct ClassLogs {
    std::vector<Attempt> attempts;
    std::vector<LogProblem> problems;
    std::map<QByteArray, QString> logsRead; // the content of each log with attempts: its name
};

// Reads one results log (code page 1251) and adds its attempts and problems; `source` is the
// name its rows carry. A log whose lines were read before (the same file given twice, or a
// copy of it) adds only a problem that says so. Returns false when the file cannot be read.
bool readResultsLog(const QString& path, const QString& source, ClassLogs& into);

// Gives the attempts already read from the log `source` what its side file of choices at
// `choicesPath` holds of them (the form is in docs/choices.md). The side file's attempt is tied
// to the log's by where its name line starts in the log at `logPath` and by the name; an attempt
// begun again on the results screen by the same offset once more, in turn. A side attempt that
// ties to nothing is passed over. Returns false when either file cannot be read.
bool readChoiceFile(const QString& logPath, const QString& choicesPath, const QString& source,
                    ClassLogs& into);
