#include "InputFile.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstring>

InputFile readInputFile(const QString& path) {
    const RegularFile file = readRegularFile(path, kMaxInputBytes);
    InputFile in;
    switch (file.failure) {
    case RegularFile::Failure::None:
        in.bytes = file.bytes;
        in.identity = file.identity;
        break;
    case RegularFile::Failure::Folder:
        in.error = QStringLiteral("это папка, а не файл");
        break;
    case RegularFile::Failure::Pipe:
    case RegularFile::Failure::Device:
    case RegularFile::Failure::Socket:
        in.error = QStringLiteral("это не обычный файл (канал, устройство или сокет)");
        break;
    case RegularFile::Failure::TooLarge:
        in.error = QStringLiteral("файл больше %1 МБ: это не банк вопросов")
                       .arg(kMaxInputBytes / (1024 * 1024));
        break;
    case RegularFile::Failure::System:
        switch (file.systemError) {
        case ENOENT:
            in.error = QStringLiteral("файла нет");
            break;
        case EACCES:
        case EPERM:
            in.error = QStringLiteral("нет прав на чтение");
            break;
        default:
            in.error = QString::fromLocal8Bit(std::strerror(file.systemError));
        }
        break;
    }
    return in;
}
