#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class ClassReport;
struct ReportPart;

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
    int problems = 0;         // its lines
    int parts = 1;            // the tests the attempts were taken on, each reported apart
    bool unknownTest = false; // some attempts fit no version of the test known
};

// The problems the report found in the logs, one a line ("log:line: what"), as problems.txt
// holds them; empty when there are none.
QString problemsText(const ClassReport& report);
QString problemsText(const std::vector<ReportPart>& parts);

// The name of a part's file: the name itself for the first part, "attempts-2.csv" for the
// second and so on.
QString partFileName(const QString& name, size_t part);

// Writes every file of the report into `outDir`, making the folder if need be: the tables
// (attempts, questions, answers, summary, pupils), the chart, the page report.html, and
// problems.txt when the logs have problems (an old problems.txt is removed when they
// have none). Each file is written whole or not at all; a folder or a device under a file's name
// is not replaced, and the first file that cannot be written ends the report. Paints the chart,
// so it needs a running QGuiApplication.
ReportWritten writeReportFiles(const ClassReport& report, const QString& outDir,
                               const ReportOptions& options = {});

// The same for a class whose attempts were taken on several tests: the tables and the chart of
// each part under partFileName, one page with a section for each part, one problems.txt. The
// files of parts an earlier report had beyond these are removed.
ReportWritten writeReportFiles(const std::vector<ReportPart>& parts, const QString& outDir,
                               const ReportOptions& options = {});
