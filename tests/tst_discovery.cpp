/*
 * Exercises the discovery exchange over real UDP sockets: a finder sends requests, a responder
 * answers with its port and name, and the finder hands on the sorted list. Most tests run both
 * ends in one process, so the waiting helpers must turn the event loop for datagrams to be read.
 * Where the finder alone is on trial, AnsweringServer plays the other end and sends prepared
 * bytes; where the responder alone is, a plain socket asks and the answered and dropped counters
 * tell what became of each datagram. The last test starts two processes in separate network
 * namespaces instead.
 */
#include "Discovery.h"
#include "NetNamespaces.h"
#include "Protocol.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <optional>

using net::DiscoveryFinder;
using net::DiscoveryResponder;
using net::FoundServer;

namespace {

constexpr int kFindMs = 300;
// An upper bound for waits, not a fixed delay: the waits that use it end as soon as their
// condition holds.
constexpr int kSettleMs = 5000;
const QHostAddress kLoopback(QHostAddress::LocalHost);

// What one find hands on, or nothing when finished() never came.
std::optional<QList<FoundServer>> findWith(DiscoveryFinder& finder, quint16 port) {
    // The optional keeps two outcomes apart: an empty list means the find ended with no server, no
    // value means it never ended.
    std::optional<QList<FoundServer>> result;
    // Connected before find() starts, so a finished() sent at any later moment is caught. The
    // lambda holds a reference to a local, which is why the connection is cut before returning;
    // the finder outlives this call.
    const auto c = QObject::connect(&finder, &DiscoveryFinder::finished,
                                    [&result](const QList<FoundServer>& s) { result = s; });
    finder.find(port, kFindMs);
    const bool came =
        QTest::qWaitFor([&result] { return result.has_value(); }, kFindMs + kSettleMs);
    QObject::disconnect(c);
    return came ? result : std::nullopt;
}

// The servers found through the loopback target; the broadcasts of the machine's own
// interfaces may reach the same listeners at its other addresses too.
QList<FoundServer> atLoopback(const QList<FoundServer>& servers) {
    // The order of the input is kept, so comparing the result with an expected list also checks
    // the sorting.
    QList<FoundServer> out;
    for (const FoundServer& s : servers)
        if (s.address == kLoopback)
            out.append(s);
    return out;
}

// Port 0 lets the system pick a free one. The parent owns the socket even when binding fails and
// null is returned, so callers check the pointer and delete nothing.
QUdpSocket* boundSocket(QObject* parent) {
    auto* s = new QUdpSocket(parent);
    if (!s->bind(kLoopback, 0))
        return nullptr;
    return s;
}

// Needs a datagram to be pending. The buffer takes exactly its size, so a comparison with the
// result covers the length as well as the bytes.
QByteArray readOne(QUdpSocket& s) {
    QByteArray d(static_cast<qsizetype>(s.pendingDatagramSize()), '\0');
    s.readDatagram(d.data(), d.size());
    return d;
}

// A server of a test's own that answers each request with the given datagrams, in order.
// With `once`, only the first request is answered.
struct AnsweringServer {
    QUdpSocket socket;
    int requests = 0;

    explicit AnsweringServer(const QList<QByteArray>& answers, bool once = false) {
        // The answers are captured by value, so the caller's list may be a temporary. The lambda
        // also holds `this`, so the object must stay where it was built.
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this, answers, once] {
            // Reads until nothing is pending: readyRead is not sent again for datagrams left in
            // the queue, and a later request would go unanswered.
            while (socket.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 fromPort = 0;
                // Reading into no buffer still takes the datagram off the queue. Its content is
                // lost, and only the sender's address and port are kept for the answer.
                socket.readDatagram(nullptr, 0, &from, &fromPort);
                // The count goes up before `once` is looked at, so ignored requests are counted
                // too. With `once`, the first makes it 1 and is answered; the second makes it 2
                // and is skipped, but still read.
                if (++requests > 1 && once)
                    continue;
                for (const QByteArray& a : answers)
                    socket.writeDatagram(a, from, fromPort);
            }
        });
    }
    bool listen() { return socket.bind(QHostAddress::AnyIPv4, 0); }
};

// Reads all the responder has been sent, waiting until it has read nothing new for a while.
void settle(const DiscoveryResponder& r) {
    // No sum of the counters equals -1, so at least one round is waited. It ends after a 50 ms
    // wait that changed nothing, or after 5000 / 50 = 100 rounds; running out of rounds is not
    // reported, so callers check the counters themselves.
    int seen = -1;
    for (int round = 0; round < kSettleMs / 50 && seen != r.answered() + r.dropped(); ++round) {
        seen = r.answered() + r.dropped();
        QTest::qWait(50);
    }
}

} // namespace

class DiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void answerText_data();
    void answerText();
    void findsResponder();
    void onlyRequestsAnswered_data();
    void onlyRequestsAnswered();
    void finderTakesWellFormedAnswers_data();
    void finderTakesWellFormedAnswers();
    void listedByName_data();
    void listedByName();
    void foundListBounded();
    void floodAnsweredAtLimitedRate();
    void floodReadInTurns();
    void twoRespondersBothFound();
    void portTakenSaysSo();
    void acrossNamespaces();
};

void DiscoveryTest::answerText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("plain") << QStringLiteral("teacher") << QByteArray("QWST-HERE 1\n80\nteacher\n");
    QTest::newRow("Cyrillic") << QString::fromUtf8("Кабинет")
                              << QByteArray("QWST-HERE 1\n80\n") +
                                     QString::fromUtf8("Кабинет").toUtf8() + '\n';
    // Seventy one-byte letters are cut to 64: the limit is on the bytes of the name.
    QTest::newRow("cut at 64 bytes")
        << QString(70, QLatin1Char('x'))
        << QByteArray("QWST-HERE 1\n80\n") + QByteArray(64, 'x') + '\n';
    // "a" and 32 letters of two bytes make 65 bytes: the last letter is left out, never halved.
    QTest::newRow("cut before a letter that would not fit")
        << QStringLiteral("a") + QString(32, QChar(0x0416))
        << QByteArray("QWST-HERE 1\n80\na") + QString(31, QChar(0x0416)).toUtf8() + '\n';
    // Each control character becomes one "?". A line break kept in the name would add a line to
    // the answer, and the finder refuses an answer with a line after the name.
    QTest::newRow("line break and tab made safe")
        << QStringLiteral("a\nb\tc") << QByteArray("QWST-HERE 1\n80\na?b?c\n");
}

void DiscoveryTest::answerText() {
    QFETCH(QString, name);
    QFETCH(QByteArray, answer);
    QCOMPARE(net::discoveryAnswer(80, name), answer);
    // Whatever the name, the answer is one the finder takes, and never longer than a request.
    QVERIFY(net::parseDiscoveryAnswer(answer).has_value());
    // The longest answer among these rows has 12 bytes of first line, 3 of port, 64 of name and a
    // line end: 80 in all.
    QVERIFY(answer.size() <= net::kDiscoveryRequestSize);
}

void DiscoveryTest::findsResponder() {
    DiscoveryResponder responder;
    const QString name = QString::fromUtf8("Кабинет 12");
    // The first argument is the port to listen on, with 0 for a free one, read back through
    // port(). The last is the number told to finders, which need not be open here.
    QVERIFY2(responder.start(0, name, 47321), qPrintable(responder.error()));

    DiscoveryFinder finder;
    finder.addTarget(kLoopback);
    const auto found = findWith(finder, responder.port());
    QVERIFY(found.has_value());
    QCOMPARE(atLoopback(*found), (QList<FoundServer>{{kLoopback, 47321, name}}));
    // Entries that came through other addresses of the machine are allowed, but they must carry
    // this responder's name.
    for (const FoundServer& s : *found)
        QCOMPARE(s.name, name);
}

void DiscoveryTest::onlyRequestsAnswered_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("answered");
    const QByteArray request = net::discoveryRequest();
    // Changes one byte in a copy of the request. The text line fills bytes 0 to 11, with the
    // version digit at 10 and the line end at 11; the zero padding starts at 12.
    auto with = [&request](int at, char c) {
        QByteArray d = request;
        d[at] = c;
        return d;
    };
    QTest::newRow("the request") << request << true;
    QTest::newRow("one byte short") << request.chopped(1) << false;
    // The added byte is zero like the padding before it, so the length alone makes this one wrong.
    QTest::newRow("one byte longer") << request + '\0' << false;
    QTest::newRow("twice as long") << request + request << false;
    QTest::newRow("the line alone") << QByteArray("QWST-FIND 1\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("lower case") << with(0, 'q') << false;
    QTest::newRow("another version") << with(10, '2') << false;
    QTest::newRow("no line end") << with(11, ' ') << false;
    QTest::newRow("padding not zero at its start") << with(12, 'x') << false;
    QTest::newRow("padding not zero at its end") << with(127, '\1') << false;
    // If answers were answered in turn, two responders could keep each other busy without end.
    QTest::newRow("an answer sent back") << net::discoveryAnswer(1, QStringLiteral("x")) << false;
}

void DiscoveryTest::onlyRequestsAnswered() {
    QFETCH(QByteArray, datagram);
    QFETCH(bool, answered);
    DiscoveryResponder responder;
    QVERIFY2(responder.start(0, QStringLiteral("teacher"), 4000), qPrintable(responder.error()));
    QObject scope;
    QUdpSocket* asker = boundSocket(&scope);
    QVERIFY(asker);
    QCOMPARE(asker->writeDatagram(datagram, kLoopback, responder.port()), datagram.size());
    // Waits for either counter, so a refused datagram must be counted as dropped, the empty one
    // included. A datagram counted nowhere would time out here.
    QTRY_COMPARE_WITH_TIMEOUT(responder.answered() + responder.dropped(), 1, kSettleMs);
    QCOMPARE(responder.answered(), answered ? 1 : 0);
    if (answered) {
        QTRY_VERIFY_WITH_TIMEOUT(asker->hasPendingDatagrams(), kSettleMs);
        QCOMPARE(readOne(*asker), net::discoveryAnswer(4000, QStringLiteral("teacher")));
    } else {
        // An answer is sent while the request is read, so by now it would have arrived.
        QVERIFY(!asker->hasPendingDatagrams());
    }
}

void DiscoveryTest::finderTakesWellFormedAnswers_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("copies"); // how many times each request is answered
    QTest::addColumn<int>("port");   // the port found, 0 for nothing found
    QTest::addColumn<QString>("name");
    const QByteArray head("QWST-HERE 1\n");
    // Each of the 32 letters takes two bytes in UTF-8, which makes 64 bytes, the longest name
    // taken.
    const QString cyrillic64 = QString(32, QChar(0x0416));
    QTest::newRow("well formed") << head + "8080\nroom\n" << 1 << 8080 << QStringLiteral("room");
    QTest::newRow("answered twice, listed once") << head + "8080\nroom\n"
                                                 << 2 << 8080 << QStringLiteral("room");
    QTest::newRow("empty name") << head + "1\n\n" << 1 << 1 << QString();
    QTest::newRow("name of 64 bytes") << head + "65535\n" + cyrillic64.toUtf8() + '\n'
                                      << 1 << 65535 << cyrillic64;
    // One byte over the limit. The finder refuses such an answer whole, while the answering side
    // cuts a long name before sending.
    QTest::newRow("name of 65 bytes") << head + "80\n" + QByteArray(65, 'x') + '\n'
                                      << 1 << 0 << QString();
    QTest::newRow("port 0") << head + "0\nroom\n" << 1 << 0 << QString();
    // One above the highest port. Forced into 16 bits it would turn into 0, so the range has to be
    // checked before narrowing.
    QTest::newRow("port 65536") << head + "65536\nroom\n" << 1 << 0 << QString();
    QTest::newRow("port with a leading zero") << head + "080\nroom\n" << 1 << 0 << QString();
    QTest::newRow("port with a sign") << head + "+80\nroom\n" << 1 << 0 << QString();
    QTest::newRow("no port") << head + "\nroom\n" << 1 << 0 << QString();
    QTest::newRow("no name line") << head + "80\n" << 1 << 0 << QString();
    QTest::newRow("name without its line end") << head + "80\nroom" << 1 << 0 << QString();
    QTest::newRow("a line after the name") << head + "80\nroom\nmore\n" << 1 << 0 << QString();
    QTest::newRow("another version")
        << QByteArray("QWST-HERE 2\n80\nroom\n") << 1 << 0 << QString();
    QTest::newRow("the request itself") << net::discoveryRequest() << 1 << 0 << QString();
    // The byte C3 opens a two-byte letter, but "o" cannot continue it. The letter after a hex
    // escape in these strings must not be a hex digit, or the compiler would read it as part of
    // the escape.
    QTest::newRow("name not UTF-8") << head + "80\nro\xC3om\n" << 1 << 0 << QString();
    QTest::newRow("control character in the name") << head + "80\nro\x1bom\n"
                                                   << 1 << 0 << QString();
}

void DiscoveryTest::finderTakesWellFormedAnswers() {
    QFETCH(QByteArray, answer);
    QFETCH(int, copies);
    QFETCH(int, port);
    QFETCH(QString, name);
    AnsweringServer server(QList<QByteArray>(copies, answer));
    QVERIFY(server.listen());
    DiscoveryFinder finder;
    finder.addTarget(kLoopback);
    const auto found = findWith(finder, server.socket.localPort());
    QVERIFY(found.has_value());
    // Without this, the rows that expect nothing would also pass when no request reached the
    // server at all.
    QVERIFY(server.requests > 0);
    const QList<FoundServer> expected =
        port == 0 ? QList<FoundServer>{}
                  : QList<FoundServer>{{kLoopback, static_cast<quint16>(port), name}};
    QCOMPARE(atLoopback(*found), expected);
}

void DiscoveryTest::listedByName_data() {
    QTest::addColumn<QStringList>("names"); // as they answer, the first on port 6000 and so on
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("in order") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                              << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("reversed") << QStringList{QStringLiteral("b"), QStringLiteral("a")}
                              << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // By character code the order would be A, C, b, since capitals come before small letters
    // there.
    QTest::newRow("capitals do not come first")
        << QStringList{QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("A")}
        << QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("C")};
    QTest::newRow("Cyrillic") << utf8Lines({"кабинет 2", "Кабинет 1", "актовый зал"})
                              << utf8Lines({"актовый зал", "Кабинет 1", "кабинет 2"});
}

void DiscoveryTest::listedByName() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, listed);
    QList<QByteArray> answers;
    // Each name gets a port of its own, so the comparison also shows that a port stays with its
    // name when the list is sorted.
    for (int i = 0; i < names.size(); ++i)
        answers.append(net::discoveryAnswer(static_cast<quint16>(6000 + i), names[i]));
    AnsweringServer server(answers);
    QVERIFY(server.listen());
    DiscoveryFinder finder;
    finder.addTarget(kLoopback);
    const auto found = findWith(finder, server.socket.localPort());
    QVERIFY(found.has_value());
    QList<FoundServer> expected;
    // The port is found again from the name's place in `names`: for the reversed row, "a" stands
    // at index 1 and so has port 6001. The names within a row must therefore differ.
    for (const QString& name : listed)
        expected.append({kLoopback, static_cast<quint16>(6000 + names.indexOf(name)), name});
    QCOMPARE(atLoopback(*found), expected);
}

void DiscoveryTest::foundListBounded() {
    QList<QByteArray> answers;
    // The answers differ only in their port, which is enough to make each one a separate server,
    // 16 more than the list may hold.
    for (int i = 0; i < DiscoveryFinder::kMaxFound + 16; ++i)
        answers.append(
            net::discoveryAnswer(static_cast<quint16>(6000 + i), QStringLiteral("room")));
    // One burst is enough to overfill the list. A request arriving through another address of the
    // machine would otherwise set off a further burst.
    AnsweringServer server(answers, true);
    QVERIFY(server.listen());
    DiscoveryFinder finder;
    finder.addTarget(kLoopback);
    const auto found = findWith(finder, server.socket.localPort());
    QVERIFY(found.has_value());
    // The whole list is counted, not just the loopback part: the bound covers all entries, and the
    // one answered request may have come through another address.
    QCOMPARE(found->size(), DiscoveryFinder::kMaxFound);
}

void DiscoveryTest::floodAnsweredAtLimitedRate() {
    DiscoveryResponder responder;
    QVERIFY2(responder.start(0, QStringLiteral("teacher"), 4000), qPrintable(responder.error()));
    QObject scope;
    QUdpSocket* asker = boundSocket(&scope);
    QVERIFY(asker);
    const QByteArray request = net::discoveryRequest();
    // Started before the first request goes out, so the time spent in settle() counts towards the
    // 1100 ms waited for below.
    QElapsedTimer sinceFlood;
    sinceFlood.start();
    for (int i = 0; i < 200; ++i)
        asker->writeDatagram(request, kLoopback, responder.port());
    settle(responder);

    // The kernel may have let some of the flood go; of those read, a second's worth is answered.
    QVERIFY2(responder.dropped() >= 100, qPrintable(QString::number(responder.dropped())));
    QVERIFY2(responder.answered() >= 1 && responder.answered() <= 5,
             qPrintable(QString::number(responder.answered())));
    int answers = 0;
    while (asker->hasPendingDatagrams()) {
        QCOMPARE(readOne(*asker), net::discoveryAnswer(4000, QStringLiteral("teacher")));
        ++answers;
    }
    // Each answer counted must have arrived at the asker, and nothing beyond them.
    QCOMPARE(answers, responder.answered());

    // A second after the flood the answers are there again.
    QTRY_VERIFY_WITH_TIMEOUT(sinceFlood.elapsed() > 1100, 3000);
    const int before = responder.answered();
    asker->writeDatagram(request, kLoopback, responder.port());
    QTRY_VERIFY_WITH_TIMEOUT(asker->hasPendingDatagrams(), kSettleMs);
    QCOMPARE(responder.answered(), before + 1);
}

void DiscoveryTest::floodReadInTurns() {
    DiscoveryResponder responder;
    QVERIFY2(responder.start(0, QStringLiteral("teacher"), 4000), qPrintable(responder.error()));
    QObject scope;
    QUdpSocket* asker = boundSocket(&scope);
    QVERIFY(asker);
    // A timer that runs whenever the event loop has a turn, noting how much of the flood is read.
    QList<int> readAtTick;
    QTimer tick;
    // An interval of zero makes the timer fire on each pass of the event loop, between the
    // responder's turns at reading.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, &scope,
                     [&] { readAtTick.append(responder.answered() + responder.dropped()); });
    for (int i = 0; i < 200; ++i)
        asker->writeDatagram(QByteArray(1, 'x'), kLoopback, responder.port());
    tick.start();
    settle(responder);
    tick.stop();
    const int total = responder.answered() + responder.dropped();
    // The flood must be larger than two turns can read, or reading it in parts would show little.
    QVERIFY2(total > 2 * DiscoveryResponder::kDatagramsPerWake, qPrintable(QString::number(total)));
    // One sample strictly between nothing and everything proves that the event loop had a turn in
    // mid-flood. Samples of only 0 and the total would mean that it was all read in one go.
    const bool between = std::any_of(readAtTick.cbegin(), readAtTick.cend(),
                                     [total](int n) { return n > 0 && n < total; });
    QVERIFY2(between, "the whole flood was read in one turn of the event loop");
}

void DiscoveryTest::twoRespondersBothFound() {
    DiscoveryResponder first;
    DiscoveryResponder second;
    QVERIFY2(first.start(0, QString::fromUtf8("Б-кабинет"), 5001), qPrintable(first.error()));
    QVERIFY2(second.start(0, QString::fromUtf8("А-кабинет"), 5002), qPrintable(second.error()));

    DiscoveryFinder finder;
    finder.addTarget(kLoopback);
    // This target has its own port; the one without a port uses the port given to find(). The
    // responder added last is expected first, because its name sorts first.
    finder.addTarget(kLoopback, second.port());
    const auto found = findWith(finder, first.port());
    QVERIFY(found.has_value());
    QCOMPARE(atLoopback(*found),
             (QList<FoundServer>{{kLoopback, 5002, QString::fromUtf8("А-кабинет")},
                                 {kLoopback, 5001, QString::fromUtf8("Б-кабинет")}}));
}

void DiscoveryTest::portTakenSaysSo() {
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::AnyIPv4, 0)); // no sharing allowed by its holder
    DiscoveryResponder responder;
    QVERIFY(!responder.start(taken.localPort(), QStringLiteral("teacher"), 4000));
    QVERIFY2(responder.error().contains(QString::number(taken.localPort())),
             qPrintable(responder.error()));
    // After a failed start no port is reported, so port() also tells whether the responder is
    // listening.
    QCOMPARE(responder.port(), quint16(0));
}

void DiscoveryTest::acrossNamespaces() {
    const QString probe =
        QCoreApplication::applicationDirPath() + QStringLiteral("/discovery_probe");
    QVERIFY2(QFileInfo(probe).isExecutable(), qPrintable(probe));
    // Gives a number from 1 to 250, so that test runs going on at the same time seldom share one:
    // process 1234 gives 1234 % 250 + 1 = 235.
    NetNamespaces ns(1 + static_cast<int>(QCoreApplication::applicationPid() % 250));
    if (!ns.skipReason().isEmpty())
        QSKIP(qPrintable(ns.skipReason()));

    const QString name = QString::fromUtf8("Учитель в A");
    const QString port = QString::number(net::kDefaultPort);
    QProcess server;
    // With error output merged in, a server that fails to start shows its message in the
    // comparison with "ready" below.
    server.setProcessChannelMode(QProcess::MergedChannels);
    ns.start(server, ns.a(), probe,
             {QStringLiteral("--serve"), name, port, QStringLiteral("4100")});
    // A failed check returns from the test at once, so the guard is what stops the server on each
    // way out. It is declared after `server` and therefore runs before that object is destroyed.
    auto stopServer = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(NetNamespaces::kCommandMs);
    });
    QVERIFY(server.waitForStarted(NetNamespaces::kCommandMs));
    // The second condition ends the wait early when the server has died without printing a line.
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() == QProcess::NotRunning,
                             NetNamespaces::kCommandMs);
    QCOMPARE(server.readLine().trimmed(), QByteArray("ready"));

    QProcess finder;
    ns.start(finder, ns.b(), probe, {QStringLiteral("--find"), port, QStringLiteral("1000")});
    QVERIFY(finder.waitForFinished(NetNamespaces::kCommandMs));
    QCOMPARE(finder.exitCode(), 0);
    const QString out = QString::fromUtf8(finder.readAllStandardOutput()).trimmed();
    // The whole output is compared, so a second server in the list would fail the test as well.
    QCOMPARE(out, QStringLiteral("%1 4100 %2").arg(ns.addressA(), name));
}

QTEST_GUILESS_MAIN(DiscoveryTest)
#include "tst_discovery.moc"
