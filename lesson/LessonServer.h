#pragma once

#include "Protocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <deque>
#include <map>
#include <memory>

namespace net {
class DiscoveryResponder;
}
class QSslSocket;
class RemoteAttempt;
class LessonListener;

// The teacher's side of a lesson over the network: admits the pupils' programs with the
// lesson's code and runs each computer's attempt (RemoteAttempt) in its folder of the class
// folder, keeping it while its pupil's program is away. One thread, every socket without a
// wait; every connection is bounded in time and memory, and a faulty one is closed alone.
class LessonServer : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString classFolder;
        quint16 port = net::kDefaultPort;
        QString code;       // six digits; empty: a new one
        QString keysFolder; // the certificate and its key; empty: the default folder
        QString name;       // the name the pupils' programs list; empty: the machine's name
        bool discovery = true;
    };

    explicit LessonServer(Options options, QObject* parent = nullptr);
    ~LessonServer() override;

    // Makes or loads the certificate, listens for connections and for searches. Returns "" or
    // the text of the failure.
    QString start();
    quint16 port() const;
    const QString& code() const { return options_.code; }
    const QString& name() const { return options_.name; }
    QString fingerprint() const;

    // Writes out every attempt's log and closes every connection: the server's orderly end.
    void stop();

    // Whether a computer's program is connected now; the computers that are.
    bool isConnected(const QString& computer) const;
    QStringList connectedComputers() const;
    // Open connections of every kind, for tests and measurements.
    int connectionCount() const { return static_cast<int>(links_.size()); }

    // A new code of six digits.
    static QString newCode();

signals:
    // A computer connected or went away.
    void connectionsChanged();

private:
    struct Link;
    struct Tries {
        int wrong = 0;
        qint64 since = 0;
    };

    void accept(QSslSocket* socket);
    void readFrom(Link* link);
    bool handle(Link* link, const net::Frame& frame);
    bool hello(Link* link, const net::Hello& hello);
    void opened(const QString& computer, RemoteAttempt* attempt, const QString& failure);
    void admit(Link* link, RemoteAttempt* attempt, bool resumed);
    void sendFiles(Link* link);
    void pumpFiles(Link* link);
    void send(Link* link, net::Type type, const QByteArray& payload = {});
    void write(Link* link, const QByteArray& bytes);
    QByteArray sharedCopy(const QByteArray& bytes);
    void sendChanges(Link* link, bool all);
    void sendError(Link* link, const QString& error);
    void refuse(Link* link, net::Refusal reason, const QString& text);
    void drop(Link* link);
    void sweep();
    // Counts a wrong code from `peer`; whether the code may be looked at at all.
    bool mayTryCode(const QHostAddress& peer);
    void countWrongCode(const QHostAddress& peer);
    void countdownTick();
    // Runs one of the pupil's events on the attempt and sends what it changed.
    void answer(Link* link, const QString& error);

    Options options_;
    QSslCertificate certificate_;
    QSslKey key_;
    QSslConfiguration tls_;
    std::unique_ptr<LessonListener> listener_;
    std::unique_ptr<net::DiscoveryResponder> discovery_;
    std::map<QSslSocket*, std::unique_ptr<Link>> links_;
    // Each computer's attempt, kept while its pupil's program is away.
    std::map<QString, std::unique_ptr<RemoteAttempt>> attempts_;
    // Attempts being opened on a worker thread, by computer.
    QHash<QString, QPointer<QSslSocket>> opening_;
    QHash<const RemoteAttempt*, Link*> linkOfAttempt_;
    // The test's pictures and clip by their SHA-256, shared by every connection that sends them.
    QHash<QByteArray, QByteArray> fileCache_;
    QHash<QHostAddress, Tries> tries_;
    Tries allTries_;
    QTimer sweep_;
    QTimer countdown_;
    int slot_ = 0;
    unsigned opened_ = 0;
    // The opens of the computers' folders, which may wait on the file system.
    QThreadPool openers_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer clock_;
    bool stopped_ = false;
};
