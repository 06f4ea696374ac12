#include "FileFailure.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {

// What stands under a name instead of a regular file, as the subject of "это … , а не …".
QString whatItIs(FileFailure failure) {
    switch (failure) {
    case FileFailure::Folder:
        return QStringLiteral("папка");
    case FileFailure::Pipe:
        return QStringLiteral("именованный канал");
    case FileFailure::Socket:
        return QStringLiteral("сокет");
    default:
        return QStringLiteral("устройство");
    }
}

bool notRegular(FileFailure failure) {
    return failure == FileFailure::Folder || failure == FileFailure::Pipe ||
           failure == FileFailure::Device || failure == FileFailure::Socket;
}

} // namespace

QString readFailureText(FileFailure failure, int systemError, qint64 maxBytes) {
    if (notRegular(failure))
        return QStringLiteral("это %1, а не обычный файл").arg(whatItIs(failure));
    switch (failure) {
    case FileFailure::TooLarge:
        return QStringLiteral("файл больше %1 МБ: это не тест и не банк вопросов")
            .arg(maxBytes / (1024 * 1024));
    case FileFailure::System:
        break;
    default: // None; a refusal of a write is no failure of a read
        return {};
    }
    switch (systemError) {
    case ENOENT:
    case ENOTDIR: // a name in the path is a file, not a folder: there is no such file either
        return QStringLiteral("нет такого файла");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    default:
        return QString::fromLocal8Bit(std::strerror(systemError));
    }
}

QString refusalText(FileFailure failure) {
    if (notRegular(failure))
        return QStringLiteral("это %1, а не обычный файл: на его место файл не пишется")
            .arg(whatItIs(failure));
    switch (failure) {
    case FileFailure::Input:
        return QStringLiteral("это тот же файл, что и исходный: он не заменяется");
    case FileFailure::Exists:
        return QStringLiteral("файл уже есть");
    default:
        return {};
    }
}

QString writeFailureText(const QString& path, const QString& systemText) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return QStringLiteral("нет такой папки");
    if (!folder.isWritable())
        return QStringLiteral("нет прав на запись в папку");
    return systemText;
}
