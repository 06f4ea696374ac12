#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How the pupil's program is started for a lesson over the network:
// --connect [HOST[:PORT]] [--computer NAME] [--code CODE] [--pin SHA256].
struct ConnectOptions {
    bool connect = false;
    QString host;     // empty: found on the local network
    quint16 port = 0; // 0: the default port
    bool computerGiven = false;
    QString computer;
    QString code;
    std::optional<QString> pin; // as given; checked at the start
    QStringList ignored;
};

ConnectOptions parseConnectOptions(const QStringList& arguments);

// Whether the arguments ask for a lesson over the network.
bool wantsConnect(int argc, char** argv);

// Runs the pupil's program connected to the teacher's computer until its window closes.
int runConnected(int& argc, char** argv);
