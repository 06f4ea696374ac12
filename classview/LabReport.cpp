#include "LabReport.h"

#include "ClassModel.h"
#include "ClassReport.h"
#include "RegularFile.h"
#include "ReportParts.h"
#include "ResultsLog.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <optional>

namespace {

// A log larger than this is no lesson's: the report leaves it out rather than read it whole.
constexpr qint64 kMaxReportedLog = 64 * 1024 * 1024;

// The versions of the test a lab holds, each content once.
class Versions {
public:
    // The index of the version at `path`, read the first time its content is met; none when
    // there is no file there or it cannot be read (said in `skipped`).
    std::optional<size_t> add(const QString& path, QStringList& skipped) {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        RegularFile file = readRegularFile(path);
        if (!file.ok()) {
            skipped << QStringLiteral("%1: %2").arg(path, file.error);
            return std::nullopt;
        }
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].bytes == file.bytes)
                return i;
        FileCheck check = checkQuestionBytes(file.bytes);
        list.push_back({path, std::move(file.bytes), std::move(check)});
        return list.size() - 1;
    }
    std::vector<TestVersion> list;
};

} // namespace

ReportWritten writeLabReport(const std::vector<std::pair<QString, QString>>& logs,
                             const QString& labFolder, const QString& outDir,
                             QStringList& skipped) {
    ClassLogs read;
    Versions versions;
    std::map<QString, size_t> preferred;
    for (const auto& [computer, path] : logs) {
        const QFileInfo info(path);
        if (info.size() > kMaxReportedLog) {
            skipped << QCoreApplication::translate("LabReport",
                                                   "%1: журнал слишком велик (%2 байт)")
                           .arg(computer)
                           .arg(info.size());
            continue;
        }
        if (!readResultsLog(path, computer, read)) {
            skipped
                << QCoreApplication::translate("LabReport", "%1: журнал не читается").arg(computer);
            continue;
        }
        // The copy of the test the computer's latest start took from the lab folder.
        const QString copy = info.dir().filePath(QLatin1String(files::kQuestions));
        if (const auto version = versions.add(copy, skipped))
            preferred[computer] = *version;
    }
    versions.add(labFolder + QLatin1Char('/') + QLatin1String(files::kQuestions), skipped);
    return writeReportFiles(splitByTest(std::move(read), versions.list, preferred), outDir);
}

std::vector<std::pair<QString, QString>> labLogs(const ClassModel& model) {
    std::vector<std::pair<QString, QString>> logs;
    for (int row = 0; row < model.rowCount(); ++row)
        logs.emplace_back(model.computerName(row), model.computerFolder(row) + QLatin1Char('/') +
                                                       QLatin1String(files::kResultsLog));
    return logs;
}

QString labReportNote(const QString& outDir, const ReportWritten& written,
                      const QStringList& skipped) {
    QString note = QCoreApplication::translate("LabReport", "отчёт записан в %1").arg(outDir);
    if (written.parts > 1)
        note += QCoreApplication::translate(
                    "LabReport", "; попытки сделаны по разным тестам, каждый разобран отдельно "
                                 "(частей: %1)")
                    .arg(written.parts);
    if (written.unknownTest)
        note += QCoreApplication::translate(
            "LabReport", "; есть попытки, которые не подходят ни к одной известной версии "
                         "теста: они показаны отдельно");
    if (written.problems > 0)
        note +=
            QCoreApplication::translate("LabReport", "; замечаний по журналам: %1 (problems.txt)")
                .arg(written.problems);
    if (!skipped.isEmpty())
        note += QCoreApplication::translate("LabReport", "; без: %1")
                    .arg(skipped.join(QStringLiteral("; ")));
    return note;
}
