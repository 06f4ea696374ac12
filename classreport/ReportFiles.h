#pragma once

#include <QString>
#include <QStringList>

class ClassReport;

// What the report puts in its folder besides the tables of every attempt.
struct ReportOptions {
    // Off: the analysis of the questions counts each pupil's first graded attempt only; on: every
    // graded attempt.
    bool allAttempts = false;
};

// What writeReportFiles did.
struct ReportWritten {
    bool ok = false;
    // Why the report stopped, in the teacher's words: "<file>: не удалось записать: <why>" or
    // "<folder>: не удалось создать папку". Empty when ok.
    QString failure;
    QStringList files;        // the names written, in the order the teacher is told them
    bool hasProblems = false; // problems.txt was written: some log lines belong nowhere
};

// The problems the report found in the logs, one a line ("log:line: what"), as problems.txt
// holds them; empty when there are none.
QString problemsText(const ClassReport& report);

// Writes every file of the report into `outDir`, making the folder if need be: the tables
// (attempts, questions, answers, summary, pupils), the chart, the page report.html, and
// problems.txt when the logs have problems (an old problems.txt is removed when they
// have none). Each file is written whole or not at all; a folder or a device under a file's name
// is not replaced, and the first file that cannot be written ends the report. Paints the chart,
// so it needs a running QGuiApplication.
ReportWritten writeReportFiles(const ClassReport& report, const QString& outDir,
                               const ReportOptions& options = {});
