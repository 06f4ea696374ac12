/*
 * Writes a class report into a folder: the tables and chart of each part, one page over all the
 * parts, and the list of log problems if there are any. Both public entries reduce their input to
 * parallel lists of reports and descriptions and hand them to writeParts, which first clears what
 * an earlier, larger report left behind and then writes file by file. The first failed write ends
 * the work, and the result then lists the files already written along with the reason.
 */
#include "ReportFiles.h"

#include "ClassReport.h"
#include "ItemAnalysis.h"
#include "RegularFile.h"
#include "ReportChart.h"
#include "ReportPage.h"
#include "ReportParts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <memory>

namespace {

// Encoded in memory, so that the chart goes to disk through the same whole-file write as the
// tables.
QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each problem ends in one newline, and writeParts counts those newlines to get the number of
// problems. A problem without a line number (0) is given with its source alone.
QString problemsText(const ClassReport& report) {
    QString problems;
    for (const LogProblem& p : report.logs().problems)
        problems += (p.line > 0 ? QStringLiteral("%1:%2: ").arg(p.source).arg(p.line)
                                : QStringLiteral("%1: ").arg(p.source)) +
                    p.text + QLatin1Char('\n');
    return problems;
}

QString problemsText(const std::vector<ReportPart>& parts) {
    QString problems;
    for (const ReportPart& part : parts)
        problems += problemsText(part.report);
    return problems;
}

// Parts are counted from 0 here and from 1 in the names: part 1 turns "chart.png" into
// "chart-2.png". The name must contain a dot, as the suffix goes in before the last one.
QString partFileName(const QString& name, size_t part) {
    if (part == 0)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return name.left(dot) + QStringLiteral("-%1").arg(part + 1) + name.mid(dot);
}

namespace {

// The files each part has, in the order the teacher is told them.
const QStringList kPartFiles{QStringLiteral("attempts.csv"), QStringLiteral("questions.csv"),
                             QStringLiteral("answers.csv"),  QStringLiteral("summary.csv"),
                             QStringLiteral("pupils.csv"),   QStringLiteral("chart.png")};

// `reports` and `abouts` go by the same index and must be equally long.
ReportWritten writeParts(const std::vector<const ClassReport*>& reports,
                         const std::vector<QString>& abouts, const QString& problems,
                         const QString& outDir, const ReportOptions& options) {
    ReportWritten written;
    if (!QDir().mkpath(outDir)) {
        written.failure = QStringLiteral("%1: не удалось создать папку").arg(outDir);
        return written;
    }
    const QDir out(outDir);
    written.hasProblems = !problems.isEmpty();
    written.problems = static_cast<int>(problems.count(QLatin1Char('\n')));
    written.parts = static_cast<int>(reports.size());
    // problems.txt of an earlier report would tell of logs that are no longer given, and the
    // files of its further parts of tests no longer among the attempts.
    const QString problemsName = QStringLiteral("problems.txt");
    QFile::remove(out.filePath(problemsName));
    // Starts at the first part number this report will not write and stops at the first with no
    // files. After a report of four parts, one of two removes the files numbered 3 and 4, finds
    // none numbered 5 and ends.
    for (size_t part = reports.size();; ++part) {
        bool any = false;
        for (const QString& name : kPartFiles) {
            const QFileInfo old(out.filePath(partFileName(name, part)));
            // isFile follows a symbolic link, so links are ruled out separately; folders and links
            // stay in place.
            if (old.isFile() && !old.isSymLink()) {
                any = true;
                QFile::remove(old.filePath());
            }
        }
        if (!any)
            break;
    }

    // Only a successful write adds the name to `files`; a failure sets the message, and the
    // callers return at once with `ok` still false.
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
    const CountedAttempts which =
        options.allAttempts ? CountedAttempts::All : CountedAttempts::FirstOfEachPupil;
    // The page parts keep pointers to the analyses until the page is built, so each is allocated
    // on its own: growth of the vector then does not move it.
    std::vector<std::unique_ptr<ItemAnalysis>> analyses;
    std::vector<PagePart> pageParts;
    for (size_t i = 0; i < reports.size(); ++i) {
        const ClassReport& report = *reports[i];
        analyses.push_back(std::make_unique<ItemAnalysis>(report, which));
        const ItemAnalysis& analysis = *analyses.back();
        pageParts.push_back({&report, &analysis, abouts[i]});
        const auto name = [i](const char* file) {
            return partFileName(QString::fromLatin1(file), i);
        };
        if (!write(name("attempts.csv"), report.attemptsCsv()) ||
            !write(name("questions.csv"), report.questionsCsv(analysis)) ||
            !write(name("answers.csv"), analysis.answersCsv()) ||
            !write(name("summary.csv"), analysis.summaryCsv()) ||
            !write(name("pupils.csv"), report.pupilsCsv()))
            return written;
        // A single test keeps the order the files always had: problems.txt before the chart.
        if (i == 0 && reports.size() == 1 && written.hasProblems &&
            !write(problemsName, "\xEF\xBB\xBF" + problems.toUtf8()))
            return written;
        // The chart gets the same `which` as the analysis, so its shares rest on the same attempts
        // as the tables.
        if (!write(name("chart.png"), pngOf(drawReportChart(report, which))))
            return written;
    }
    // With several parts problems.txt comes after all their files; with one it was written in the
    // loop. It starts with a UTF-8 byte order mark. The page comes last, when every part has its
    // analysis.
    if ((reports.size() != 1 && written.hasProblems &&
         !write(problemsName, "\xEF\xBB\xBF" + problems.toUtf8())) ||
        !write(QStringLiteral("report.html"), reportPage(pageParts, problems)))
        return written;
    // The teacher hears of problems.txt last, after the files every report has.
    if (written.hasProblems)
        written.files.move(written.files.indexOf(problemsName), written.files.size() - 1);
    written.ok = true;
    return written;
}

} // namespace

ReportWritten writeReportFiles(const ClassReport& report, const QString& outDir,
                               const ReportOptions& options) {
    // The test is the one the report was given, or none.
    const QString about = partAbout(report, report.countFromFile() ? ReportPart::Test::File
                                                                   : ReportPart::Test::LogsOnly);
    return writeParts({&report}, {about}, problemsText(report), outDir, options);
}

ReportWritten writeReportFiles(const std::vector<ReportPart>& parts, const QString& outDir,
                               const ReportOptions& options) {
    // The pointers refer to the caller's parts, so the loop must go by reference: the address of a
    // copy would not outlive its turn.
    std::vector<const ClassReport*> reports;
    std::vector<QString> abouts;
    for (const ReportPart& part : parts) {
        reports.push_back(&part.report);
        abouts.push_back(partAbout(part.report, part.test));
    }
    ReportWritten written = writeParts(reports, abouts, problemsText(parts), outDir, options);
    for (const ReportPart& part : parts)
        written.unknownTest = written.unknownTest || part.test == ReportPart::Test::FitsNone;
    return written;
}
