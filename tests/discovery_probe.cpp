#include "Discovery.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

// A test's stand-in for the two sides of the search for a server, to be run inside a network
// namespace:
//   discovery_probe --serve NAME PORT [TCPPORT]   answers on PORT, prints "ready" once it
//                                                 listens, ends by itself after kServeMs
//   discovery_probe --find PORT [WAITMS]          asks by broadcast only and prints one line
//                                                 "ADDRESS TCPPORT NAME" per server found
namespace {

constexpr int kServeMs = 30000;
constexpr int kDefaultWaitMs = 1500;

void print(const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

quint16 portOf(const QString& text) {
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port <= 65535 ? static_cast<quint16>(port) : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    if (args.size() >= 4 && args[1] == QLatin1String("--serve")) {
        const quint16 port = portOf(args[3]);
        const quint16 tcpPort = args.size() >= 5 ? portOf(args[4]) : port;
        net::DiscoveryResponder responder;
        if (!responder.start(port, args[2], tcpPort)) {
            print(responder.error());
            return 1;
        }
        print(QStringLiteral("ready"));
        QTimer::singleShot(kServeMs, &app, &QCoreApplication::quit);
        return app.exec();
    }

    if (args.size() >= 3 && args[1] == QLatin1String("--find")) {
        const int waitMs = args.size() >= 4 ? args[3].toInt() : kDefaultWaitMs;
        net::DiscoveryFinder finder;
        QObject::connect(&finder, &net::DiscoveryFinder::finished, &app,
                         [&app](const QList<net::FoundServer>& servers) {
                             for (const net::FoundServer& s : servers)
                                 print(QStringLiteral("%1 %2 %3")
                                           .arg(s.address.toString())
                                           .arg(s.port)
                                           .arg(s.name));
                             app.quit();
                         });
        finder.find(portOf(args[2]), waitMs);
        return app.exec();
    }

    print(QStringLiteral(
        "usage: discovery_probe --serve NAME PORT [TCPPORT] | --find PORT [WAITMS]"));
    return 2;
}
