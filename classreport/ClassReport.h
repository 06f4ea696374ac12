#pragma once

#include "ResultsLog.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <vector>

struct FileCheck;
class ItemAnalysis;

// Which attempts the analysis of the questions rests on. Only attempts that reached a grade
// count: one cut short tells nothing of the questions the pupil never reached.
enum class CountedAttempts {
    FirstOfEachPupil, // each pupil's first graded attempt, before the pupil had seen the test
    All,              // every graded attempt
};

// A question of the test as the report names it.
struct QuestionInfo {
    int style = 0;
    QString text; // its rows joined; empty without the question file
    // From the question file: the captions of the options (styles 1 and 2) or the key pairs as
    // "left — right" (style 3), in file order.
    QStringList options;
    // From the question file: the choices the program scores as right, as the item analysis
    // names a choice: the captions of the options marked "+" (style 1), the key pairs as
    // "left → right" (style 3).
    QStringList rightChoices;
};

// How a class did: one row per attempt, one per question.
class ClassReport {
public:
    // `questions` is the checked question file, or nullptr; without it the number of questions
    // is the highest question number of an attempt that reached the results.
    ClassReport(ClassLogs logs, const FileCheck* questions);

    // A question's figures over the attempts the analysis counts (CountedAttempts): the same
    // base for the table, the chart and the item analysis. A counted attempt that never reached
    // the question is in `counted` but not in `answered`, and scores 0 on it.
    struct QuestionRow {
        int number = 0;
        QuestionInfo info;
        int counted = 0;    // attempts in the count
        int answered = 0;   // of those, the attempts that answered it
        int right = 0;      // of those, with all 4 points
        double average = 0; // points per counted attempt
        // Right answers per counted attempt, in percent.
        double share() const { return counted > 0 ? 100.0 * right / counted : 0; }
    };

    const ClassLogs& logs() const { return logs_; }
    // The attempts the analysis counts, in the order of the logs and their lines.
    std::vector<const Attempt*> countedAttempts(CountedAttempts which) const;
    // The question with its text and style; an empty one for a number the report does not know.
    QuestionInfo questionInfo(int number) const;
    int questionCount() const { return questionCount_; }
    bool countFromFile() const { return countFromFile_; }
    // Hardest first: the lowest share of right answers, then the question number.
    std::vector<QuestionRow>
    questionRows(CountedAttempts which = CountedAttempts::FirstOfEachPupil) const;
    // Attempts with a grade line, by grade 2 to 5.
    std::array<int, 4> gradeCounts() const;

    // What the class journal needs of each pupil.
    struct PupilRow {
        QString name; // and class, as typed at sign-in
        int attempts = 0;
        std::optional<int> lastGrade; // in the order the logs were given and their lines
        std::optional<int> bestGrade;
    };
    // One row per pupil, in the order of the alphabet.
    std::vector<PupilRow> pupilRows() const;

    // The tables as a Russian-locale spreadsheet opens them: UTF-8 with a byte order mark,
    // ";" between fields, CR LF after each row.
    QByteArray attemptsCsv() const;
    // With the figures of `analysis` (of this report) beside each question; without, of each
    // pupil's first graded attempt.
    QByteArray questionsCsv(const ItemAnalysis& analysis) const;
    QByteArray questionsCsv() const;
    QByteArray pupilsCsv() const;

private:
    // Marks the checks whose header names a question the test cannot have, and says so among
    // the problems.
    void setAsideDamagedNumbers(const FileCheck* questions);

    ClassLogs logs_;
    int questionCount_ = 0;
    bool countFromFile_ = false;
    std::map<int, QuestionInfo> questions_;
};

// The pupil a name stands for: names typed with other blanks or other letter case are the
// same pupil.
QString pupilKey(const QString& name);

// A pupil's name as the tables show it: "(без имени)" for an attempt with no name line.
QString shownName(const QString& pupil);

// What the attempts `which` counts are, as a sentence under a table or a chart.
QString countedText(CountedAttempts which);

// A question's right answers over the counted attempts, as the chart and the page say it:
// "50 % (2 из 4)".
QString rightShareText(const ClassReport::QuestionRow& row);

// The name of a question style for the tables.
QString styleName(int style);
