/*
 * Runs the class report from the command line. The logs are gathered into one ClassLogs, with
 * pupils' choices added where a file of them lies beside a log, and the question files become test
 * versions. splitByTest divides the attempts among those versions, writeReportFiles writes the
 * report, and the totals are then printed from the same parts. A log or question file that cannot
 * be read stops the run before anything is written, while an unreadable choice file only costs the
 * report its choices.
 */
#include "ClassReport.h"
#include "ConsoleText.h"
#include "FileCheck.h"
#include "QuestionFile.h"
#include "ReportFiles.h"
#include "ReportParts.h"
#include "ResultsLog.h"
#include "Session.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] =
    "Сводка по журналам результатов класса:\n"
    "  profile-report PROFILE.pro [ещё журналы…] [--questions QWST.TVX …] [--all-attempts]\n"
    "                 --out ПАПКА\n"
    "В папке появятся report.html (весь отчёт одной страницей: открыть в браузере, напечатать),\n"
    "attempts.csv (попытки), questions.csv (вопросы, трудные первыми: доля баллов, различение,\n"
    "замечание), answers.csv (что отвечали ученики), summary.csv (тест в целом: средний балл,\n"
    "разброс, альфа Кронбаха), pupils.csv (ученики: попыток, последняя и лучшая оценка),\n"
    "chart.png (оценки и доля верных ответов) и, если есть замечания (непонятные строки,\n"
    "повторный журнал, баллы сверх максимума), problems.txt.\n"
    "--questions можно дать несколько раз (версии теста): каждая попытка разбирается по тому\n"
    "файлу вопросов, к которому подходит, попытки по разным тестам — отдельно (файлы второй\n"
    "части — attempts-2.csv и т. д.), не подошедшие ни к одному — отдельно, с замечанием.\n"
    "Разбор вопросов идёт по первой попытке каждого ученика, дошедшей до оценки;\n"
    "--all-attempts — по всем попыткам, дошедшим до оценки.\n"
    "Если рядом с журналом PROFILE.pro лежит choices.txt (его ведёт урок по сети), в answers.csv\n"
    "и report.html добавятся ответы, которые выбирали ученики: сколько раз выбран каждый вариант.\n"
    "Код выхода: 0 — всё прочитано, 1 — есть замечания, 2 — сбой.\n";

// Qt's own notes (a missing runtime folder and the like) mean nothing to a teacher.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Debug, info and warning messages are dropped. After a fatal one Qt ends the program once
    // this handler returns.
    if (type == QtCriticalMsg || type == QtFatalMsg)
        print(stderr, message + QLatin1Char('\n'));
}

// What the command line asks for.
struct Request {
    bool help = false;
    bool valid = false; // one log at least and the folder
    QStringList logs;
    QStringList questions;
    QString out;
    bool allAttempts = false;
};

Request parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption questions(QStringLiteral("questions"), QString(),
                                       QStringLiteral("file"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("folder"));
    const QCommandLineOption allAttempts(QStringLiteral("all-attempts"));
    parser.addOptions({help, questions, out, allAttempts});
    Request request;
    // parse, unlike process, reports a bad option by returning false instead of exiting, so main
    // keeps control of the text and the exit code. The fields below are filled either way.
    const bool parsed = parser.parse(arguments);
    request.help = parser.isSet(help);
    request.logs = parser.positionalArguments();
    request.questions = parser.values(questions);
    request.out = parser.value(out);
    request.allAttempts = parser.isSet(allAttempts);
    request.valid = parsed && !request.logs.isEmpty() && !request.out.isEmpty();
    return request;
}

} // namespace

int main(int argc, char** argv) {
    // Installed before the application object is made, so that messages from Qt's own startup pass
    // through it too.
    qInstallMessageHandler(quietQt);
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#else
    // The tool draws its picture off screen; it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // The constructor chooses the platform plugin, so QT_QPA_PLATFORM has to be set by now; a
    // value already given in the environment is kept.
    QGuiApplication app(argc, argv);
    const Request request = parse(QCoreApplication::arguments());
    // Tested before valid, because a call with --help alone has no logs or folder and would
    // otherwise count as a usage error.
    if (request.help) {
        print(stdout, QString::fromUtf8(kUsage));
        return 0;
    }
    if (!request.valid) {
        print(stderr, QString::fromUtf8(kUsage));
        return kUsageError;
    }
    const QStringList& logs = request.logs;
    const QString& outDir = request.out;

    // Shared by all the logs: each call adds its attempts and problems to those of the logs before
    // it.
    ClassLogs read;
    for (const QString& log : logs) {
        if (!readResultsLog(log, log, read)) {
            print(stderr, QStringLiteral("%1: не удалось прочитать журнал\n").arg(log));
            return 2;
        }
        // A computer's folder of a lesson over the network keeps the pupils' choices beside its
        // log; a log under another name is no such folder's.
        const QFileInfo named(log);
        const QString side = named.dir().filePath(QLatin1String(choices::kFileName));
        // The order of the tests matters: readChoiceFile runs only for a log with the expected
        // name and an existing choice file, so the note is printed only when that reading fails.
        // The run then goes on.
        if (named.fileName() == QLatin1String(files::kResultsLog) && QFileInfo(side).isFile() &&
            !readChoiceFile(log, side, log, read))
            print(stderr,
                  QStringLiteral("%1: не удалось прочитать выборы учеников, отчёт без них\n")
                      .arg(side));
    }
    std::vector<TestVersion> versions;
    for (const QString& questionsPath : request.questions) {
        QString error;
        std::optional<FileCheck> questions = checkedQuestionFile(questionsPath, error);
        if (!questions) {
            // Both values go into one arg call, so a percent sign and digit in the path are not
            // taken for the place of the error text.
            print(stderr, QStringLiteral("%1: не удалось прочитать файл вопросов: %2\n")
                              .arg(questionsPath, error));
            return 2;
        }
        // Errors inside a readable question file only bring a note, and the file still serves as a
        // test version. The single arg call fills both places marked %1.
        if (questions->count(Finding::Severity::Error) > 0)
            print(stderr, QStringLiteral("%1: в файле вопросов есть ошибки (подробно: qwst-check "
                                         "%1); номера и тексты вопросов взяты как их покажет "
                                         "программа\n")
                              .arg(questionsPath));
        versions.push_back({questionsPath, {}, std::move(*questions)});
    }
    // read is moved from here, so everything below takes its attempts from parts.
    const std::vector<ReportPart> parts = splitByTest(std::move(read), versions);

    // Written before any totals are printed, so a failure here ends with code 2 and no summary on
    // stdout.
    const ReportWritten written = writeReportFiles(parts, outDir, {request.allAttempts});
    if (!written.ok) {
        print(stderr, written.failure + QLatin1Char('\n'));
        return 2;
    }
    // The three counts can overlap: a restart that ran out of time adds one to both restarts and
    // countdowns, so they need not sum to the number of attempts.
    int restarts = 0;
    int countdowns = 0;
    int cut = 0;
    size_t attempts = 0;
    for (const ReportPart& part : parts) {
        for (const Attempt& a : part.report.logs().attempts) {
            restarts += a.restart ? 1 : 0;
            countdowns += a.end == Attempt::End::Countdown ? 1 : 0;
            cut += a.end == Attempt::End::CutShort ? 1 : 0;
        }
        attempts += part.report.logs().attempts.size();
    }
    print(stdout, QStringLiteral("Журналов: %1, попыток: %2 (повторных: %3, по времени: %4, "
                                 "прерванных: %5)\n")
                      .arg(logs.size())
                      .arg(attempts)
                      .arg(restarts)
                      .arg(countdowns)
                      .arg(cut));
    for (size_t i = 0; i < parts.size(); ++i) {
        const ReportPart& part = parts[i];
        // The note after the count says that it comes from the logs alone, either because no
        // question file was given or because none fits; otherwise it is empty.
        const QString count =
            QStringLiteral("Вопросов: %1%2")
                .arg(part.report.questionCount())
                .arg(part.test == ReportPart::Test::LogsOnly
                         ? QStringLiteral(" (по журналам; точнее — с --questions)")
                     : part.test == ReportPart::Test::FitsNone
                         ? QStringLiteral(" (по журналам: попытки не подходят ни к одному "
                                          "файлу вопросов)")
                         : QString());
        // A single part prints just its question count. With two or more, each line also has a
        // part number, counted from 1, and its own attempts.
        print(stdout, parts.size() > 1 ? QStringLiteral("Часть %1: %2, попыток: %3\n")
                                             .arg(i + 1)
                                             .arg(count)
                                             .arg(part.report.logs().attempts.size())
                                       : count + QLatin1Char('\n'));
    }
    print(stdout, QStringLiteral("Записано в %1: %2\n")
                      .arg(QDir::toNativeSeparators(QDir(outDir).absolutePath()),
                           written.files.join(QStringLiteral(", "))));
    if (written.hasProblems) {
        // Pushes the buffered summary out first, so that the problems on stderr appear after it
        // when both streams share a console.
        std::fflush(stdout);
        print(stderr, QStringLiteral("\nЗамечания по журналам (они же в problems.txt):\n") +
                          problemsText(parts));
    }
    // Problems in the logs give 1 although the report was written in full; the failures that
    // return 2 have all left earlier.
    return written.hasProblems ? 1 : 0;
}
