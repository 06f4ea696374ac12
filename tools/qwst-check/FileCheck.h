#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// One thing in a question file that makes the test behave other than its author meant.
struct Finding {
    enum class Severity { Warning, Error };

    int line = 0; // counts from 1; 0 for the file as a whole
    Severity severity = Severity::Error;
    QString text; // for the teacher, in Russian
};

// A question as the pupil sees it.
struct ShownQuestion {
    int number = 0; // the number the window shows
    int style = 0;  // 1 to 4
    int firstLine = 0;
    QStringList rows; // the question text as shown, up to eight rows
};

// What the checker learnt from taking the test with the program's own routines.
struct FileCheck {
    std::vector<Finding> findings; // in line order
    std::vector<ShownQuestion> questions;
    int questionCount = 0; // as the program counts: the basis of the time and the maximum
    int timeTotal = 0;     // seconds
    int maxPoints = 0;
    bool reachesEnd = false; // the forward button leads to the results screen

    // A file behind a byte order mark or in UTF-16 is checked as it will be once converted; the
    // program, taking it as it is, stops on line 1. This is what it counts then.
    struct AsSaved {
        int questionCount = 0;
        int timeTotal = 0;
    };
    std::optional<AsSaved> asSaved;
    bool unread = false; // the file could not be read: there is nothing to sum up

    int count(Finding::Severity severity) const;
    // 0 clean, 1 warnings only, 2 errors.
    int exitStatus() const;
    void add(int line, Finding::Severity severity, const QString& text);
    void sort();
};

// Checks the bytes of a question file.
FileCheck checkQuestionBytes(const QByteArray& bytes);

// Checks the question file at `path`; a file that cannot be read gives one error.
FileCheck checkQuestionFile(const QString& path);

// The findings, one a line, as "name:line: ошибка: text", then the summary.
QString formatCheck(const FileCheck& check, const QString& name);
