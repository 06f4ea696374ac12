#pragma once

#include <QFileDevice>
#include <QString>
#include <QtGlobal>

// Why a file could not be read or written. Every text that tells the teacher why comes from
// here, so that a missing file, a folder or a device reads the same in every command and in the
// editor.
enum class FileFailure {
    None,
    System, // the system refused the open, a read or a write: its error number says why
    Folder, // what stands under the name is no regular file, but one of these
    Pipe,
    Device,
    Socket,
    TooLarge, // longer than the reader's limit
    Input,    // an output that would replace the file it is made from, under any name
    Exists,   // an output that would replace a file while replacing is off
};

// Why a file could not be read: "нет такого файла", "это папка, а не обычный файл", ...
// `systemError` is the errno of FileFailure::System; `maxBytes` the limit of TooLarge.
QString readFailureText(FileFailure failure, int systemError = 0, qint64 maxBytes = -1);

// Why an output is not written where it was to go: what stands there (a folder, a device, the
// input itself, a file that is not to be replaced).
QString refusalText(FileFailure failure);

// Why writing `path` failed after it was begun: a folder that is missing or takes no new file,
// else the system's own words (`systemText`).
QString writeFailureText(const QString& path, const QString& systemText);
