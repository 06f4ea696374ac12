/*
 * Reads whole files through POSIX calls and replaces them through QSaveFile, handing failures back
 * as values or texts. Reading opens first and then examines the open descriptor, so type, size,
 * identity and bytes all belong to one file even if the name is pointed elsewhere meanwhile.
 * Writing asks wholeFileRefusal about the target when the writer is made and again at commit. The
 * first failure text is kept in the writer, and later steps do nothing further once it is set.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Expects a mode already found not to be a regular file; whatever is no folder, pipe or socket
// counts as a device.
RegularFile::Failure kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return RegularFile::Failure::Folder;
    if (S_ISFIFO(mode))
        return RegularFile::Failure::Pipe;
    if (S_ISSOCK(mode))
        return RegularFile::Failure::Socket;
    return RegularFile::Failure::Device;
}

// Starts from a fresh result, so bytes and identity gathered before the failure are dropped.
RegularFile failed(RegularFile::Failure failure, int systemError = 0) {
    RegularFile result;
    result.failure = failure;
    result.systemError = systemError;
    return result;
}

RegularFile read(const QString& path, qint64 maxBytes) {
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A socket cannot be opened at all; say what it is all the same.
        const int openError = errno;
        // The errno of the open is saved beforehand because this stat may overwrite it. If the
        // stat fails or finds a regular file, the open's own error is the one reported.
        struct stat st {};
        if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return failed(kindOf(st.st_mode));
        return failed(RegularFile::Failure::System, openError);
    }
    struct stat st {};
    RegularFile result;
    if (::fstat(fd, &st) != 0)
        result = failed(RegularFile::Failure::System, errno);
    else if (!S_ISREG(st.st_mode))
        result = failed(kindOf(st.st_mode));
    else if (maxBytes >= 0 && st.st_size > maxBytes)
        result = failed(RegularFile::Failure::TooLarge);
    if (!result.ok()) {
        ::close(fd);
        return result;
    }
    result.identity = {st.st_dev, st.st_ino};
    // The size only saves reallocations. The loop below reads until the end of the file, whatever
    // size was announced.
    result.bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        // A short read is not the end, only 0 is: 100000 bytes may come as 65536, then 34464, then
        // 0.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = failed(RegularFile::Failure::System, errno);
            break;
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, n);
        // A file that grows while it is read is cut off at the limit as well.
        if (maxBytes >= 0 && result.bytes.size() > maxBytes) {
            result = failed(RegularFile::Failure::TooLarge);
            break;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

RegularFile readRegularFile(const QString& path, qint64 maxBytes) {
    RegularFile result = read(path, maxBytes);
    result.error = readFailureText(result.failure, result.systemError, maxBytes);
    if (result.ok())
        result.permissions = QFileInfo(path).permissions();
    return result;
}

QString wholeFileRefusal(const QString& path, const WholeFileOptions& options) {
    // Links are followed, as the writing follows them: the file a link names is replaced.
    struct stat st {};
    // A path that cannot be examined is not refused: usually nothing stands there yet, and other
    // causes are left for the open to report.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return refusalText(kindOf(st.st_mode));
    // Tested before `replace`, so the input file is named as such even when no existing file may
    // be replaced.
    if (options.notOver && *options.notOver == FileIdentity{st.st_dev, st.st_ino})
        return refusalText(FileFailure::Input);
    if (!options.replace)
        return refusalText(FileFailure::Exists);
    return {};
}

QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       const WholeFileOptions& options) {
    WholeFileWriter out(path, options);
    // The outcome needs no check here, since commit() returns the failure the writer kept.
    out.write(bytes);
    return out.commit();
}

WholeFileWriter::WholeFileWriter(const QString& path, const WholeFileOptions& options)
    : path_(path)
    , options_(options) {
    failure_ = wholeFileRefusal(path, options);
    // From here out_ stays null, so the other methods must look at failure_ or out_ before using
    // it.
    if (!failure_.isEmpty())
        return;
    std::optional<QFileDevice::Permissions> permissions = options.permissions;
    if (!permissions && options.newFilePermissions && !QFileInfo::exists(path))
        permissions = options.newFilePermissions;
    out_ = std::make_unique<QSaveFile>(path);
    if (!out_->open(QIODevice::WriteOnly) || (permissions && !out_->setPermissions(*permissions)))
        failure_ = writeFailureText(path, out_->errorString());
}

WholeFileWriter::~WholeFileWriter() {
    if (out_ && out_->isOpen())
        out_->cancelWriting();
}

void WholeFileWriter::write(QByteArrayView bytes) {
    if (!failure_.isEmpty() || bytes.isEmpty())
        return;
    if (out_->write(bytes.data(), bytes.size()) != bytes.size())
        failure_ = writeFailureText(path_, out_->errorString());
}

QString WholeFileWriter::commit() {
    // A file that came to stand at the path while the pieces were written is refused as well.
    if (failure_.isEmpty())
        failure_ = wholeFileRefusal(path_, options_);
    if (!failure_.isEmpty()) {
        if (out_ && out_->isOpen())
            out_->cancelWriting();
        return failure_;
    }
    // QSaveFile renames its temporary file over the target here; until then the old content stays
    // untouched.
    if (!out_->commit())
        failure_ = writeFailureText(path_, out_->errorString());
    return failure_;
}

QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       QFileDevice::Permissions permissions) {
    WholeFileOptions options;
    options.permissions = permissions;
    return writeWholeFile(path, bytes, options);
}
