/*
 * Opens a question file by its path, refuses whatever is not a regular file, and hands the bytes
 * to checkQuestionBytes. Each failure fills `error` with a Russian text and returns nullopt.
 */
#include "QuestionFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("нет такого файла");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

std::optional<FileCheck> readQuestionFile(const QString& path, QString& error) {
    // Opened without waiting, so that a named pipe with no writer is refused instead of
    // blocking; the kind of file is then asked of what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = reason(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // errno is turned into text before close, which may overwrite it.
        error = reason(errno);
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode)
                    ? QStringLiteral("это папка, а не файл вопросов")
                    : QStringLiteral("это не обычный файл (канал, устройство или сокет)");
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // From here QFile owns the descriptor and closes it on leaving scope, so later returns need no
    // close; only a failed open leaves that to this function.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll can return part of the data on an error, so the error state is checked before the
    // bytes are used.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("не удалось прочитать: %1").arg(file.errorString());
        return std::nullopt;
    }
    return checkQuestionBytes(bytes);
}
