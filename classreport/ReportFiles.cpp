#include "ReportFiles.h"

#include "ClassReport.h"
#include "ItemAnalysis.h"
#include "RegularFile.h"
#include "ReportChart.h"
#include "ReportPage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

namespace {

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QString problemsText(const ClassReport& report) {
    QString problems;
    for (const LogProblem& p : report.logs().problems)
        problems += (p.line > 0 ? QStringLiteral("%1:%2: ").arg(p.source).arg(p.line)
                                : QStringLiteral("%1: ").arg(p.source)) +
                    p.text + QLatin1Char('\n');
    return problems;
}

ReportWritten writeReportFiles(const ClassReport& report, const QString& outDir,
                               const ReportOptions& options) {
    ReportWritten written;
    if (!QDir().mkpath(outDir)) {
        written.failure = QStringLiteral("%1: не удалось создать папку").arg(outDir);
        return written;
    }
    const QDir out(outDir);
    const QString problems = problemsText(report);
    written.hasProblems = !problems.isEmpty();
    // problems.txt of an earlier report would tell of logs that are no longer given.
    const QString problemsName = QStringLiteral("problems.txt");
    QFile::remove(out.filePath(problemsName));

    const auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = out.filePath(name);
        const QString error = writeWholeFile(path, bytes);
        if (!error.isEmpty()) {
            written.failure = QStringLiteral("%1: не удалось записать: %2").arg(path, error);
            return false;
        }
        written.files << name;
        return true;
    };
    const ItemAnalysis analysis(report, options.allAttempts ? CountedAttempts::All
                                                            : CountedAttempts::FirstOfEachPupil);
    if (!write(QStringLiteral("attempts.csv"), report.attemptsCsv()) ||
        !write(QStringLiteral("questions.csv"), report.questionsCsv(analysis)) ||
        !write(QStringLiteral("answers.csv"), analysis.answersCsv()) ||
        !write(QStringLiteral("summary.csv"), analysis.summaryCsv()) ||
        !write(QStringLiteral("pupils.csv"), report.pupilsCsv()) ||
        (written.hasProblems && !write(problemsName, "\xEF\xBB\xBF" + problems.toUtf8())) ||
        !write(QStringLiteral("chart.png"), pngOf(drawReportChart(report))) ||
        !write(QStringLiteral("report.html"), reportPage(report, analysis, problems)))
        return written;
    // The teacher hears of problems.txt last, after the files every report has.
    if (written.hasProblems)
        written.files.move(written.files.indexOf(problemsName), written.files.size() - 1);
    written.ok = true;
    return written;
}
