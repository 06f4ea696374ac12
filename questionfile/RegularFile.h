#pragma once

#include "FileFailure.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>

class QSaveFile;

// Which file a name stands for: two names of one file (a link, another spelling of the path)
// give the same identity.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A teacher's file read whole. Only a regular file is read: a named pipe would wait for a writer
// forever and a device such as /dev/zero never ends, so those are refused at their open.
struct RegularFile {
    using Failure = FileFailure; // None, System, or what stands there instead: Folder, Pipe, ...

    QByteArray bytes;
    QFileDevice::Permissions permissions;
    Failure failure = Failure::None;
    int systemError = 0;   // errno, for Failure::System
    QString error;         // empty when the file was read; else why not, in the teacher's words
    FileIdentity identity; // of the file that was read

    bool ok() const { return failure == Failure::None; }
};

// Reads the file at `path`; a file longer than `maxBytes` (when not negative) is refused.
RegularFile readRegularFile(const QString& path, qint64 maxBytes = -1);

// How a whole file is written.
struct WholeFileOptions {
    // Those the file gets; none: those of the file it replaces, or `newFilePermissions` for a
    // new file.
    std::optional<QFileDevice::Permissions> permissions;
    // Those a new file gets when no `permissions` are given; none: what the umask leaves.
    std::optional<QFileDevice::Permissions> newFilePermissions;
    // A file that must not be replaced, whatever name it goes by: the one the output is made from.
    std::optional<FileIdentity> notOver;
    // Off: a file already there is not replaced.
    bool replace = true;
};

// Why `path` cannot take a whole file written with `options`, or an empty text (worded by
// refusalText): an existing
// target that is no regular file (a device, a pipe, a folder: replacing it would put a regular
// file in its place), the file `notOver`, or any existing file when `replace` is off.
QString wholeFileRefusal(const QString& path, const WholeFileOptions& options);

// Writes `bytes` to `path` whole or not at all: into a new file beside it, which then takes its
// place. What wholeFileRefusal refuses is never written. Returns why it failed, or an empty text.
QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       const WholeFileOptions& options = {});

// The same, the file getting `permissions`.
QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       QFileDevice::Permissions permissions);

// The same in pieces, written as they are ready: a long output goes to the disk while the rest
// of it is still being made. Nothing takes the file's place until commit(); a writer that is
// not committed leaves nothing behind.
class WholeFileWriter {
public:
    WholeFileWriter(const QString& path, const WholeFileOptions& options = {});
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;
    ~WholeFileWriter();

    // Adds the next piece; nothing more is written once a piece could not be.
    void write(QByteArrayView bytes);
    // Puts the file in its place, unless what wholeFileRefusal refuses stands there now.
    // Returns why it failed, or an empty text.
    QString commit();

private:
    QString path_;
    WholeFileOptions options_;
    std::unique_ptr<QSaveFile> out_;
    QString failure_; // why the file cannot be written, once known
};
