#pragma once

#include "ReportFiles.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The class report on the logs of a lab's computers: every output of the class report (the
// tables, the item analysis, the chart and report.html) written into `outDir`. `logs` are the
// computers' names and their logs' paths; the lab folder's own question file, when it has one,
// names and counts the questions. `skipped` gets the logs that could not be read.
ReportWritten writeLabReport(const std::vector<std::pair<QString, QString>>& logs,
                             const QString& labFolder, const QString& outDir, QStringList& skipped);
