// qwst-serve DIR [--port N] [--code CODE] [--keys FOLDER] [--name NAME]
//
// Runs a lesson over the network on the class folder DIR: the pupils' programs connect with
// `knowledge_check --connect`, and each computer's attempt runs here, its log in DIR/NAME as in
// the lab over a shared folder. Prints the lesson's code and the port, then serves until
// SIGTERM or SIGINT, on which every open attempt's log is written out and it exits 0.

#include "LessonServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: one byte already wakes the loop.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void say(const QString& line, FILE* to = stdout) {
    std::fputs(line.toUtf8().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int fail(const QString& text) {
    say(QStringLiteral("qwst-serve: ") + text, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qwst-serve"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Урок по сети: программы учеников "
                                                    "подключаются к этому компьютеру."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("Папка класса"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Порт"),
                                  QStringLiteral("N"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Код урока"),
                                  QStringLiteral("CODE"));
    const QCommandLineOption keys(QStringLiteral("keys"),
                                  QStringLiteral("Папка сертификата и ключа"),
                                  QStringLiteral("FOLDER"));
    const QCommandLineOption name(QStringLiteral("name"),
                                  QStringLiteral("Имя, под которым учеников находят по сети"),
                                  QStringLiteral("NAME"));
    parser.addOptions({port, code, keys, name});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("нужна одна папка класса: qwst-serve DIR [--port N] "
                                   "[--code CODE]"));

    LessonServer::Options options;
    options.classFolder = QDir(parser.positionalArguments().constFirst()).absolutePath();
    if (!QDir(options.classFolder).exists())
        return fail(QStringLiteral("папка класса «%1» не найдена").arg(options.classFolder));
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535)
            return fail(QStringLiteral("порт — число от 0 (любой свободный) до 65535"));
        options.port = static_cast<quint16>(value);
    }
    if (parser.isSet(code)) {
        options.code = parser.value(code);
        if (!QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(options.code).hasMatch())
            return fail(QStringLiteral("код урока — шесть цифр"));
    }
    options.keysFolder = parser.value(keys);
    options.name = parser.value(name);

    // SIGTERM and SIGINT end the lesson in order, through the event loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return fail(QStringLiteral("нельзя подготовить сигналы"));
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Large buffers (a picture read for a pupil, a piece of it on its way) are mapped and given
    // back when freed, rather than left to fragment the heap between the pupils' small, lasting
    // allocations: measured, a class of 300 held 122 MB from the system for 20 MB in use.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    // Each pupil costs a few descriptors (the connection, the log, the computer's folder, the
    // lock file): as many as the system lets this process have.
    if (struct rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    LessonServer server(options);
    if (const QString failure = server.start(); !failure.isEmpty())
        return fail(failure);
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        server.stop();
        QCoreApplication::exit(0);
    });
    say(QStringLiteral("Код урока: %1").arg(server.code()));
    say(QStringLiteral("Порт: %1").arg(server.port()));
    say(QStringLiteral("Сертификат: %1").arg(server.fingerprint()));
    return QCoreApplication::exec();
}
