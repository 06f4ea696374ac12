/*
 * Keeps the pupil's window in step with the teacher's computer over a TLS connection that is made
 * anew when it breaks. Each connection goes from connectToServer() through the fingerprint check,
 * Hello and Welcome to the files; after that Changes come in, and clicks, ticks and text go out.
 * readFrames() hands whole frames to handle(), and lost() closes a broken connection and starts
 * the retry timer, which leads back to connectToServer(). admitted_ belongs to one connection,
 * while windows_, introSent_ and wasLive_ outlast it and decide what a reconnect must repeat.
 */
#include "LessonClient.h"

#include "MainWindow.h"
#include "ServerIdentity.h"
#include "SignInDialog.h"
#include "WindowPair.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QVBoxLayout>
#include <cstdio>
#include <stdexcept>

namespace {

const QString kLostText = QStringLiteral(
    "Связь с компьютером учителя потеряна.\n\nПрограмма пробует соединиться снова каждые "
    "несколько секунд. Ответы, которые учитель уже получил, не пропадут; время теста идёт.");

bool isLabel(Ctl c) {
    return layout::row(c).kind == Kind::Label;
}

} // namespace

// known_ is built from options_ because the parameter has been moved from by then. Members are
// made in the order of their declaration, so options_ has to be declared before known_.
LessonClient::LessonClient(Target target, Options options)
    : target_(std::move(target))
    , options_(std::move(options))
    , known_(options_.knownServersPath.isEmpty() ? net::KnownServers::defaultPath()
                                                 : options_.knownServersPath) {
    ping_.setInterval(net::kPingMs);
    connect(&ping_, &QTimer::timeout, this, [this] {
        if (socket_ == nullptr)
            return;
        // heard_ is started in connectToServer() and again at each read, so this also gives up on
        // a connection attempt that hangs without an error.
        if (heard_.isValid() && heard_.elapsed() > net::kSilentMs) {
            lost();
            return;
        }
        if (admitted_)
            send(net::Type::Ping);
    });
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &LessonClient::connectToServer);
}

LessonClient::~LessonClient() {
    closeSocket();
    // The notice is a window without a parent, so no other widget deletes it.
    delete lost_.data();
}

// Null until the first FilesDone has built the windows; handle() checks windows_ before it relies
// on this.
MainWindow* LessonClient::form1() const {
    return windows_ ? windows_->form1.get() : nullptr;
}

void LessonClient::connectToServer() {
    closeSocket();
    socket_ = new QSslSocket(this);
    // A fresh reader drops any half-received frame of the previous connection, which would
    // otherwise garble the first frame of this one.
    reader_ = std::make_unique<net::FrameReader>(net::FrameReader::Side::Pupil);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The certificate is the teacher's own, trusted by its fingerprint, not by an authority.
    tls.setPeerVerifyMode(QSslSocket::QueryPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    socket_->setSslConfiguration(tls);
    socket_->setReadBufferSize(256 * 1024);
    connect(socket_, &QSslSocket::sslErrors, socket_,
            [socket = socket_] { socket->ignoreSslErrors(); });
    connect(socket_, &QSslSocket::encrypted, this, &LessonClient::encrypted);
    connect(socket_, &QIODevice::readyRead, this, &LessonClient::readFrames);
    connect(socket_, &QAbstractSocket::disconnected, this, &LessonClient::lost);
    // An attempt that fails before the connection is up does not emit disconnected, so it is
    // caught here. Errors on a connected socket are left to disconnected and the silence check.
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this] {
        if (socket_ != nullptr && socket_->state() != QAbstractSocket::ConnectedState)
            lost();
    });
    heard_.start();
    ping_.start();
    socket_->connectToHostEncrypted(target_.host, target_.port);
}

void LessonClient::closeSocket() {
    admitted_ = false;
    ping_.stop();
    if (socket_ == nullptr)
        return;
    // abort() emits disconnected at once. If the signals were still joined to this object, each
    // deliberate close would run lost() and start a retry.
    socket_->disconnect(this);
    socket_->abort();
    // This can run inside a slot called by the socket itself, so the socket is deleted only from
    // the event loop.
    socket_->deleteLater();
    socket_ = nullptr;
}

void LessonClient::encrypted() {
    // A fingerprint left from a connection that was not admitted must not be recorded for this
    // one.
    firstUse_.clear();
    const QString fingerprint = net::fingerprint(socket_->peerCertificate());
    switch (known_.check(target_.serverName, fingerprint, options_.pin)) {
    case net::Trust::Changed:
        closeSocket();
        emit refused(
            net::KnownServers::changedText(target_.serverName, known_.path(), fingerprint));
        return;
    case net::Trust::PinMismatch:
        closeSocket();
        emit refused(net::KnownServers::pinMismatchText(target_.serverName));
        return;
    case net::Trust::FirstUse:
        // Recorded once the lesson admits this program: a wrong code leaves nothing behind.
        firstUse_ = fingerprint;
        break;
    case net::Trust::Known:
        break;
    }
    // Hello carries the lesson's code, so it is sent only after the fingerprint has passed the
    // check above.
    send(net::Type::Hello,
         net::encode(net::Hello{net::kVersion, options_.computer, options_.code}));
}

// Without a connection the frame is dropped, not queued. What a reconnect has to repeat is kept in
// flags such as introSent_.
void LessonClient::send(net::Type type, const QByteArray& payload) {
    if (socket_ != nullptr && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->write(net::frame(type, payload));
}

void LessonClient::readFrames() {
    char chunk[64 * 1024];
    while (socket_ != nullptr && socket_->bytesAvailable() > 0) {
        const qint64 got = socket_->read(chunk, sizeof chunk);
        if (got <= 0)
            return;
        heard_.start();
        if (!reader_->feed(chunk, got)) {
            lost();
            return;
        }
        // handle() may close the socket, as on Refused or Ended, so the pointer is tested before
        // each further frame.
        while (socket_ != nullptr) {
            const std::optional<net::Frame> frame = reader_->next();
            if (!frame)
                break;
            if (!handle(*frame)) {
                lost();
                return;
            }
        }
    }
}

// Returns false for a payload that does not decode or a message that is out of place, such as a
// File before Welcome or Changes before the window exists; readFrames() then drops the connection
// and retries.
bool LessonClient::handle(const net::Frame& frame) {
    using net::Type;
    switch (frame.type) {
    case Type::Ping:
        return true;
    case Type::Welcome: {
        const auto welcome = net::decodeWelcome(frame.payload);
        if (!welcome || admitted_)
            return false;
        admitted_ = true;
        resumed_ = welcome->resumed;
        if (!firstUse_.isEmpty()) {
            // A failure to record the fingerprint is only printed, and the lesson goes on.
            if (const QString failure = known_.remember(target_.serverName, firstUse_);
                !failure.isEmpty())
                std::fprintf(stderr, "knowledge_check: %s\n", failure.toLocal8Bit().constData());
            firstUse_.clear();
        }
        files_ = {};
        clip_.reset();
        hideLost();
        if (wasLive_ && !resumed_) {
            // The teacher's computer holds no attempt of this window's any more.
            closeSocket();
            emit startOver();
        }
        return true;
    }
    case Type::Refused: {
        const auto refusal = net::decodeRefused(frame.payload);
        if (!refusal)
            return false;
        closeSocket();
        // These two reasons can be cured by another code, so the dialog asks again. The others are
        // final, and neither kind starts the retry timer.
        if (refusal->reason == net::Refusal::WrongCode ||
            refusal->reason == net::Refusal::TooManyTries)
            emit codeRefused(refusal->text);
        else
            emit refused(refusal->text);
        return true;
    }
    case Type::File: {
        const auto piece = net::decodeFilePiece(frame.payload);
        if (!piece || !admitted_)
            return false;
        QByteArray& file = files_[static_cast<size_t>(piece->kind) - 1];
        // Pieces have to arrive in order and without gaps: with 1000 bytes held, only a piece at
        // offset 1000 is taken.
        if (piece->offset != static_cast<std::uint32_t>(file.size()))
            return false;
        if (piece->offset == 0)
            file.reserve(static_cast<qsizetype>(piece->total));
        file += piece->bytes;
        return true;
    }
    case Type::FilesDone:
        if (!admitted_ || !frame.payload.isEmpty())
            return false;
        filesDone();
        return true;
    case Type::Changes: {
        const auto changes = net::decodeChanges(frame.payload);
        if (!changes || windows_ == nullptr)
            return false;
        applyChanges(*changes);
        return true;
    }
    case Type::Error: {
        const auto text = net::decodeText(frame.payload);
        if (!text || windows_ == nullptr)
            return false;
        form1()->gate().report(*text);
        // An error that arrives during a sign-in is also its answer, and the dialog is told that
        // it failed.
        if (signingIn_) {
            signingIn_ = false;
            windows_->form2->signInAnswered(false);
        }
        return true;
    }
    case Type::SignedIn:
        if (!signingIn_ || windows_ == nullptr)
            return false;
        signingIn_ = false;
        // From here on a reconnect that does not resume the attempt leads to startOver() instead
        // of reusing the window.
        wasLive_ = true;
        windows_->form2->signInAnswered(true);
        return true;
    case Type::Ended:
        if (windows_ == nullptr)
            return false;
        // Set before the window closes, so that lost() does nothing from here on.
        ending_ = true;
        closeSocket();
        form1()->close();
        return true;
    default:
        return false;
    }
}

void LessonClient::filesDone() {
    if (windows_ == nullptr) {
        windows_ = std::make_unique<WindowPair>(buildWindowPair(QString()));
        MainWindow& window = *windows_->form1;
        window.setRemote(this);
        // The sign-in dialog gets its result later, through signInAnswered(), once the teacher's
        // computer has replied.
        windows_->form2->setAnsweredLater(true);
        const QByteArray& clip = files_[static_cast<size_t>(net::FileKind::Clip) - 1];
        if (!clip.isEmpty()) {
            clip_ = std::make_unique<QBuffer>();
            clip_->setData(clip);
            clip_->open(QIODevice::ReadOnly);
        }
        window.gate().run([&] {
            const QByteArray& start = files_[static_cast<size_t>(net::FileKind::StartPicture) - 1];
            const QByteArray& then = files_[static_cast<size_t>(net::FileKind::ThenPicture) - 1];
            // A picture the teacher's computer could not read was reported in its own box.
            if (!start.isEmpty() && !then.isEmpty())
                window.FormCreateFrom(start, then, clip_.get());
        });
        // The program was started anew while the teacher's computer still held the attempt, so the
        // intro is skipped and the window counts as signed in.
        if (resumed_) {
            window.endIntroQuietly();
            wasLive_ = true;
        }
        window.showCentred();
    } else if (!resumed_ && introSent_) {
        // A new attempt for a window past its intro: the sign-in dialog is up already.
        send(net::Type::IntroDone);
        // A sign-in can be pending here if it was sent between Welcome and FilesDone. It is
        // answered as failed so that the pupil can try again.
        if (signingIn_) {
            signingIn_ = false;
            windows_->form2->signInAnswered(false);
        }
    }
    files_ = {};
    // The teacher's computer on this connection has not been told where the labels are, so the
    // next comparison must not use what an earlier one was told.
    reported_ = {};
}

void LessonClient::applyChanges(const net::Changes& c) {
    MainWindow& window = *form1();
    WindowModel& m = window.model();
    // While this is set, checked() and typed() send nothing; otherwise changes from the teacher's
    // computer would be echoed back to it as the pupil's own.
    applying_ = true;
    for (const net::ControlChange& change : c.controls) {
        const Ctl id = change.control;
        m.setCaption(id, change.caption);
        m.setVisible(id, change.visible);
        m.setEnabled(id, change.enabled);
        m.setChecked(id, change.checked);
        m.setCursor(id, change.cursor);
    }
    // A part missing from the message means no change, and the model keeps its value.
    if (c.width)
        m.setWidth(*c.width);
    if (c.shown)
        m.setShown(*c.shown);
    if (c.progress) {
        m.setProgressMax(c.progress->first);
        m.setProgressPosition(c.progress->second);
    }
    if (c.board)
        net::applyBoard(*c.board, window.session().state);
    if (c.focus)
        m.setFocus(*c.focus);
    window.afterEvent();
    applying_ = false;
    // Runs after afterEvent(), so that the labels are compared as they stand once the whole
    // message is applied.
    reportGeometry(false);
    ++changesApplied_;
}

void LessonClient::reportGeometry(bool all) {
    const WindowModel& m = form1()->model();
    for (const ControlRow& row : layout::controls()) {
        if (!isLabel(row.id))
            continue;
        const ControlState& s = m[row.id];
        const std::array<int, 4> now{s.left, s.top, s.width, s.height};
        auto& last = reported_[index(row.id)];
        // A label going from 100 to 120 wide is sent once; one that kept its place and size is
        // skipped unless `all` is set.
        if (!all && last == now)
            continue;
        last = now;
        send(net::Type::Geometry,
             net::encode(net::Geometry{row.id, s.left, s.top, s.width, s.height}));
    }
}

void LessonClient::click(Ctl control) {
    // A click made while the connection is down is dropped and not repeated after a reconnect.
    if (admitted_)
        send(net::Type::Click, net::encode(net::Click{control}));
}

void LessonClient::checked(Ctl control, bool on) {
    if (admitted_ && !applying_)
        send(net::Type::Checked, net::encode(net::Checked{control, on}));
}

void LessonClient::typed(const Bytes& text) {
    // Text beyond kMaxTyped bytes is cut off without notice, unlike a name in signIn(), which is
    // refused.
    if (admitted_ && !applying_)
        send(net::Type::Text, net::encodeBytes(text.substr(0, net::kMaxTyped)));
}

void LessonClient::introDone() {
    // Noted even if the frame cannot go out, so that filesDone() can send it again for a new
    // attempt.
    introSent_ = true;
    send(net::Type::IntroDone);
}

// Both checks throw before signingIn_ is set, so a failed call leaves no sign-in pending. After a
// call that succeeds the answer comes from SignedIn, Error, a lost connection or a new attempt.
void LessonClient::signIn(const Bytes& name) {
    if (name.size() > static_cast<size_t>(net::kMaxPupilName))
        throw std::runtime_error("Фамилия и класс длиннее 255 знаков");
    if (!admitted_)
        throw std::runtime_error("Нет связи с компьютером учителя: попробуйте ещё раз через "
                                 "несколько секунд");
    signingIn_ = true;
    send(net::Type::SignIn, net::encodeBytes(name));
}

void LessonClient::lost() {
    if (ending_)
        return;
    closeSocket();
    // The reply to this sign-in can no longer come, so the dialog is released with a failure
    // instead of waiting for it.
    if (signingIn_ && windows_ != nullptr) {
        signingIn_ = false;
        windows_->form2->signInAnswered(false);
    }
    showLost();
    // The timer fires once, and each failed attempt comes back here, so the retries go on until
    // one is answered. Starting it again while it runs only resets the wait.
    retry_.start(options_.retryMs);
}

void LessonClient::showLost() {
    if (lost_ != nullptr) {
        lost_->raise();
        return;
    }
    auto* notice =
        new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    notice->setObjectName(QStringLiteral("lostConnection"));
    // The notice must not take the keyboard focus from the window the pupil is typing in.
    notice->setAttribute(Qt::WA_ShowWithoutActivating);
    notice->setStyleSheet(QStringLiteral("QWidget#lostConnection { background: #fff4d6; "
                                         "border: 2px solid #b07a00; }"));
    auto* label = new QLabel(kLostText, notice);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(13);
    label->setFont(font);
    auto* layout = new QVBoxLayout(notice);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(label);
    notice->resize(460, 170);
    // Over the pupil's window when there is one, else in the middle of the screen.
    const QWidget* over = form1();
    const QRect area = over != nullptr && over->isVisible()
                           ? over->geometry()
                           : QGuiApplication::primaryScreen()->availableGeometry();
    notice->move(area.center() - notice->rect().center());
    notice->show();
    lost_ = notice;
}

void LessonClient::hideLost() {
    // With no notice up the pointer is null and the delete does nothing, as at the first Welcome
    // of an undisturbed start.
    delete lost_.data();
}
