#include "QuestionFile.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstring>

std::optional<FileCheck> checkedQuestionFile(const QString& path, QString& error) {
    const RegularFile file = readRegularFile(path);
    switch (file.failure) {
    case RegularFile::Failure::None:
        return checkQuestionBytes(file.bytes);
    case RegularFile::Failure::Folder:
        error = QStringLiteral("это папка, а не файл вопросов");
        break;
    case RegularFile::Failure::Pipe:
    case RegularFile::Failure::Device:
    case RegularFile::Failure::Socket:
    case RegularFile::Failure::TooLarge:
        error = QStringLiteral("это не обычный файл (канал, устройство или сокет)");
        break;
    case RegularFile::Failure::System:
        switch (file.systemError) {
        case ENOENT:
        case ENOTDIR:
            error = QStringLiteral("нет такого файла");
            break;
        case EACCES:
        case EPERM:
            error = QStringLiteral("нет прав на чтение");
            break;
        default:
            error = QString::fromLocal8Bit(std::strerror(file.systemError));
        }
        break;
    }
    return std::nullopt;
}
