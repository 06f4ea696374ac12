#pragma once

#include "ReportFiles.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class ClassModel;

// The class report on the logs of a lab's computers: every output of the class report (the
// tables, the item analysis, the chart and report.html) written into `outDir`. `logs` are the
// computers' names and their logs' paths. Each attempt is read against the test it was taken
// on: the copy of the test its computer's folder holds, or, for an older attempt, the version
// it fits among the copies of the other computers and the lab folder's own question file.
// Attempts on different tests are reported apart. Nothing is read through a symbolic link in a
// computer's folder, nor through a computer's folder that is one, as the class window reads
// nothing there either. `skipped` gets the logs and the question files that could not be read,
// and each folder, log or copy of the test left out for being a link.
ReportWritten writeLabReport(const std::vector<std::pair<QString, QString>>& logs,
                             const QString& labFolder, const QString& outDir, QStringList& skipped);

// The computers of a lab as writeLabReport takes them: each row's name and its log.
std::vector<std::pair<QString, QString>> labLogs(const ClassModel& model);

// What the teacher is told of a report written: where it is, and whether it was split by test,
// holds attempts that fit no known test, has remarks or left something out.
QString labReportNote(const QString& outDir, const ReportWritten& written,
                      const QStringList& skipped);
