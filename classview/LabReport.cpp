#include "LabReport.h"

#include "ClassReport.h"
#include "QuestionFile.h"
#include "ResultsLog.h"
#include "Session.h"

#include <QFileInfo>
#include <optional>

namespace {

// A log larger than this is no lesson's: the report leaves it out rather than read it whole.
constexpr qint64 kMaxReportedLog = 64 * 1024 * 1024;

} // namespace

ReportWritten writeLabReport(const std::vector<std::pair<QString, QString>>& logs,
                             const QString& labFolder, const QString& outDir,
                             QStringList& skipped) {
    ClassLogs read;
    for (const auto& [computer, path] : logs) {
        const QFileInfo info(path);
        if (info.size() > kMaxReportedLog) {
            skipped << QStringLiteral("%1: журнал слишком велик (%2 байт)")
                           .arg(computer)
                           .arg(info.size());
            continue;
        }
        if (!readResultsLog(path, computer, read))
            skipped << QStringLiteral("%1: журнал не читается").arg(computer);
    }
    const QString test = labFolder + QLatin1Char('/') + QLatin1String(files::kQuestions);
    std::optional<FileCheck> questions;
    if (QFileInfo::exists(test)) {
        QString error;
        questions = checkedQuestionFile(test, error);
        if (!questions)
            skipped << QStringLiteral("%1: %2").arg(test, error);
    }
    const ClassReport report(std::move(read), questions ? &*questions : nullptr);
    return writeReportFiles(report, outDir);
}
