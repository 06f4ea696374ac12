#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// A teacher's file read whole. Only a regular file is read: a named pipe would wait for a writer
// forever and a device such as /dev/zero never ends, so those are refused at their open.
struct RegularFile {
    enum class Failure {
        None,
        System, // the open or a read failed: `systemError` says why
        Folder, // no regular file: what it is instead
        Pipe,
        Device,
        Socket,
        TooLarge, // longer than the reader's limit
    };

    QByteArray bytes;
    QFileDevice::Permissions permissions;
    Failure failure = Failure::None;
    int systemError = 0; // errno, for Failure::System
    QString error;       // empty when the file was read; else why not, in Russian

    bool ok() const { return failure == Failure::None; }
};

// Reads the file at `path`; a file longer than `maxBytes` (when not negative) is refused.
RegularFile readRegularFile(const QString& path, qint64 maxBytes = -1);

// Writes `bytes` to `path` whole or not at all: into a new file beside it, which then takes its
// place. The file gets `permissions`. Returns why it failed, or an empty text.
QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       QFileDevice::Permissions permissions);
