/*
 * Reads a whole regular file into memory, or gives a message for the user and no bytes. The path
 * is opened first and the open descriptor is then examined, so folders, pipes, devices and files
 * over kMaxInputBytes are turned away before a byte is read.
 */
#include "InputFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("файла нет");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

} // namespace

InputFile readInputFile(const QString& path) {
    InputFile in;
    // Non-blocking, so that opening a pipe with no writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Nothing was opened, so there is no descriptor to close on this way out.
    if (fd < 0) {
        in.error = systemError(errno);
        return in;
    }
    struct stat st {};
    // Asking the descriptor and not the path means the answer is about the very file that is read,
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        in.error = systemError(errno);
    } else if (S_ISDIR(st.st_mode)) {
        in.error = QStringLiteral("это папка, а не файл");
    } else if (!S_ISREG(st.st_mode)) {
        in.error = QStringLiteral("это не обычный файл (канал, устройство или сокет)");
    } else if (st.st_size > kMaxInputBytes) {
        in.error = QStringLiteral("файл больше %1 МБ: это не банк вопросов")
                       .arg(kMaxInputBytes / (1024 * 1024));
    }
    if (!in.ok()) {
        ::close(fd);
        return in;
    }
    // The size is only a hint for memory; the loop reads until the end of the file, wherever that
    // turns out to be.
    in.bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it gave any data, so it is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            in.error = systemError(errno);
            break;
        }
        if (n == 0)
            break;
        in.bytes.append(buffer, n);
        // A file that grows while it is read is cut off at the cap as well.
        if (in.bytes.size() > kMaxInputBytes) {
            in.error = QStringLiteral("файл больше %1 МБ: это не банк вопросов")
                           .arg(kMaxInputBytes / (1024 * 1024));
            break;
        }
    }
    ::close(fd);
    // A failure halfway must not leave part of a file that looks like a whole one.
    if (!in.ok())
        in.bytes.clear();
    return in;
}
