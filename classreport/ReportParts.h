#pragma once

#include "ClassReport.h"
#include "FileCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// A version of the test that attempts may have been taken on: a question file as the program
// shows it.
struct TestVersion {
    QString path;     // where it was found
    QByteArray bytes; // its content: two files with the same bytes are one version
    FileCheck check;
};

// The attempts taken on one test, and what the report knows of that test.
struct ReportPart {
    enum class Test {
        File,     // the question file they were taken on: the report has its questions
        LogsOnly, // no question file was given: the logs name the questions
        FitsNone, // the attempts that fit none of the versions known, read by their logs alone
    };
    ClassReport report;
    Test test = Test::LogsOnly;
};

// Whether an attempt can have been taken on `test`: each of its checks names a question the
// test shows, in the style that question is read in, and its grade is the one its points give
// on that test.
bool attemptFits(const Attempt& attempt, const FileCheck& test);

// Splits a class's attempts by the test each was taken on. An attempt from the log `source`
// is read against the version `preferred` names for it (the copy its computer holds) when it
// fits, else against the first of `versions` that fits. The parts come in the order of their
// first attempts; the attempts that fit no version come last, in a part of their own, and each
// of them is named among the problems. What the logs' reading found stays with the first part.
// Without any version the class is one part, read by its logs alone.
std::vector<ReportPart> splitByTest(ClassLogs logs, const std::vector<TestVersion>& versions,
                                    const std::map<QString, size_t>& preferred = {});

// Which test a part is about and where its attempts come from, for the page: the first
// question's text, the number of questions and the logs (computers).
QString partAbout(const ClassReport& report, ReportPart::Test test);
