#pragma once

#include "EditorDocument.h"
#include "FileCheck.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

// One finding of the check, at its place in the test being edited.
struct EditorFinding {
    Place place;
    Finding::Severity severity = Finding::Severity::Error;
    QString text; // for the teacher, in Russian
};

// The test as the question-file checker sees it, with each finding at its question and field.
struct TestCheck {
    std::vector<EditorFinding> findings; // in the order of the questions
    std::array<int, 4> byStyle{};        // questions of each style
    int questionCount = 0;
    int timeTotal = 0; // seconds
    int maxPoints = 0;
    int errors = 0;
    int warnings = 0;

    // "Вопросов: 4 (1 — 1, 2 — 1, 3 — 1, 4 — 1) · время 80 с · максимум 16 баллов · ошибок 0"
    QString summary() const;
    // Adds what the form knows and the file does not: characters that code page 1251 cannot
    // hold, which the file has as "?".
    void addFormFindings(const std::vector<EditedQuestion>& entries);
    // Where a place is named in the list of findings: "Вопрос 2, вариант 3".
    static QString placeName(const Place& place);
    // "ошибка", "предупреждение", "примечание".
    static QString severityName(Finding::Severity severity);
};

// The line of the written question file where each field of each question stands.
class LineMap {
public:
    explicit LineMap(const TestModel& test);
    // The place that line `line` of the written file holds.
    Place placeOf(int line) const;
    // The "EXIT" line: the first past the questions.
    int endLine() const { return starts_.back(); }

private:
    std::vector<int> starts_; // first line of each question, then the "EXIT" line
    std::vector<int> textRows_;
    std::vector<Style> styles_;
};

// Checks the test being edited with the same code as the question-file checker, on the file the
// editor would write, and adds what the form knows beside it: characters that code page 1251
// cannot hold. A question left wholly empty, as a new one is, gives one finding.
TestCheck checkTest(const std::vector<EditedQuestion>& entries);

// The check of a question file as the program's routines read it, each finding at the question
// and field of its line, its text naming the questions and fields of the lines it speaks of.
TestCheck checkOfWalk(const FileCheck& check);
