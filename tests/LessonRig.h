#pragma once

// A lesson over the network for tests: the real server (`qwst-serve`) as a process of its own
// on a free port of the loopback, a class folder holding a test, and the pupil's window in the
// test's process, driven by clicks as the window system delivers them.
#include "AppRig.h"
#include "Examples.h"
#include "LessonClient.h"
#include "MainWindow.h"
#include "SignInDialog.h"
#include "WindowPair.h"
#include "WorkDir.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <signal.h>

inline const QString kCode = QStringLiteral("246810");
inline constexpr int kWaitMs = 15000;

// The server as a process of its own, on a free port of the loopback.
class Server {
public:
    Server(const QString& classFolder, const QString& keys, quint16 port = 0) {
        process_.setProgram(QStringLiteral(QWST_SERVE_PATH));
        process_.setArguments({classFolder, QStringLiteral("--port"), QString::number(port),
                               QStringLiteral("--code"), kCode, QStringLiteral("--keys"), keys});
        process_.start();
        QVERIFY(process_.waitForStarted(kWaitMs));
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains("Порт: "); ++i) {
            process_.waitForReadyRead(200);
            out += process_.readAllStandardOutput();
        }
        const QString text = QString::fromUtf8(out);
        QVERIFY2(text.contains(QStringLiteral("Код урока: ") + kCode), qPrintable(text));
        const qsizetype at = text.indexOf(QStringLiteral("Порт: "));
        QVERIFY2(at >= 0, qPrintable(text + QString::fromUtf8(process_.readAllStandardError())));
        port_ = static_cast<quint16>(text.mid(at + 6).section(QLatin1Char('\n'), 0, 0).toUInt());
        QVERIFY(port_ != 0);
    }
    ~Server() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kWaitMs);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    quint16 port() const { return port_; }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGTERM: the orderly end. Returns the exit code.
    int terminate() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(kWaitMs))
            return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -2;
    }
    void killHard() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// A class folder holding a test (the example unless told) with the sample's pictures.
struct ClassFolder {
    explicit ClassFolder(const std::vector<const char*>& test = withTypedAnswer("МОСКВА")) {
        dir.writeLines("QWST.TVX", test);
        for (const char* name : {"start.bmp", "then.bmp", "conf.cfg"})
            QFile::copy(QString::fromLocal8Bit(qgetenv("ASSETS_DIR")) + QLatin1Char('/') +
                            QString::fromLatin1(name),
                        dir.path(name));
    }
    std::string log(const char* computer) const {
        QFile f(dir.path(QString::fromLatin1(computer) + QStringLiteral("/PROFILE.pro")));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll().toStdString();
    }
    WorkDir dir;
    QTemporaryDir keys;
    QTemporaryDir pupilHome;
};

// The pupil's program's connection, in this process, to the server on the loopback.
inline std::unique_ptr<LessonClient> pupil(const ClassFolder& cls, quint16 port,
                                           const QString& computer = QStringLiteral("pc1"),
                                           const QString& code = kCode) {
    LessonClient::Options options;
    options.computer = computer;
    options.code = code;
    options.knownServersPath = cls.pupilHome.filePath(QStringLiteral("servers"));
    options.retryMs = 300;
    auto client = std::make_unique<LessonClient>(
        LessonClient::Target{QStringLiteral("127.0.0.1"), port, QStringLiteral("127.0.0.1")},
        options);
    client->connectToServer();
    return client;
}

// Waits for the pupil's window and stops its intro clock: the test ticks the intro itself.
inline MainWindow* windowOf(LessonClient& client, int waitMs = kWaitMs) {
    (void)QTest::qWaitFor([&] { return client.form1() != nullptr; }, waitMs);
    if (client.form1() != nullptr)
        client.form1()->timer(Ctl::Timer2).stop();
    return client.form1();
}

// A click that the teacher's computer answers: waits until its changes are on screen.
inline void clickAnswered(LessonClient& client, Ctl c) {
    const int before = client.changesApplied();
    click(client.form1()->control(c));
    QTRY_VERIFY_WITH_TIMEOUT(client.changesApplied() > before, kWaitMs);
}

inline void signInThrough(LessonClient& client, const QString& name) {
    MainWindow* form1 = windowOf(client);
    QVERIFY(form1 != nullptr);
    for (int tick = 0; tick < 45; ++tick)
        form1->gate().run([form1] { form1->Timer2Timer(); });
    SignInDialog* form2 = client.windows()->form2.get();
    QVERIFY(form2->isVisible());
    typeText(form2->edit(), name);
    click(form2->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(!form2->isVisible(), kWaitMs);
}

// Every file below `folder`, hidden ones included, relative to it.
inline QStringList filesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    return found;
}
