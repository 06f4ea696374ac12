#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <optional>
#include <utility>

class QUdpSocket;

// Finding the teacher's computer on the local network. A pupil's program broadcasts one
// request over UDP; every server that hears it answers with its TCP port and its name. The
// request is as long as the longest answer can be, so an answer never carries more than the
// request that asked for it.
namespace net {

// The request: this line, then zero bytes up to kDiscoveryRequestSize.
inline constexpr char kDiscoveryRequestLine[] = "QWST-FIND 1\n";
inline constexpr int kDiscoveryRequestSize = 128;
// The answer: this line, the port in decimal and a line end, the name and a line end.
inline constexpr char kDiscoveryAnswerLine[] = "QWST-HERE 1\n";
inline constexpr int kMaxServerName = 64; // bytes of UTF-8

QByteArray discoveryRequest();
bool isDiscoveryRequest(QByteArrayView datagram);
// The answer naming `tcpPort` and `serverName`, the name cut to kMaxServerName bytes at a
// character's end, with any control character in it made "?".
QByteArray discoveryAnswer(quint16 tcpPort, const QString& serverName);
// The port and the name of a well-formed answer: the port 1..65535 without leading zeros, the
// name valid UTF-8 of at most kMaxServerName bytes without a control character, nothing after
// its line end.
std::optional<std::pair<quint16, QString>> parseDiscoveryAnswer(QByteArrayView datagram);

// Answers the requests that reach a UDP port, at most kAnswersPerSecond in any one second in
// all, whoever asks: a flood of requests, forged senders included, costs the network no more
// than that. Never blocks, and reads a bounded number of datagrams each time the event loop
// hands it the socket, so a flood leaves the loop free for everything else.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswersPerSecond = 4;
    // Datagrams read before the event loop gets its turn again.
    static constexpr int kDatagramsPerWake = 32;

    explicit DiscoveryResponder(QObject* parent = nullptr);
    ~DiscoveryResponder() override;

    // Listens on `port` (0: any free port, see port()) on every IPv4 address, shared with
    // other listeners on the same port. False, with error(), when the port cannot be had.
    bool start(quint16 port, const QString& serverName, quint16 tcpPort);
    quint16 port() const;
    QString error() const { return error_; }

    // Datagrams read so far: those answered, and those that were no request or came while the
    // answers of the last second were used up.
    int answered() const { return answered_; }
    int dropped() const { return dropped_; }

private:
    void readSome();
    bool takeToken();

    QUdpSocket* socket_ = nullptr;
    QByteArray answer_;
    QString error_;
    int answered_ = 0;
    int dropped_ = 0;
    // When each of the last kAnswersPerSecond answers went out, oldest first in a ring: a
    // token comes back one second after it was spent.
    QElapsedTimer clock_;
    std::array<qint64, kAnswersPerSecond> spentAt_{};
    int spentCount_ = 0;
    int oldest_ = 0;
};

struct FoundServer {
    QHostAddress address;
    quint16 port = 0; // the server's TCP port, as it answered
    QString name;
    bool operator==(const FoundServer&) const = default;
};

// Asks the local network for servers: the request goes to 255.255.255.255, to the broadcast
// address of every IPv4 interface that is up and can broadcast, and to any target added; the
// well-formed answers that come within the wait are handed on by finished(), one per address
// and port, sorted by name.
class DiscoveryFinder : public QObject {
    Q_OBJECT
public:
    // Servers kept at most, far beyond the classrooms of one school; a flood of answers beyond
    // this is read and let go.
    static constexpr int kMaxFound = 64;

    explicit DiscoveryFinder(QObject* parent = nullptr);
    ~DiscoveryFinder() override;

    // Another place to ask, on the port given to find() or on `port` when it is not 0.
    void addTarget(const QHostAddress& address, quint16 port = 0);
    // Sends the request and emits finished() once, `waitMs` later. A find while one runs ends
    // that one unfinished and starts afresh.
    void find(quint16 port, int waitMs);

signals:
    void finished(const QList<FoundServer>& servers);

private:
    void readSome();
    void finish();

    QList<std::pair<QHostAddress, quint16>> targets_;
    QUdpSocket* socket_ = nullptr;
    QTimer deadline_;
    QList<FoundServer> found_;
};

} // namespace net
