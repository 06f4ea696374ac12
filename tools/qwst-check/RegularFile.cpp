/*
 * Reads a file whole once it is known to be a regular one, and writes a file so that it appears
 * complete or not at all. On POSIX systems the file is opened first and its kind is taken from the
 * open descriptor, which QFile then reads from; on Windows the kind is asked before the open.
 * Failures come back as text, so callers test `ok()` or an empty string.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// What a file that is no regular file is, for the refusal.
QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("папка");
    if (S_ISFIFO(mode))
        return QStringLiteral("именованный канал");
    if (S_ISSOCK(mode))
        return QStringLiteral("сокет");
    // Character and block devices both end here; the callers have already ruled out regular files.
    return QStringLiteral("устройство");
}

QString systemError(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("такого файла нет");
    case EACCES:
        return QStringLiteral("нет прав на чтение");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
#endif

QString notRegular(const QString& kind) {
    return QStringLiteral("это %1, а не обычный файл с текстом теста").arg(kind);
}

} // namespace

RegularFile readRegularFile(const QString& path) {
    RegularFile result;
    QFile file;
#ifdef _WIN32
    // A missing path passes this test, so that the open below gives the reason.
    if (!QFileInfo(path).isFile() && QFileInfo::exists(path)) {
        result.error = notRegular(QStringLiteral("папка или устройство"));
        return result;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
#else
    // Without O_NONBLOCK the open of a named pipe waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A socket cannot be opened at all; say what it is all the same.
        const int openError = errno;
        // `stat` may set errno anew, so the error of the open was kept before it.
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            result.error = notRegular(kindOf(st.st_mode));
        else
            result.error = systemError(openError);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        result.error = systemError(errno);
    else if (!S_ISREG(st.st_mode))
        result.error = notRegular(kindOf(st.st_mode));
    if (!result.ok()) {
        ::close(fd);
        return result;
    }
    // Once this succeeds `file` closes the descriptor; a failure before that has to close it by
    // hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.error = file.errorString();
        ::close(fd);
        return result;
    }
#endif
    result.bytes = file.readAll();
    // A read that breaks off can leave part of the file in `bytes`, so `bytes` count only when
    // `ok()` holds.
    if (file.error() != QFileDevice::NoError)
        result.error = file.errorString();
    result.permissions = QFileInfo(path).permissions();
    return result;
}

QString writeWholeFile(const QString& path, const QByteArray& bytes,
                       QFileDevice::Permissions permissions) {
    QSaveFile out(path);
    // `write` gives -1 or a smaller count when it fails. Leaving before `commit` succeeds discards
    // the new file, and what was at `path` stays.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(permissions) ||
        out.write(bytes) != bytes.size() || !out.commit())
        return out.errorString();
    return {};
}
