/*
 * Checks a question file from the command line and, when asked, first converts it to Windows-1251
 * or mends it. `main` turns the arguments into a `Request` and runs one action, whose status
 * becomes the exit code. `convert` and `fix` work on the bytes in memory, write them only when
 * nothing was refused, and then hand the written file to `check`. So after a successful write the
 * exit code speaks of the new file, not of the source. Reports go to the standard output, refusals
 * to the error stream.
 */
#include "ConsoleText.h"
#include "Cp1251Conversion.h"
#include "FileCheck.h"
#include "QuestionFix.h"
#include "RegularFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] =
    "Проверка файла с вопросами теста:\n"
    "  qwst-check QWST.TVX\n"
    "Перевод файла из UTF-8 или UTF-16 («Юникод») в Windows-1251 (затем он проверяется):\n"
    "  qwst-check --convert ИСХОДНЫЙ [ГОТОВЫЙ]\n"
    "    без второго имени файл переводится на месте.\n"
    "Исправление того, что исправляется одним способом (затем файл проверяется):\n"
    "  qwst-check --fix [--in-place] QWST.TVX\n"
    "    пробелы вокруг ключевого слова, строчные или русские буквы в нём, метка порядка\n"
    "    байтов, кодировка UTF-8 или UTF-16, замыкающая строка после ответа последнего\n"
    "    вопроса с вводом ответа, строка «EXIT» в конце. Каждое исправление называется по\n"
    "    строке; остальное остаётся учителю. Исправленный файл пишется рядом с исходным\n"
    "    под именем QWST.fixed.TVX (ИМЯ.fixed.РАСШИРЕНИЕ; прежний файл с этим именем\n"
    "    заменяется), исходный не меняется; с --in-place исправляется сам файл.\n"
    "    Файл пишется целиком или не пишется совсем.\n"
    "Код выхода: 0 — замечаний нет, 1 — только предупреждения, 2 — ошибки.\n";

// The last step of each successful action: the status returned here becomes the exit code. The
// report names the file without its folder.
FileCheck::Status check(const QString& path) {
    const FileCheck result = checkQuestionFile(path);
    print(stdout, formatCheck(result, QFileInfo(path).fileName()));
    return result.exitStatus();
}

// Reads a file given on the command line; prints why not.
bool readInput(const QString& path, RegularFile& file) {
    file = readRegularFile(path);
    if (!file.ok())
        printReadFailure(path, file.error);
    return file.ok();
}

// The callers pass the permissions of the file they read, so the written file gets the same ones.
// On false they stop with `Errors` and do not check the target.
bool write(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    WholeFileOptions options;
    options.permissions = permissions;
    return writeOrSay(path, bytes, options);
}

void printRefusals(const QString& path, const std::vector<Finding>& refusals) {
    for (const Finding& f : refusals)
        print(stderr, QStringLiteral("%1:%2: %3\n").arg(path).arg(f.line).arg(f.text));
}

// A file that cannot be read, converted or written ends as one with errors.
FileCheck::Status convert(const QString& source, const QString& target) {
    RegularFile in;
    if (!readInput(source, in))
        return FileCheck::Status::Errors;
    // Guessed from the bytes as read, and used only to word the message after the write.
    const FileEncoding from = guessEncoding(in.bytes).encoding;
    const Conversion conversion = toCp1251(in.bytes);
    // One refusal is enough to stop: nothing is written, and all the refusals are listed with
    // their lines.
    if (!conversion.ok()) {
        printRefusals(source, conversion.refusals);
        print(stderr, QStringLiteral("Файл не переведён.\n"));
        return FileCheck::Status::Errors;
    }
    if (!write(target, conversion.bytes, in.permissions))
        return FileCheck::Status::Errors;
    // A source already in Windows-1251 is written to the target too; only the message is shorter,
    // as there is no other encoding to name.
    if (from == FileEncoding::Cp1251)
        print(stdout, QStringLiteral("Файл %1 записан в Windows-1251.\n\n").arg(target));
    else
        print(stdout, QStringLiteral("Файл %1 записан в Windows-1251 (был в %2).\n\n")
                          .arg(target, encodingName(from)));
    return check(target);
}

// QWST.TVX -> QWST.fixed.TVX, beside the original.
QString fixedName(const QString& path) {
    // Only the last suffix is split off: `a.b.TVX` gives `a.b.fixed.TVX`, and a name without a
    // suffix, `QWST`, gives `QWST.fixed`.
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString name = suffix.isEmpty()
                             ? info.fileName() + QStringLiteral(".fixed")
                             : info.completeBaseName() + QStringLiteral(".fixed.") + suffix;
    // A bare name stays bare, without `./` in front; `tests/QWST.TVX` gives
    // `tests/QWST.fixed.TVX`.
    return info.path() == QLatin1String(".") ? name : info.dir().filePath(name);
}

FileCheck::Status fix(const QString& path, bool inPlace) {
    RegularFile in;
    if (!readInput(path, in))
        return FileCheck::Status::Errors;
    // The fix works on the bytes in memory; the source is not touched before the write below.
    const QuestionFix fixed = fixQuestionBytes(in.bytes);
    if (!fixed.ok()) {
        printRefusals(path, fixed.refusals);
        print(stderr, QStringLiteral("Файл не исправлен.\n"));
        return FileCheck::Status::Errors;
    }
    const QString name = QFileInfo(path).fileName();
    for (const QuestionFix::Change& c : fixed.changes) {
        const QString where = c.line > 0 ? QStringLiteral("%1:%2").arg(name).arg(c.line) : name;
        print(stdout, QStringLiteral("%1: исправлено: %2\n").arg(where, c.text));
    }
    // With no changes nothing is written, not even the `.fixed` copy, and the check is of the
    // source itself.
    if (fixed.changes.empty()) {
        print(stdout, QStringLiteral("Исправлять нечего, файл не записан.\n\n"));
        return check(path);
    }
    const QString target = inPlace ? path : fixedName(path);
    if (!write(target, fixed.bytes, in.permissions))
        return FileCheck::Status::Errors;
    print(stdout, inPlace
                      ? QStringLiteral("Исправления записаны в %1.\n\n").arg(target)
                      : QStringLiteral("Исправленный файл записан: %1 (исходный не изменён).\n\n")
                            .arg(target));
    return check(target);
}

// What the command line asks for.
struct Request {
    // `Usage` is the default, so a command line that `parse` does not recognise ends in the usage
    // text without being marked as wrong.
    enum class Action { Usage, Help, Check, Convert, Fix } action = Action::Usage;
    QString source;
    QString target; // --convert: where the converted file goes
    bool inPlace = false;
};

Request parse(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption convert(QStringLiteral("convert"));
    const QCommandLineOption fix(QStringLiteral("fix"));
    const QCommandLineOption inPlace(QStringLiteral("in-place"));
    parser.addOptions({help, convert, fix, inPlace});
    Request request;
    // `parse` reports a wrong option by its result, where `process` would print its own message
    // and end the program.
    const bool parsed = parser.parse(arguments);
    // Asked before the result is looked at, so `--help` wins even beside an unknown option or
    // without a file name.
    if (parser.isSet(help)) {
        request.action = Request::Action::Help;
        return request;
    }
    const QStringList names = parser.positionalArguments();
    // `--convert` and `--fix` exclude each other. Leaving here keeps the action at `Usage`.
    if (!parsed || names.isEmpty() || (parser.isSet(convert) && parser.isSet(fix)))
        return request;
    request.source = names[0];
    if (parser.isSet(convert)) {
        // Without a second name the file is converted in place.
        if (names.size() <= 2 && !parser.isSet(inPlace)) {
            request.action = Request::Action::Convert;
            // `--convert A.TVX` gives `A.TVX` as source and target; `--convert A.TVX B.TVX` writes
            // to `B.TVX`. A third name or `--in-place` never gets here and stays `Usage`.
            request.target = names.value(1, names[0]);
        }
    } else if (names.size() == 1) {
        // `--in-place` has a meaning only together with `--fix`; with a plain check it is a wrong
        // command.
        request.action = parser.isSet(fix)       ? Request::Action::Fix
                         : parser.isSet(inPlace) ? Request::Action::Usage
                                                 : Request::Action::Check;
        request.inPlace = parser.isSet(inPlace);
    }
    return request;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The texts are UTF-8, and the console would otherwise show them in its own code page.
    SetConsoleOutputCP(CP_UTF8);
#endif
    // Has to exist before `QCoreApplication::arguments()` is called below.
    QCoreApplication app(argc, argv);
    const Request request = parse(QCoreApplication::arguments());
    switch (request.action) {
    case Request::Action::Help:
        print(stdout, QString::fromUtf8(kUsage));
        return 0;
    case Request::Action::Usage:
        // The same text as for `--help`, but on the error stream and with an error code, so that a
        // script notices the wrong command.
        print(stderr, QString::fromUtf8(kUsage));
        return kUsageError;
    case Request::Action::Check:
        return exitCode(check(request.source));
    case Request::Action::Convert:
        return exitCode(convert(request.source, request.target));
    case Request::Action::Fix:
        return exitCode(fix(request.source, request.inPlace));
    }
    // Each action returns above. Without this line a value outside the enum would leave `main`
    // with 0, which means no remarks.
    return kUsageError;
}
