/*
 * Lets a program find lesson servers on the local network by UDP. The finder broadcasts a request
 * of fixed size, and the responder answers with a text line, its TCP port and its name. The finder
 * collects the answers until its deadline, then emits them sorted, once for each address and port.
 * Both sides read through the same bounded loop, so a flood of datagrams cannot hold the event
 * loop. The responder must be started before it answers, and its answers are limited by a ring of
 * send times.
 */
#include "Discovery.h"

#include <QNetworkInterface>
#include <QStringDecoder>
#include <QUdpSocket>
#include <algorithm>

namespace net {

namespace {

// Large enough for a request and one byte more, which tells a longer datagram from a request;
// the kernel lets go of whatever a datagram holds beyond it.
constexpr int kReadBuffer = kDiscoveryRequestSize + 1;
constexpr qint64 kTokenBackMs = 1000;

QByteArray requestLine() {
    return QByteArray(kDiscoveryRequestLine);
}
QByteArray answerLine() {
    return QByteArray(kDiscoveryAnswerLine);
}

bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The port of an answer: decimal digits, no leading zero, 1..65535.
std::optional<quint16> parsePort(QByteArrayView digits) {
    // Five digits at most keep the value below 100000, so the sum cannot overflow. Refusing a
    // leading zero also rules out port 0.
    if (digits.isEmpty() || digits.size() > 5 || digits.front() == '0')
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // "70000" passes the length test and is refused here.
    if (value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// Reads at most DiscoveryResponder::kDatagramsPerWake datagrams, each cut to kReadBuffer bytes,
// handing each to `take`. Each datagram read sets the socket's notifier going again, so what is
// left is read on the event loop's next turn, once it has seen to everything else.
template <class Take> void readSomeDatagrams(QUdpSocket& socket, Take&& take) {
    for (int i = 0; i < DiscoveryResponder::kDatagramsPerWake && socket.hasPendingDatagrams();
         ++i) {
        char buffer[kReadBuffer];
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 size = socket.readDatagram(buffer, kReadBuffer, &from, &fromPort);
        // A failed read ends this turn. An empty datagram has size 0 and is still handed on.
        if (size < 0)
            break;
        take(QByteArrayView(buffer, static_cast<qsizetype>(size)), from, fromPort);
    }
}

} // namespace

QByteArray discoveryRequest() {
    QByteArray request = requestLine();
    // Zero bytes pad the line to the full size, and isDiscoveryRequest compares the padding too.
    request.append(kDiscoveryRequestSize - request.size(), '\0');
    return request;
}

bool isDiscoveryRequest(QByteArrayView datagram) {
    static const QByteArray request = discoveryRequest();
    return datagram == request;
}

QByteArray discoveryAnswer(quint16 tcpPort, const QString& serverName) {
    QByteArray name;
    // Going by code points keeps a character from being split. Control characters become "?",
    // since parseDiscoveryAnswer refuses a name that holds one.
    for (char32_t c : serverName.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(isControl(c) ? U"?" : &c, 1).toUtf8();
        // The limit counts UTF-8 bytes: with one byte left, a two-byte Cyrillic letter ends the
        // name, even if a shorter character follows it.
        if (name.size() + bytes.size() > kMaxServerName)
            break;
        name += bytes;
    }
    return answerLine() + QByteArray::number(tcpPort) + '\n' + name + '\n';
}

std::optional<std::pair<quint16, QString>> parseDiscoveryAnswer(QByteArrayView datagram) {
    if (!datagram.startsWith(answerLine()) || !datagram.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView rest = datagram.sliced(answerLine().size());
    const qsizetype portEnd = rest.indexOf('\n');
    // The port's line end must be followed by the name's: the datagram's last byte.
    if (portEnd < 0 || portEnd + 1 >= rest.size())
        return std::nullopt;
    const std::optional<quint16> port = parsePort(rest.first(portEnd));
    if (!port)
        return std::nullopt;
    // For a rest of "8080\nLab\n" the port ends at 4, the name starts at 5, and chopping the last
    // line end leaves "Lab". An empty name is accepted.
    const QByteArrayView nameBytes = rest.sliced(portEnd + 1).chopped(1);
    if (nameBytes.size() > kMaxServerName || nameBytes.contains('\n'))
        return std::nullopt;
    // Stateless makes a sequence cut short at the end count as an error instead of being kept for
    // a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = decoder(nameBytes);
    if (decoder.hasError())
        return std::nullopt;
    for (char32_t c : name.toUcs4())
        if (isControl(c))
            return std::nullopt;
    return std::pair{*port, name};
}

DiscoveryResponder::DiscoveryResponder(QObject* parent)
    : QObject(parent) {}

DiscoveryResponder::~DiscoveryResponder() = default;

bool DiscoveryResponder::start(quint16 port, const QString& serverName, quint16 tcpPort) {
    // Starting again replaces the earlier socket. After a failed bind socket_ is null, so port()
    // gives 0.
    delete socket_;
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(QHostAddress::AnyIPv4, port,
                       QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        error_ = tr("Поиск по сети не включён: порт UDP %1 занят или закрыт (%2).")
                     .arg(port)
                     .arg(socket_->errorString());
        delete socket_;
        socket_ = nullptr;
        return false;
    }
    error_.clear();
    // The answer is built once and sent unchanged to everyone, so a new name or TCP port needs
    // another start().
    answer_ = discoveryAnswer(tcpPort, serverName);
    clock_.start();
    spentCount_ = 0;
    oldest_ = 0;
    connect(socket_, &QUdpSocket::readyRead, this, &DiscoveryResponder::readSome);
    return true;
}

quint16 DiscoveryResponder::port() const {
    return socket_ ? socket_->localPort() : 0;
}

// spentAt_ is a ring of the latest send times. While it is filling, tokens are free; once it is
// full, a new one is given only when the oldest is at least kTokenBackMs old. If the oldest was
// spent at 400, a request at 1399 is refused and one at 1400 is granted.
bool DiscoveryResponder::takeToken() {
    const qint64 now = clock_.elapsed();
    if (spentCount_ < kAnswersPerSecond) {
        spentAt_[(oldest_ + spentCount_) % kAnswersPerSecond] = now;
        ++spentCount_;
        return true;
    }
    if (now - spentAt_[oldest_] < kTokenBackMs)
        return false;
    spentAt_[oldest_] = now;
    // The overwritten slot now holds the newest time, so the next slot becomes the oldest.
    oldest_ = (oldest_ + 1) % kAnswersPerSecond;
    return true;
}

void DiscoveryResponder::readSome() {
    readSomeDatagrams(*socket_,
                      [this](QByteArrayView datagram, const QHostAddress& from, quint16 fromPort) {
                          // The token is taken last before sending, so datagrams that are not
                          // requests use up none of the allowance. A send that fails has still
                          // spent its token.
                          const bool request = isDiscoveryRequest(datagram);
                          // A full send buffer loses the answer rather than waiting for room.
                          if (request && fromPort != 0 && takeToken() &&
                              socket_->writeDatagram(answer_, from, fromPort) == answer_.size())
                              ++answered_;
                          else
                              ++dropped_;
                      });
}

DiscoveryFinder::DiscoveryFinder(QObject* parent)
    : QObject(parent) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &DiscoveryFinder::finish);
}

DiscoveryFinder::~DiscoveryFinder() = default;

void DiscoveryFinder::addTarget(const QHostAddress& address, quint16 port) {
    // Port 0 stands for the port given to find(). Targets are kept from one search to the next.
    targets_.append({address, port});
}

void DiscoveryFinder::find(quint16 port, int waitMs) {
    // A search still running is abandoned without its finished signal, and its answers are
    // discarded.
    deadline_.stop();
    delete socket_;
    found_.clear();
    socket_ = new QUdpSocket(this);
    connect(socket_, &QUdpSocket::readyRead, this, &DiscoveryFinder::readSome);

    QList<std::pair<QHostAddress, quint16>> to{{QHostAddress(QHostAddress::Broadcast), port}};
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::CanBroadcast))
            continue;
        const auto entries = i.addressEntries();
        for (const QNetworkAddressEntry& e : entries)
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                to.append({e.broadcast(), port});
    }
    for (const auto& [address, targetPort] : std::as_const(targets_))
        to.append({address, targetPort != 0 ? targetPort : port});

    // Sends that fail (no route for the limited broadcast, an interface gone) leave the others.
    if (socket_->bind(QHostAddress::AnyIPv4, 0)) {
        const QByteArray request = discoveryRequest();
        QList<std::pair<QHostAddress, quint16>> sent;
        for (const auto& target : std::as_const(to)) {
            // An extra target may equal an interface's broadcast address; each address and port
            // pair is asked once.
            if (sent.contains(target))
                continue;
            sent.append(target);
            socket_->writeDatagram(request, target.first, target.second);
        }
    }
    // Started even when the bind failed, so the caller still gets finished, with an empty list. A
    // negative wait counts as 0.
    deadline_.start(std::max(waitMs, 0));
}

void DiscoveryFinder::readSome() {
    readSomeDatagrams(*socket_, [this](QByteArrayView datagram, const QHostAddress& from, quint16) {
        const auto answer = parseDiscoveryAnswer(datagram);
        if (!answer || found_.size() >= kMaxFound)
            return;
        // The port kept is the TCP port named in the answer, not the UDP port it came from.
        const FoundServer server{from, answer->first, answer->second};
        // A server reached by several broadcasts may answer each of them, so repeats are dropped
        // here.
        const bool known = std::any_of(found_.cbegin(), found_.cend(), [&](const FoundServer& f) {
            return f.address == server.address && f.port == server.port;
        });
        if (!known)
            found_.append(server);
    });
}

void DiscoveryFinder::finish() {
    delete socket_;
    socket_ = nullptr;
    // The list is moved to a local first, so a slot on finished may call find() without disturbing
    // it.
    QList<FoundServer> servers = std::exchange(found_, {});
    // Names are compared without case, then exactly, then by numeric address and port. As no
    // address and port pair occurs twice, the order does not depend on which answer came first.
    std::sort(servers.begin(), servers.end(), [](const FoundServer& a, const FoundServer& b) {
        if (const int byName = a.name.compare(b.name, Qt::CaseInsensitive); byName != 0)
            return byName < 0;
        if (const int byName = a.name.compare(b.name); byName != 0)
            return byName < 0;
        if (a.address.toIPv4Address() != b.address.toIPv4Address())
            return a.address.toIPv4Address() < b.address.toIPv4Address();
        return a.port < b.port;
    });
    emit finished(servers);
}

} // namespace net
