#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <unistd.h>

// Two network namespaces of a test's own, joined by a veth pair: `a` holds 10.213.<subnet>.1/24,
// `b` holds 10.213.<subnet>.2/24, both with the subnet's broadcast address and their links up.
// Programs run inside one through `ip netns exec`. The namespaces (and the pair with them) are
// removed when this goes, a failed test included. Where the system refuses them (not root, no
// `ip`, no namespaces or veth in the kernel), skipReason() says why and nothing is left behind.
class NetNamespaces {
public:
    static constexpr int kCommandMs = 10000;

    explicit NetNamespaces(int subnet)
        : a_(QStringLiteral("qwst-a-%1").arg(QCoreApplication::applicationPid()))
        , b_(QStringLiteral("qwst-b-%1").arg(QCoreApplication::applicationPid()))
        , addressA_(QStringLiteral("10.213.%1.1").arg(subnet))
        , addressB_(QStringLiteral("10.213.%1.2").arg(subnet)) {
        if (::geteuid() != 0) {
            skip_ = QStringLiteral("network namespaces need root: this test runs as uid %1")
                        .arg(::geteuid());
            return;
        }
        ip_ = QStandardPaths::findExecutable(QStringLiteral("ip"));
        if (ip_.isEmpty())
            ip_ = QStandardPaths::findExecutable(
                QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (ip_.isEmpty()) {
            skip_ = QStringLiteral("network namespaces need the ip command, which is not here");
            return;
        }
        if (!run({QStringLiteral("netns"), QStringLiteral("add"), a_}))
            return;
        madeA_ = true;
        if (!run({QStringLiteral("netns"), QStringLiteral("add"), b_}))
            return;
        madeB_ = true;
        const QString mask = QStringLiteral("/24");
        const QStringList steps[] = {
            {QStringLiteral("-n"), a_, QStringLiteral("link"), QStringLiteral("add"), kLinkA,
             QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
             QStringLiteral("name"), kLinkB, QStringLiteral("netns"), b_},
            {QStringLiteral("-n"), a_, QStringLiteral("address"), QStringLiteral("add"),
             addressA_ + mask, QStringLiteral("broadcast"), QStringLiteral("+"),
             QStringLiteral("dev"), kLinkA},
            {QStringLiteral("-n"), b_, QStringLiteral("address"), QStringLiteral("add"),
             addressB_ + mask, QStringLiteral("broadcast"), QStringLiteral("+"),
             QStringLiteral("dev"), kLinkB},
            {QStringLiteral("-n"), a_, QStringLiteral("link"), QStringLiteral("set"), kLinkA,
             QStringLiteral("up")},
            {QStringLiteral("-n"), b_, QStringLiteral("link"), QStringLiteral("set"), kLinkB,
             QStringLiteral("up")},
        };
        for (const QStringList& step : steps)
            if (!run(step))
                return;
    }

    ~NetNamespaces() {
        // Removing a namespace removes its end of the pair, and with it the other end.
        if (madeA_)
            runQuietly({QStringLiteral("netns"), QStringLiteral("delete"), a_});
        if (madeB_)
            runQuietly({QStringLiteral("netns"), QStringLiteral("delete"), b_});
    }

    NetNamespaces(const NetNamespaces&) = delete;
    NetNamespaces& operator=(const NetNamespaces&) = delete;

    // Empty when both namespaces stand ready.
    QString skipReason() const { return skip_; }
    QString a() const { return a_; }
    QString b() const { return b_; }
    QString addressA() const { return addressA_; }
    QString addressB() const { return addressB_; }

    // Starts `program` inside `ns`; the process is the program itself once ip has entered it.
    void start(QProcess& process, const QString& ns, const QString& program,
               const QStringList& arguments) const {
        process.start(ip_,
                      QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns, program} +
                          arguments);
    }

private:
    inline static const QString kLinkA = QStringLiteral("veth-a");
    inline static const QString kLinkB = QStringLiteral("veth-b");

    bool run(const QStringList& arguments) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(ip_, arguments);
        const bool ran = p.waitForFinished(kCommandMs);
        if (ran && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        if (!ran) {
            p.kill();
            p.waitForFinished(kCommandMs);
        }
        skip_ = QStringLiteral("network namespaces refused: ip %1: %2")
                    .arg(arguments.join(QLatin1Char(' ')),
                         ran ? QString::fromLocal8Bit(p.readAll()).trimmed()
                             : QStringLiteral("no end within %1 ms").arg(kCommandMs));
        return false;
    }

    void runQuietly(const QStringList& arguments) const {
        QProcess p;
        p.start(ip_, arguments);
        if (!p.waitForFinished(kCommandMs)) {
            p.kill();
            p.waitForFinished(kCommandMs);
        }
    }

    QString a_;
    QString b_;
    QString addressA_;
    QString addressB_;
    QString ip_;
    QString skip_;
    bool madeA_ = false;
    bool madeB_ = false;
};
