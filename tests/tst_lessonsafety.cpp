// The lesson's server against connections that do not keep the rules, and the real programs
// finding each other on a network of their own: the server (`qwst-serve`) runs as a process of
// its own; after each hostile connection a real pupil still takes a short test through it.
#include "Discovery.h"
#include "LessonRig.h"
#include "NetNamespaces.h"
#include "Protocol.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUdpSocket>
#include <atomic>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

// What the server may hold in memory whatever its connections do.
constexpr qint64 kMemoryBoundKib = 150 * 1024;
// The server's bounds on connections that have not said Hello, and on the time to say it.
constexpr int kMaxUnadmitted = 128;
constexpr int kHelloMs = 5000;
// A connection closed for what it sent is closed well before the Hello's time is up.
constexpr int kAtOnceMs = 3000;

// The example's first two questions as a test of their own.
std::vector<const char*> twoQuestions() {
    std::vector<const char*> lines(kFourQuestions.begin(), kFourQuestions.begin() + 31);
    lines.push_back("EXIT");
    return lines;
}

// The resident memory of a process in KiB, -1 when it cannot be read.
qint64 residentKib(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// How many sockets a process holds open.
int socketsOf(qint64 pid) {
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    int sockets = 0;
    for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::Files)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fd);
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
            std::string_view(target).starts_with("socket:"))
            ++sockets;
    }
    return sockets;
}

QByteArray helloFrame(const QString& computer) {
    return net::frame(net::Type::Hello, net::encode(net::Hello{net::kVersion, computer, kCode}));
}

// A TLS connection to the server that takes its certificate unchecked and reads (and drops)
// whatever comes.
std::unique_ptr<QSslSocket> tlsTo(quint16 port) {
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    QObject::connect(socket.get(), &QIODevice::readyRead, socket.get(),
                     [s = socket.get()] { s->readAll(); });
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    return socket;
}

// The server still runs in bounded memory and a pupil takes the two questions through it.
void stillServes(Server& server, const ClassFolder& cls) {
    QVERIFY(server.running());
    const qint64 memory = residentKib(server.pid());
    QVERIFY2(memory > 0 && memory < kMemoryBoundKib, qPrintable(QString::number(memory)));
    auto client = pupil(cls, server.port());
    signInThrough(*client, QStringLiteral("Ученик 5А"));
    if (QTest::currentTestFailed())
        return;
    clickAnswered(*client, Ctl::Button4);
    click(client->form1()->control(Ctl::CheckBox1));
    click(client->form1()->control(Ctl::CheckBox2));
    clickAnswered(*client, Ctl::Button1);
    click(client->form1()->control(Ctl::RadioButton2));
    clickAnswered(*client, Ctl::Button1);
    if (QTest::currentTestFailed())
        return;
    click(client->form1()->control(Ctl::Button3));
    QTRY_VERIFY_WITH_TIMEOUT(!client->form1()->isVisible(), kWaitMs);
    const std::string log = cls.log("pc1");
    const std::vector<const char*> firstTwo(kExampleLog.begin(), kExampleLog.begin() + 8);
    QCOMPARE(log.substr(0, WorkDir::crlf(firstTwo).size()), WorkDir::crlf(firstTwo));
    QVERIFY2(log.find(cp1251::fromUtf8(" Оценка: ")) != std::string::npos, log.c_str());
}

// A client on a thread of its own that connects over TLS, says a good Hello and then neither
// reads nor writes: nothing runs its socket's events, so what the server sends stays unread.
class DeafClient {
public:
    explicit DeafClient(quint16 port) {
        thread_ = std::thread([this, port] {
            QSslSocket socket;
            socket.setPeerVerifyMode(QSslSocket::VerifyNone);
            socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            if (socket.waitForEncrypted(kWaitMs)) {
                socket.write(helloFrame(QStringLiteral("deaf")));
                socket.waitForBytesWritten(kWaitMs);
                descriptor_ = socket.socketDescriptor();
            }
            ready_ = true;
            for (int i = 0; i < 600 && !stop_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            socket.abort();
        });
    }
    ~DeafClient() {
        stop_ = true;
        thread_.join();
    }
    // Waits until the Hello is out; whether it is.
    bool helloSent() {
        for (int i = 0; i < kWaitMs / 50 && !ready_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return descriptor_ >= 0;
    }
    // The bytes that came in and lie unread.
    int unread() const {
        int bytes = 0;
        return ::ioctl(static_cast<int>(descriptor_), FIONREAD, &bytes) == 0 ? bytes : -1;
    }

private:
    std::thread thread_;
    std::atomic<bool> ready_ = false;
    std::atomic<bool> stop_ = false;
    std::atomic<qintptr> descriptor_ = -1;
};

} // namespace

class LessonSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void closedForWhatItSends_data();
    void closedForWhatItSends();
    void idleConnectionsBounded();
    void heardAgainAfterConnectionsReset();
    void deafClientGivenUp();
    void discoveryFloodAnsweredSparingly();
    void foundAcrossNamespaces();
};

void LessonSafetyTest::closedForWhatItSends_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise(64 * 1024, '\0');
    QRandomGenerator random(20240611);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QTest::newRow("random bytes without TLS") << false << noise;
    QTest::newRow("random bytes inside TLS") << true << noise;
    // A Hello's header claiming a gigabyte, and not a byte of it.
    QTest::newRow("a gigabyte's header") << true << QByteArray::fromHex("0140000000");
    QTest::newRow("a server's frame first") << true << net::frame(net::Type::FilesDone);
}

void LessonSafetyTest::closedForWhatItSends() {
    QFETCH(bool, tls);
    QFETCH(QByteArray, bytes);
    ClassFolder cls(twoQuestions());
    Server server(cls.dir.folderPath(), cls.keys.path());
    std::unique_ptr<QTcpSocket> socket;
    if (tls) {
        auto secure = tlsTo(server.port());
        QTRY_VERIFY_WITH_TIMEOUT(secure->isEncrypted(), kWaitMs);
        socket = std::move(secure);
    } else {
        socket = std::make_unique<QTcpSocket>();
        QObject::connect(socket.get(), &QIODevice::readyRead, socket.get(),
                         [s = socket.get()] { s->readAll(); });
        socket->connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::ConnectedState, kWaitMs);
    }
    socket->write(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, kAtOnceMs);
    // Nothing of the class folder was touched.
    QCOMPARE(QDir(cls.dir.folderPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList());
    stillServes(server, cls);
}

void LessonSafetyTest::idleConnectionsBounded() {
    ClassFolder cls(twoQuestions());
    Server server(cls.dir.folderPath(), cls.keys.path());
    const int before = socketsOf(server.pid());
    QVERIFY(before > 0);

    QObject scope;
    QList<QTcpSocket*> idle;
    QElapsedTimer sinceOpened;
    sinceOpened.start();
    for (int i = 0; i < 500; ++i) {
        auto* socket = new QTcpSocket(&scope);
        socket->connectToHost(QStringLiteral("127.0.0.1"), server.port());
        idle << socket;
    }
    const auto open = [&idle] {
        return std::count_if(idle.cbegin(), idle.cend(), [](const QTcpSocket* s) {
            return s->state() != QAbstractSocket::UnconnectedState;
        });
    };
    // Those past the bound are closed at once; the server holds no more than the bound.
    QTRY_VERIFY2_WITH_TIMEOUT(open() <= kMaxUnadmitted, qPrintable(QString::number(open())),
                              kHelloMs / 2);
    const int held = socketsOf(server.pid()) - before;
    QVERIFY2(held <= kMaxUnadmitted, qPrintable(QString::number(held)));
    const qint64 memory = residentKib(server.pid());
    QVERIFY2(memory > 0 && memory < kMemoryBoundKib, qPrintable(QString::number(memory)));

    // A pupil that comes meanwhile gets in once the idle ones are given up.
    auto client = pupil(cls, server.port(), QStringLiteral("pc2"));
    QTRY_VERIFY_WITH_TIMEOUT(client->windows() != nullptr, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(open(), 0, kHelloMs + 2000 - sinceOpened.elapsed());
    client.reset();
    stillServes(server, cls);
}

void LessonSafetyTest::heardAgainAfterConnectionsReset() {
    ClassFolder cls(twoQuestions());
    Server server(cls.dir.folderPath(), cls.keys.path());
    {
        // Connections that come in a crowd and go before their time is up, as a scan's do.
        QObject scope;
        for (int i = 0; i < 500; ++i)
            (new QTcpSocket(&scope))->connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QTest::qWait(1000);
        for (QTcpSocket* socket : scope.findChildren<QTcpSocket*>())
            socket->abort();
    }
    auto client = pupil(cls, server.port(), QStringLiteral("pc2"));
    QVERIFY(QTest::qWaitFor([&client] { return client->windows() != nullptr; }, kWaitMs));
    client.reset();
    stillServes(server, cls);
}

void LessonSafetyTest::deafClientGivenUp() {
    ClassFolder cls(twoQuestions());
    Server server(cls.dir.folderPath(), cls.keys.path());
    const int before = socketsOf(server.pid());
    {
        DeafClient deaf(server.port());
        QVERIFY(deaf.helloSent());
        QElapsedTimer sinceHello;
        sinceHello.start();
        // Admitted: its attempt opened, its files on their way.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cls.dir.path("deaf")), kWaitMs);
        QCOMPARE(socketsOf(server.pid()), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(deaf.unread() > 64 * 1024, net::kSilentMs / 2);
        // Given up for its silence, and within bounded memory all along.
        QTRY_COMPARE_WITH_TIMEOUT(socketsOf(server.pid()), before,
                                  net::kSilentMs + 2000 - sinceHello.elapsed());
        QVERIFY2(sinceHello.elapsed() > net::kSilentMs - 1000,
                 qPrintable(QString::number(sinceHello.elapsed())));
    }
    stillServes(server, cls);
}

void LessonSafetyTest::discoveryFloodAnsweredSparingly() {
    ClassFolder cls(twoQuestions());
    Server server(cls.dir.folderPath(), cls.keys.path());
    QUdpSocket asker;
    QVERIFY(asker.bind(QHostAddress::LocalHost, 0));
    const QHostAddress loopback(QHostAddress::LocalHost);
    const QByteArray request = net::discoveryRequest();
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    for (int i = 0; i < 200; ++i)
        asker.writeDatagram(request, loopback, server.port());
    // Everything answered within the first second of the flood.
    QTest::qWait(800);
    int answers = 0;
    while (asker.hasPendingDatagrams()) {
        QByteArray datagram(static_cast<int>(asker.pendingDatagramSize()), '\0');
        asker.readDatagram(datagram.data(), datagram.size());
        const auto answer = net::parseDiscoveryAnswer(datagram);
        QVERIFY(answer.has_value());
        QCOMPARE(answer->first, server.port());
        ++answers;
    }
    QVERIFY2(answers >= 1 && answers <= 4, qPrintable(QString::number(answers)));
    // A second later a search is answered again.
    QTest::qWait(static_cast<int>(std::max<qint64>(0, 1100 - sinceFlood.elapsed())));
    asker.writeDatagram(request, loopback, server.port());
    QTRY_VERIFY_WITH_TIMEOUT(asker.hasPendingDatagrams(), kWaitMs);
    stillServes(server, cls);
}

void LessonSafetyTest::foundAcrossNamespaces() {
    NetNamespaces ns(1 + static_cast<int>((QCoreApplication::applicationPid() + 97) % 250));
    if (!ns.skipReason().isEmpty())
        QSKIP(qPrintable(ns.skipReason()));
    ClassFolder cls(twoQuestions());
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    ns.start(server, ns.a(), QStringLiteral(QWST_SERVE_PATH),
             {cls.dir.folderPath(), QStringLiteral("--port"), QString::number(net::kDefaultPort),
              QStringLiteral("--code"), kCode, QStringLiteral("--keys"), cls.keys.path()});
    auto stopServer = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(kWaitMs);
    });
    QVERIFY(server.waitForStarted(kWaitMs));
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += server.readAll()).contains("Сертификат: ") ||
                                 server.state() == QProcess::NotRunning,
                             kWaitMs);
    QVERIFY2(server.state() == QProcess::Running, said.constData());

    // The pupil's program with a home of its own; fontconfig's cache goes elsewhere, so that
    // the home holds only what the program itself writes.
    QTemporaryDir elsewhere;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), cls.pupilHome.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), elsewhere.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    ns.start(program, ns.b(), QStringLiteral(PROGRAM_PATH),
             {QStringLiteral("--connect"), QStringLiteral("--computer"), QStringLiteral("pc1"),
              QStringLiteral("--code"), kCode});
    auto stopProgram = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(kWaitMs);
    });
    QVERIFY(program.waitForStarted(kWaitMs));

    // The server opens the computer's attempt as the program connects, and the program records
    // the certificate once it is admitted.
    const QString record =
        cls.pupilHome.filePath(QStringLiteral(".local/share/knowledge-check/servers"));
    QTRY_VERIFY2_WITH_TIMEOUT(
        (QFileInfo::exists(cls.dir.path("pc1/PROFILE.pro")) && QFileInfo::exists(record)) ||
            program.state() == QProcess::NotRunning,
        qPrintable(QString::fromUtf8(program.readAll())), 2 * kWaitMs);
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QString::fromUtf8(program.readAll())));
    program.terminate();
    QVERIFY(program.waitForFinished(kWaitMs));
    QCOMPARE(filesUnder(cls.pupilHome.path()),
             QStringList{QStringLiteral(".local/share/knowledge-check/servers")});
}

QTEST_MAIN(LessonSafetyTest)
#include "tst_lessonsafety.moc"
