#pragma once

#include "KnownServers.h"
#include "Protocol.h"
#include "RemoteSide.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

class MainWindow;
class SignInDialog;
class QSslSocket;
#include <QWidget>
struct WindowPair;

// The pupil's program in a lesson over the network: it connects to the teacher's computer,
// shows the window the attempt running there has, and sends what the pupil does. It keeps no
// test, no log and no verdict; the one file it writes is its record of the server's certificate.
class LessonClient : public QObject, public RemoteSide {
    Q_OBJECT
public:
    struct Target {
        QString host; // an address or a name
        quint16 port = net::kDefaultPort;
        QString serverName; // the name the certificate is recorded under
    };
    struct Options {
        QString computer;
        QString code;
        std::optional<QString> pin;
        QString knownServersPath; // empty: the default record
        // How long to wait between tries while the connection is lost.
        int retryMs = 3000;
    };

    LessonClient(Target target, Options options);
    ~LessonClient() override;

    // Connects; the window follows what the teacher's computer says.
    void connectToServer();

    // The pupil's two windows, from the first admission on.
    WindowPair* windows() const { return windows_.get(); }
    MainWindow* form1() const;
    // The lost connection's notice, while it is up (for tests and screenshots).
    QWidget* lostNotice() const { return lost_; }
    bool connected() const { return admitted_; }
    // How many window changes came from the teacher's computer: a test waits for the next.
    int changesApplied() const { return changesApplied_; }

    // RemoteSide: what the pupil does.
    void click(Ctl control) override;
    void checked(Ctl control, bool on) override;
    void typed(const Bytes& text) override;
    void introDone() override;
    void signIn(const Bytes& name) override;

signals:
    // The code was wrong (or tried too often): the program asks for it again. `text` says why.
    void codeRefused(const QString& text);
    // The teacher's computer refused the connection for good, or its certificate; the program
    // shows `text` and ends when it is read.
    void refused(const QString& text);
    // A new attempt began where the pupil's window was in the middle of one (the teacher's
    // computer started again without it): the program starts over.
    void startOver();

public:
    void setCode(const QString& code) { options_.code = code; }

private:
    void encrypted();
    void readFrames();
    bool handle(const net::Frame& frame);
    void applyChanges(const net::Changes& changes);
    void reportGeometry(bool all);
    void filesDone();
    void send(net::Type type, const QByteArray& payload = {});
    void lost();
    void showLost();
    void hideLost();
    void closeSocket();

    std::unique_ptr<WindowPair> windows_;
    Target target_;
    Options options_;
    net::KnownServers known_;
    QSslSocket* socket_ = nullptr;
    std::unique_ptr<net::FrameReader> reader_;
    QTimer ping_;
    QTimer retry_;
    QElapsedTimer heard_;
    bool admitted_ = false;
    bool resumed_ = false;
    bool created_ = false;  // the window's create handler ran
    bool wasLive_ = false;  // the window got past the sign-in once
    bool applying_ = false; // changes from the teacher's computer are being applied
    bool signingIn_ = false;
    bool introSent_ = false;
    int changesApplied_ = 0;
    // The fingerprint of a server met for the first time, recorded once it admits this program.
    QString firstUse_;
    bool ending_ = false;
    std::array<QByteArray, 3> files_;
    std::unique_ptr<QBuffer> clip_;
    // The labels' geometry as last reported, by control.
    std::array<std::array<int, 4>, kControlCount> reported_{};
    QPointer<QWidget> lost_;
};
