#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// A teacher's file read whole. Only a regular file is read: a named pipe would wait for a writer
// forever and a device such as /dev/zero never ends, so those are refused at their open.
struct RegularFile {
    QByteArray bytes;
    QFileDevice::Permissions permissions;
    QString error; // empty when the file was read; else why not, in Russian

    bool ok() const { return error.isEmpty(); }
};

RegularFile readRegularFile(const QString& path);

// Writes `bytes` to `path` whole or not at all: into a new file beside it, which then takes its
// place. The file gets `permissions`. Returns why it failed, or an empty text.
QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       QFileDevice::Permissions permissions);
