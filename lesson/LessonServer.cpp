#include "LessonServer.h"

#include "Discovery.h"
#include "LabFolder.h"
#include "RemoteAttempt.h"
#include "ServerIdentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpServer>
#include <deque>
#include <unistd.h>

namespace {

// Bounds of the connections: in all, and before their Hello (the TLS handshake included).
constexpr int kMaxConnections = 2048;
constexpr int kMaxUnadmitted = 128;
// How long a connection may take from its start to its Hello.
constexpr qint64 kHelloMs = 5000;
// A pupil's program that does not read what it is sent is given up past this much.
constexpr qint64 kMaxUnsent = 4 * 1024 * 1024;
// Pieces of files are queued only while less than this waits to be sent.
constexpr qint64 kFileWindow = net::kFilePiece;
// Wrong codes a minute: from one address, from all.
constexpr int kWrongPerAddress = 5;
constexpr int kWrongInAll = 100;
constexpr qint64 kTriesWindowMs = 60'000;
// The slots of the second the attempts' countdowns tick in.
constexpr int kClockSlots = 20;
// What the socket reads ahead of the frame reader.
constexpr qint64 kReadBuffer = 64 * 1024;

// What waits to be sent on a connection: the bytes not yet encrypted and those encrypted but
// not yet taken by the system.
qint64 unsent(const QSslSocket* socket) {
    return socket->bytesToWrite() + socket->encryptedBytesToWrite();
}

QString busyText(const QString& computer) {
    return QStringLiteral("Компьютер «%1» уже подключён к уроку: вторая программа с этим именем "
                          "не допущена. Закройте первую или подождите несколько секунд, если она "
                          "уже закрыта.")
        .arg(computer);
}

} // namespace

// The listening socket. Each connection is taken here, before its TLS handshake: one past the
// bounds is closed at once, and the handshake and the Hello share one time limit.
class LessonListener : public QTcpServer {
public:
    std::function<void(qintptr)> take;

protected:
    void incomingConnection(qintptr descriptor) override { take(descriptor); }
};

struct LessonServer::Link {
    enum class State { AwaitHello, Opening, Active };

    QSslSocket* socket = nullptr;
    net::FrameReader reader{net::FrameReader::Side::Teacher};
    State state = State::AwaitHello;
    qint64 connectedAt = 0;
    qint64 lastHeard = 0;
    // When the connection last took some of what waits to be sent (or began to wait).
    qint64 lastDrained = 0;
    QHostAddress peer;
    QString computer;
    RemoteAttempt* attempt = nullptr;
    // The files still to send, each from where its next piece starts; while any are, no window
    // change goes out.
    struct PendingFile {
        net::FileKind kind;
        QByteArray bytes;
        std::uint32_t offset;
    };
    std::deque<PendingFile> files;
    bool filesDone = false;
    bool closing = false;
};

LessonServer::LessonServer(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options)) {
    if (options_.code.isEmpty())
        options_.code = newCode();
    if (options_.name.isEmpty())
        options_.name = QSysInfo::machineHostName();
    clock_.start();
    openers_.setMaxThreadCount(16);
    sweep_.setInterval(1000);
    connect(&sweep_, &QTimer::timeout, this, &LessonServer::sweep);
    // The countdowns of all attempts tick from one clock, each in its slot of the second.
    countdown_.setInterval(layout::row(Ctl::Timer1).interval / kClockSlots);
    connect(&countdown_, &QTimer::timeout, this, &LessonServer::countdownTick);
}

LessonServer::~LessonServer() {
    stop();
}

QString LessonServer::newCode() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1'000'000), 6, 10,
                                    QLatin1Char('0'));
}

QString LessonServer::start() {
    QString error;
    const QString keys =
        options_.keysFolder.isEmpty() ? net::defaultIdentityFolder() : options_.keysFolder;
    const std::optional<net::ServerIdentity> identity = net::loadOrMakeIdentity(keys, &error);
    if (!identity)
        return error;
    certificate_ = identity->certificate;
    key_ = identity->key;

    listener_ = std::make_unique<LessonListener>();
    tls_ = QSslConfiguration::defaultConfiguration();
    tls_.setLocalCertificate(certificate_);
    tls_.setPrivateKey(key_);
    tls_.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls_.setProtocol(QSsl::TlsV1_2OrLater);
    listener_->take = [this](qintptr descriptor) {
        const auto unadmitted = std::count_if(links_.begin(), links_.end(), [](const auto& entry) {
            return entry.second->state != Link::State::Active;
        });
        if (links_.size() >= kMaxConnections || unadmitted >= kMaxUnadmitted) {
            ::close(static_cast<int>(descriptor));
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(static_cast<int>(descriptor));
            return;
        }
        socket->setSslConfiguration(tls_);
        accept(socket);
        socket->startServerEncryption();
    };
    // A class that starts at once, and a crowd of connections, are taken (and those past the
    // bounds closed) rather than left to the system's retries.
    listener_->setListenBacklogSize(1024);
    if (!listener_->listen(QHostAddress::Any, options_.port))
        return QStringLiteral("Нельзя открыть порт %1: %2")
            .arg(options_.port)
            .arg(listener_->errorString());
    if (options_.discovery) {
        discovery_ = std::make_unique<net::DiscoveryResponder>();
        if (!discovery_->start(port(), options_.name, port()))
            return QStringLiteral("Нельзя отвечать на поиск по сети на порту %1: %2")
                .arg(port())
                .arg(discovery_->error());
    }
    sweep_.start();
    countdown_.start();
    return {};
}

quint16 LessonServer::port() const {
    return listener_ ? listener_->serverPort() : 0;
}

QString LessonServer::fingerprint() const {
    return net::fingerprint(certificate_);
}

void LessonServer::stop() {
    if (stopped_)
        return;
    stopped_ = true;
    *stopping_ = true;
    sweep_.stop();
    countdown_.stop();
    if (listener_)
        listener_->close();
    discovery_.reset();
    // Every log written out first: the connections' ends must not lose a line.
    for (auto& [computer, attempt] : attempts_)
        attempt->closeOnExit();
    for (auto& [socket, link] : links_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    links_.clear();
    linkOfAttempt_.clear();
    attempts_.clear();
}

bool LessonServer::isConnected(const QString& computer) const {
    const auto found = attempts_.find(computer);
    return found != attempts_.end() && linkOfAttempt_.contains(found->second.get());
}

QStringList LessonServer::connectedComputers() const {
    QStringList computers;
    for (const auto& [computer, attempt] : attempts_)
        if (linkOfAttempt_.contains(attempt.get()))
            computers << computer;
    return computers;
}

void LessonServer::accept(QSslSocket* socket) {
    auto link = std::make_unique<Link>();
    link->socket = socket;
    link->connectedAt = clock_.elapsed();
    link->lastHeard = link->connectedAt;
    link->lastDrained = link->connectedAt;
    link->peer = socket->peerAddress();
    socket->setReadBufferSize(kReadBuffer);
    Link* raw = link.get();
    links_.emplace(socket, std::move(link));
    connect(socket, &QIODevice::readyRead, this, [this, raw] { readFrom(raw); });
    // The files go on as the system takes the encrypted bytes: on the next turn of the loop,
    // never from inside the socket's own report of a write.
    const QPointer<QSslSocket> watched(socket);
    const auto drained = [this, watched] {
        if (watched.isNull())
            return;
        if (const auto found = links_.find(watched.data()); found != links_.end()) {
            found->second->lastDrained = clock_.elapsed();
            pumpFiles(found->second.get());
        }
    };
    connect(socket, &QIODevice::bytesWritten, this, drained, Qt::QueuedConnection);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, drained, Qt::QueuedConnection);
    // The end of a connection is taken up on the next turn of the loop, never from inside a
    // write that reports it, so that no handler finds its link gone under it.
    const QPointer<QSslSocket> guarded(socket);
    const auto ended = [this, guarded] {
        if (guarded.isNull())
            return;
        if (const auto found = links_.find(guarded.data()); found != links_.end())
            drop(found->second.get());
    };
    connect(socket, &QAbstractSocket::disconnected, this, ended, Qt::QueuedConnection);
    connect(socket, &QAbstractSocket::errorOccurred, this, ended, Qt::QueuedConnection);
    if (socket->bytesAvailable() > 0)
        readFrom(raw);
}

void LessonServer::readFrom(Link* link) {
    char chunk[16 * 1024];
    while (!link->closing && link->socket->bytesAvailable() > 0) {
        const qint64 got = link->socket->read(chunk, sizeof chunk);
        if (got <= 0)
            break;
        link->lastHeard = clock_.elapsed();
        if (!link->reader.feed(chunk, got)) {
            drop(link);
            return;
        }
        while (std::optional<net::Frame> frame = link->reader.next()) {
            if (!handle(link, *frame)) {
                drop(link);
                return;
            }
            if (link->closing)
                return;
        }
    }
}

bool LessonServer::handle(Link* link, const net::Frame& frame) {
    using net::Type;
    if (frame.type == Type::Ping)
        return frame.payload.isEmpty();
    if (link->state == Link::State::AwaitHello) {
        if (frame.type != Type::Hello)
            return false;
        const std::optional<net::Hello> message = net::decodeHello(frame.payload);
        return message && hello(link, *message);
    }
    // Nothing but pings while the attempt is being opened.
    if (link->state != Link::State::Active || link->attempt == nullptr)
        return false;
    RemoteAttempt& attempt = *link->attempt;
    using Phase = RemoteAttempt::Phase;
    switch (frame.type) {
    case Type::Geometry: {
        const auto g = net::decodeGeometry(frame.payload);
        if (!g)
            return false;
        attempt.geometry(*g);
        return true;
    }
    case Type::IntroDone:
        if (!frame.payload.isEmpty() || attempt.phase() != Phase::Intro)
            return false;
        answer(link, attempt.introDone());
        return true;
    case Type::SignIn: {
        const auto name = net::decodeBytes(frame.payload, net::kMaxPupilName);
        if (!name || name->empty() || attempt.phase() != Phase::SigningIn)
            return false;
        const QString error = attempt.signIn(*name);
        answer(link, error);
        if (error.isEmpty())
            send(link, Type::SignedIn);
        return true;
    }
    case Type::Click: {
        const auto click = net::decodeClick(frame.payload);
        if (!click || attempt.phase() != Phase::Live)
            return false;
        answer(link, attempt.click(click->control));
        if (attempt.phase() == Phase::Ended) {
            send(link, Type::Ended);
            const QString computer = attempt.computer();
            linkOfAttempt_.remove(&attempt);
            link->attempt = nullptr;
            link->closing = true;
            link->socket->disconnectFromHost();
            attempts_.erase(computer);
            emit connectionsChanged();
        }
        return true;
    }
    case Type::Checked: {
        const auto checked = net::decodeChecked(frame.payload);
        if (!checked || attempt.phase() != Phase::Live)
            return false;
        attempt.checked(checked->control, checked->on);
        return true;
    }
    case Type::Text: {
        const auto text = net::decodeBytes(frame.payload, net::kMaxTyped);
        if (!text || attempt.phase() != Phase::Live)
            return false;
        attempt.typed(*text);
        return true;
    }
    default:
        return false;
    }
}

bool LessonServer::hello(Link* link, const net::Hello& hello) {
    if (hello.version != net::kVersion) {
        refuse(link, net::Refusal::Version,
               QStringLiteral("Программа ученика и программа учителя разных версий: обновите "
                              "ту, что старше."));
        return true;
    }
    if (!mayTryCode(link->peer)) {
        refuse(link, net::Refusal::TooManyTries,
               QStringLiteral("Слишком много попыток ввести код урока. Подождите минуту и "
                              "попробуйте снова."));
        return true;
    }
    if (hello.code != options_.code) {
        countWrongCode(link->peer);
        refuse(link, net::Refusal::WrongCode,
               QStringLiteral("Неверный код урока. Проверьте цифры и попробуйте ещё раз."));
        return true;
    }
    if (const QString problem = LabFolder::nameProblem(hello.computer); !problem.isEmpty()) {
        refuse(link, net::Refusal::BadName, problem);
        return true;
    }
    const QString& computer = hello.computer;
    link->computer = computer;
    if (opening_.contains(computer) && !opening_.value(computer).isNull()) {
        refuse(link, net::Refusal::Busy, busyText(computer));
        return true;
    }
    if (const auto found = attempts_.find(computer); found != attempts_.end()) {
        RemoteAttempt* attempt = found->second.get();
        if (linkOfAttempt_.contains(attempt)) {
            refuse(link, net::Refusal::Busy, busyText(computer));
            return true;
        }
        if (attempt->phase() == RemoteAttempt::Phase::Live) {
            admit(link, attempt, true);
            return true;
        }
        // Not signed in yet: the pupil's program starts over, and so does the attempt.
        attempts_.erase(found);
    }
    link->state = Link::State::Opening;
    opening_.insert(computer, link->socket);
    auto* attempt = new RemoteAttempt(options_.classFolder, computer);
    QPointer<LessonServer> self(this);
    openers_.start([self, attempt, computer, stopping = stopping_] {
        const QString failure = attempt->open([stopping] { return stopping->load(); });
        QMetaObject::invokeMethod(
            qApp,
            [self, attempt, computer, failure] {
                if (self.isNull() || self->stopped_) {
                    delete attempt;
                    return;
                }
                self->opened(computer, failure.isEmpty() ? attempt : nullptr, failure);
                if (!failure.isEmpty())
                    delete attempt;
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LessonServer::opened(const QString& computer, RemoteAttempt* attempt, const QString& failure) {
    const QPointer<QSslSocket> socket = opening_.take(computer);
    const auto found = socket.isNull() ? links_.end() : links_.find(socket.data());
    Link* link = found == links_.end() ? nullptr : found->second.get();
    if (attempt == nullptr) {
        if (link != nullptr)
            refuse(link, net::Refusal::Failure, failure);
        return;
    }
    if (link == nullptr) {
        // The pupil's program went away meanwhile: nothing was signed in.
        delete attempt;
        return;
    }
    attempt->clockSlot = static_cast<int>(opened_++ % kClockSlots);
    attempts_[computer].reset(attempt);
    attempt->begin();
    admit(link, attempt, false);
}

void LessonServer::admit(Link* link, RemoteAttempt* attempt, bool resumed) {
    link->state = Link::State::Active;
    link->attempt = attempt;
    linkOfAttempt_.insert(attempt, link);
    send(link, net::Type::Welcome, net::encode(net::Welcome{resumed, options_.name}));
    // The pictures always (the start screen draws one), the clip only for an intro.
    for (const net::FileKind kind :
         {net::FileKind::StartPicture, net::FileKind::ThenPicture, net::FileKind::Clip}) {
        if (kind == net::FileKind::Clip && resumed)
            continue;
        QString error;
        const std::optional<QByteArray> bytes = attempt->file(kind, &error);
        if (!bytes) {
            if (!error.isEmpty())
                sendError(link, error);
            continue;
        }
        link->files.push_back({kind, sharedCopy(*bytes), 0});
    }
    pumpFiles(link);
    emit connectionsChanged();
}

void LessonServer::pumpFiles(Link* link) {
    // Only an admitted connection has files to send (the handshake's writes come here too).
    if (link->filesDone || link->closing || link->state != Link::State::Active)
        return;
    // A piece at a time as the connection takes them: a thousand pupils starting at once hold
    // a piece each, not their files.
    while (!link->files.empty() && unsent(link->socket) < kFileWindow) {
        Link::PendingFile& file = link->files.front();
        const auto total = static_cast<std::uint32_t>(file.bytes.size());
        const auto size = std::min<std::uint32_t>(net::kFilePiece, total - file.offset);
        write(link, net::frame(net::Type::File,
                               net::encode(net::FilePiece{file.kind, total, file.offset,
                                                          file.bytes.mid(file.offset, size)})));
        file.offset += size;
        if (file.offset >= total)
            link->files.pop_front();
    }
    if (!link->files.empty())
        return;
    link->filesDone = true;
    send(link, net::Type::FilesDone);
    sendChanges(link, true);
}

QByteArray LessonServer::sharedCopy(const QByteArray& bytes) {
    // Every computer's copy of the test holds the same pictures: one copy in memory serves all.
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    if (const auto found = fileCache_.constFind(key); found != fileCache_.cend())
        return *found;
    // Pictures of tests put in during the lesson come in beside those before; a lesson sees few.
    if (fileCache_.size() >= 16)
        fileCache_.clear();
    fileCache_.insert(key, bytes);
    return bytes;
}

void LessonServer::send(Link* link, net::Type type, const QByteArray& payload) {
    if (link->closing)
        return;
    write(link, net::frame(type, payload));
}

void LessonServer::write(Link* link, const QByteArray& bytes) {
    // Waiting starts now when nothing waited before.
    if (unsent(link->socket) == 0)
        link->lastDrained = clock_.elapsed();
    link->socket->write(bytes);
}

void LessonServer::sendChanges(Link* link, bool all) {
    if (!link->filesDone || link->attempt == nullptr)
        return;
    for (const QByteArray& payload : link->attempt->changes(all))
        send(link, net::Type::Changes, payload);
}

void LessonServer::sendError(Link* link, const QString& error) {
    send(link, net::Type::Error, net::encodeText(error));
}

void LessonServer::answer(Link* link, const QString& error) {
    // As the program's event gate: the box first, then the window brought in line.
    if (!error.isEmpty())
        sendError(link, error);
    sendChanges(link, false);
}

void LessonServer::countdownTick() {
    // Each attempt ticks once a second in a slot of its own, so that a large class's ticks are
    // spread over the second instead of holding up a click behind a thousand of them.
    slot_ = (slot_ + 1) % kClockSlots;
    for (const auto& [computer, attempt] : attempts_) {
        if (attempt->clockSlot != slot_)
            continue;
        const QString error = attempt->tick();
        // Nobody sees an attempt whose program is away: its changes wait for the window that
        // comes back, which gets everything.
        if (Link* link = linkOfAttempt_.value(attempt.get(), nullptr))
            answer(link, error);
    }
}

void LessonServer::refuse(Link* link, net::Refusal reason, const QString& text) {
    send(link, net::Type::Refused, net::encode(net::Refused{reason, text}));
    link->closing = true;
    link->socket->disconnectFromHost();
}

void LessonServer::drop(Link* link) {
    QSslSocket* socket = link->socket;
    const auto found = links_.find(socket);
    if (found == links_.end())
        return;
    std::unique_ptr<Link> gone = std::move(found->second);
    links_.erase(found);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (RemoteAttempt* attempt = gone->attempt) {
        linkOfAttempt_.remove(attempt);
        // An attempt nobody signed in to is not kept: the computer starts over when it comes.
        if (attempt->phase() != RemoteAttempt::Phase::Live)
            attempts_.erase(attempt->computer());
        emit connectionsChanged();
    }
}

void LessonServer::sweep() {
    const qint64 now = clock_.elapsed();
    const bool ping = (now / 1000) % (net::kPingMs / 1000) == 0;
    std::vector<Link*> gone;
    for (auto& [socket, link] : links_) {
        const bool late =
            link->state == Link::State::AwaitHello && now - link->connectedAt > kHelloMs;
        const bool silent = now - link->lastHeard > net::kSilentMs;
        // A program that takes nothing of what is sent, though it may still ping: given up as a
        // silent one is, so that its computer can come back.
        const qint64 waiting = unsent(socket);
        const bool stuck =
            waiting > kMaxUnsent || (waiting > 0 && now - link->lastDrained > net::kSilentMs);
        if (late || silent || stuck) {
            gone.push_back(link.get());
            continue;
        }
        if (ping && link->state == Link::State::Active)
            send(link.get(), net::Type::Ping);
    }
    for (Link* link : gone)
        drop(link);
    if (now - allTries_.since > kTriesWindowMs)
        allTries_ = {0, now};
    for (auto it = tries_.begin(); it != tries_.end();)
        it = now - it->since > kTriesWindowMs ? tries_.erase(it) : std::next(it);
}

bool LessonServer::mayTryCode(const QHostAddress& peer) {
    const qint64 now = clock_.elapsed();
    if (now - allTries_.since > kTriesWindowMs)
        allTries_ = {0, now};
    const auto found = tries_.find(peer);
    if (found != tries_.end() && now - found->since > kTriesWindowMs)
        tries_.erase(found);
    const Tries mine = tries_.value(peer);
    return mine.wrong < kWrongPerAddress && allTries_.wrong < kWrongInAll;
}

void LessonServer::countWrongCode(const QHostAddress& peer) {
    Tries& mine = tries_[peer];
    if (mine.wrong == 0)
        mine.since = clock_.elapsed();
    ++mine.wrong;
    ++allTries_.wrong;
}
