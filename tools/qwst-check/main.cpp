#include "ConsoleText.h"
#include "Cp1251Conversion.h"
#include "FileCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const char kUsage[] = "Проверка файла с вопросами теста:\n"
                      "  qwst-check QWST.TVX\n"
                      "Перевод файла из UTF-8 в Windows-1251 (затем он проверяется):\n"
                      "  qwst-check --convert ИСХОДНЫЙ [ГОТОВЫЙ]\n"
                      "    без второго имени файл переводится на месте.\n"
                      "Код выхода: 0 — замечаний нет, 1 — только предупреждения, 2 — ошибки.\n";

int check(const QString& path) {
    const FileCheck result = checkQuestionFile(path);
    print(stdout, formatCheck(result, QFileInfo(path).fileName()));
    return result.exitStatus();
}

int convert(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("%1: не удалось открыть: %2\n").arg(source, in.errorString()));
        return 2;
    }
    const Conversion conversion = utf8ToCp1251(in.readAll());
    in.close();
    if (!conversion.ok()) {
        for (const Finding& f : conversion.refusals)
            print(stderr, QStringLiteral("%1:%2: %3\n").arg(source).arg(f.line).arg(f.text));
        print(stderr, QStringLiteral("Файл не переведён.\n"));
        return 2;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(conversion.bytes) != conversion.bytes.size() ||
        !out.commit()) {
        print(stderr,
              QStringLiteral("%1: не удалось записать: %2\n").arg(target, out.errorString()));
        return 2;
    }
    print(stdout, QStringLiteral("Файл %1 записан в Windows-1251.\n\n").arg(target));
    return check(target);
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 1 && args[0] != QLatin1String("--help") && !args[0].startsWith('-'))
        return check(args[0]);
    if ((args.size() == 2 || args.size() == 3) && args[0] == QLatin1String("--convert"))
        return convert(args[1], args.value(2, args[1]));
    print(args.value(0) == QLatin1String("--help") ? stdout : stderr, QString::fromUtf8(kUsage));
    return args.value(0) == QLatin1String("--help") ? 0 : 2;
}
