/*
 * Shows a class folder in a window, prints it once as a table, or writes a report on it. `main`
 * parses the arguments before any application object exists, because the mode decides which one is
 * built: a core one for `--print`, a GUI one without widgets for `--report`, a full one for the
 * window. The two modes without a window each fill a `ClassModel` with a single refresh, give up
 * if the folder has a problem, and return an exit code. The window mode runs the event loop, after
 * asking for the folder if none was given.
 */
#include "ClassModel.h"
#include "ClassWindow.h"
#include "ConsoleText.h"
#include "LabReport.h"
#include "QtTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>

namespace {

const char kUsage[] =
    "Окно учителя в компьютерном классе: каждый компьютер класса — строка, ответы учеников\n"
    "видны, пока они отвечают.\n"
    "  qwst-class ПАПКА            окно на папке класса (общей папке, в которой программа,\n"
    "                              запущенная с --lab ПАПКА, ведёт по папке на компьютер)\n"
    "  qwst-class ПАПКА --print    напечатать таблицу один раз (UTF-8, столбцы через\n"
    "                              табуляцию, первая строка — заголовок) и выйти\n"
    "  qwst-class ПАПКА --report ОТЧЁТ  записать отчёт по классу в папку ОТЧЁТ (report.html,\n"
    "                              таблицы, диаграмма — как «Отчёт…» в окне) и выйти\n"
    "Для «Урок по сети» в окне:\n"
    "  --port N                    порт урока (по умолчанию 47320)\n"
    "  --keys ПАПКА                папка сертификата и ключа этого компьютера (по умолчанию —\n"
    "                              та же, что у qwst-serve)\n"
    "Код выхода --print и --report: 0 — таблица напечатана или отчёт записан, 2 — папка класса\n"
    "не читается, отчёт не записан или команда дана неверно.\n";

// `parse` may fill only a part of this before it returns false; `main` then looks at `help` and
// nothing else.
struct Options {
    QString folder;
    bool print = false;
    QString report; // the folder to write the report into
    bool help = false;
    // Keeps its own defaults for whatever `--port` and `--keys` do not set.
    ClassWindow::LessonSetup lesson;
};

bool parse(const QStringList& arguments, Options& o) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption print(QStringLiteral("print"));
    const QCommandLineOption report(QStringLiteral("report"), QString(), QStringLiteral("folder"));
    const QCommandLineOption port(QStringLiteral("port"), QString(), QStringLiteral("port"));
    const QCommandLineOption keys(QStringLiteral("keys"), QString(), QStringLiteral("folder"));
    parser.addOptions({help, print, report, port, keys});
    const bool parsed = parser.parse(arguments);
    if (parser.isSet(port)) {
        bool number = false;
        const uint value = parser.value(port).toUInt(&number);
        // The range is checked before the cast to 16 bits, which would turn 70000 into 4464
        // without a word. Text that is no number, an empty value and a negative one leave `number`
        // false.
        if (!number || value == 0 || value > 65535)
            return false;
        o.lesson.port = static_cast<quint16>(value);
    }
    if (parser.isSet(keys)) {
        // An empty name would otherwise resolve to the current folder.
        if (parser.value(keys).isEmpty())
            return false;
        o.lesson.keysFolder = QDir::current().absoluteFilePath(parser.value(keys));
    }
    // Set before the checks below, so `--help` is still answered when, say, two folders are given.
    o.help = parser.isSet(help);
    o.print = parser.isSet(print);
    o.report = parser.value(report);
    const QStringList names = parser.positionalArguments();
    // No folder at all is allowed for the window: `folder` then stays empty and `main` asks for
    // it. `--print` has nobody to ask and needs the name.
    if (!parsed || names.size() > 1 || (o.print && names.isEmpty()))
        return false;
    // `--report` needs a value and a class folder, and does not go together with `--print`.
    if (parser.isSet(report) && (o.report.isEmpty() || o.print || names.isEmpty()))
        return false;
    // Made absolute and tidied: from `/home/t` the name `../lab/` becomes `/home/lab`.
    if (!names.isEmpty())
        o.folder = QDir::cleanPath(QDir::current().absoluteFilePath(names[0]));
    return true;
}

int printTable(const QString& folder) {
    ClassModel model(folder);
    model.refresh();
    // A folder problem ends the run before anything reaches the standard output, so a script never
    // takes a failed run for an empty table.
    if (!model.folderProblem().isEmpty()) {
        print(stderr, model.folderProblem() + QLatin1Char('\n'));
        return kUsageError;
    }
    print(stdout, model.table());
    // Problems of single computers go to the error stream, which keeps the table whole when it is
    // redirected to a file. They do not change the exit code.
    for (int row = 0; row < model.rowCount(); ++row)
        if (const QString p = model.problem(row); !p.isEmpty())
            print(stderr,
                  ClassModel::printable(QStringLiteral("%1: %2").arg(model.computerName(row), p)) +
                      QLatin1Char('\n'));
    return 0;
}

// The report "Отчёт…" writes, without a window.
int writeReport(const QString& folder, const QString& outDir) {
    ClassModel model(folder);
    model.refresh();
    if (!model.folderProblem().isEmpty()) {
        print(stderr, model.folderProblem() + QLatin1Char('\n'));
        return kUsageError;
    }
    // Passed to `writeLabReport` and then to the note, which is printed only when the report was
    // written.
    QStringList skipped;
    const ReportWritten written =
        writeLabReport(labLogs(model), model.labFolder(), outDir, skipped);
    if (!written.ok) {
        print(stderr, written.failure + QLatin1Char('\n'));
        return kUsageError;
    }
    print(stdout, labReportNote(outDir, written, skipped) + QLatin1Char('\n'));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Decoded by hand, since `QCoreApplication::arguments()` needs an application object and none
    // exists yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options o;
    const bool parsed = parse(arguments, o);
    // Comes before the test of `parsed`, as help may be asked for in a command that is otherwise
    // wrong.
    if (o.help) {
        print(stdout, QString::fromUtf8(kUsage));
        return 0;
    }
    if (!parsed) {
        print(stderr, QString::fromUtf8(kUsage));
        return kUsageError;
    }
    if (o.print) {
        // A core application is enough for text and needs no display.
        QCoreApplication app(argc, argv);
        return printTable(o.folder);
    }
    if (!o.report.isEmpty()) {
        // The chart is drawn off screen; no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform is chosen while this object is built, so the variable has to be set before
        // it. A value already in the environment is kept.
        QGuiApplication app(argc, argv);
        return writeReport(o.folder, QDir::current().absoluteFilePath(o.report));
    }

    QApplication app(argc, argv);
    // The file dialogs and buttons in Russian, as the window's own texts.
    installRussianQtTexts();
    // The sample test the package installs beside the program, as the launcher finds it.
    const QString sample = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                           QStringLiteral("/../share/knowledge-check/sample"));
    // Declared after `app`, so the window is destroyed before it; widgets must not outlive the
    // application. Empty until a folder is known.
    std::unique_ptr<ClassWindow> window;
    // Captures by reference and may run from the event loop, so `window`, `sample` and `o` have to
    // live until `exec` returns. The lesson setup is given before the window is shown.
    const auto show = [&](const QString& folder) {
        window = std::make_unique<ClassWindow>(folder, sample);
        window->setLessonSetup(o.lesson);
        window->show();
    };
    if (!o.folder.isEmpty()) {
        show(o.folder);
    } else {
        // Started from the menu: the teacher picks the class folder first.
        auto* dialog = new QFileDialog(nullptr, QStringLiteral("Папка класса"));
        // The dialog has no parent and no other owner, so it deletes itself when closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        // The chosen folder goes straight to `show`, the same path as a folder from the command
        // line; cancelling ends the program instead.
        QObject::connect(dialog, &QFileDialog::fileSelected, show);
        QObject::connect(dialog, &QFileDialog::rejected, &app, &QCoreApplication::quit);
        // Returns at once; the choice arrives as a signal while `exec` below is running.
        dialog->open();
    }
    return app.exec();
}
