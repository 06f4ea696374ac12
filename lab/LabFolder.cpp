#include "LabFolder.h"

#include "FileHandle.h"
#include "IoError.h"
#include "LogWriter.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kChunk = 64 * 1024;

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The reason of a failure for the error box, by the program's input/output code.
QString reason(int code) {
    switch (code) {
    case 2:
        return QStringLiteral("такого файла или папки нет");
    case 3:
        return QStringLiteral("недопустимое имя");
    case 4:
        return QStringLiteral("открыто слишком много файлов");
    case IoError::kAccessDenied:
        return QStringLiteral("доступ запрещён");
    case 101:
        return QStringLiteral("диск заполнен");
    default:
        return QString::fromStdString(IoError::message(code));
    }
}

QString reasonFromErrno(int err) {
    return reason(IoError::codeFromErrno(err));
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// stat() of a path: 0 and the file's mode, or the error number.
int statOf(const QString& path, mode_t& mode) {
    struct stat st {};
    if (::stat(encoded(path).constData(), &st) != 0)
        return errno;
    mode = st.st_mode;
    return 0;
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

// Whether two regular files have the same size and time of change to the nanosecond: a copy
// this program made of a source that has not changed since. Every start would otherwise read
// the whole clip from the class folder on every computer of the class at once.
bool sameSizeAndTime(const QString& source, const QString& target) {
    struct stat a {};
    struct stat b {};
    return ::stat(encoded(source).constData(), &a) == 0 &&
           ::stat(encoded(target).constData(), &b) == 0 && S_ISREG(a.st_mode) &&
           S_ISREG(b.st_mode) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Whether the file at `target` holds the same bytes as `source`, which is open; a target that
// cannot be read differs. Leaves `source` at an unknown position.
bool sameContent(const FileHandle& source, const QString& target) {
    FileHandle other;
    try {
        other.openForReading(encoded(target).toStdString());
    } catch (const IoError&) {
        return false;
    }
    const off_t size = source.regularFileSize();
    if (size < 0 || size != other.regularFileSize())
        return false;
    std::vector<char> a(kChunk);
    std::vector<char> b(kChunk);
    for (off_t at = 0; at < size;) {
        const ptrdiff_t got = source.readAt(a.data(), kChunk, at);
        if (got <= 0 || other.readAt(b.data(), static_cast<size_t>(got), at) != got ||
            std::memcmp(a.data(), b.data(), static_cast<size_t>(got)) != 0)
            return false;
        at += got;
    }
    return true;
}

// Copies `source` into `target` whole: into a new file beside it, renamed over it once every
// byte is written, so that the target is at every moment the old copy or the new. Returns the
// error number of a failure, or 0.
int copyWhole(const QString& source, const QString& target) {
    // The source's time, taken before its bytes: a source changed while it is copied leaves a
    // copy with an older time, which the next start compares again.
    struct stat sourceInfo {};
    if (::stat(encoded(source).constData(), &sourceInfo) != 0)
        return errno;
    FileHandle in;
    try {
        in.openForReading(encoded(source).toStdString());
    } catch (const IoError&) {
        return EACCES;
    }
    QByteArray scratch = encoded(target) + ".XXXXXX";
    const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(scratch.constData());
        return err;
    };
    std::vector<char> chunk(kChunk);
    try {
        for (size_t got; (got = in.read(chunk.data(), chunk.size())) > 0;) {
            for (size_t done = 0; done < got;) {
                const ssize_t n = ::write(fd, chunk.data() + done, got - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return fail(errno);
                done += static_cast<size_t>(n);
            }
        }
    } catch (const IoError&) {
        return fail(EIO);
    }
    // mkostemp makes the file for its owner alone; the teacher reads the folder too.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0)
        return fail(errno);
    // The copy bears the source's time of change, so that the next start knows it unchanged
    // without reading it (sameSizeAndTime).
    const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::futimens(fd, times) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(scratch.constData());
        return err;
    }
    if (::rename(scratch.constData(), encoded(target).constData()) != 0) {
        const int err = errno;
        ::unlink(scratch.constData());
        return err;
    }
    return 0;
}

} // namespace

const char* const LabFolder::kTestFiles[5] = {files::kQuestions, files::kSettings,
                                              files::kStartPicture, files::kThenPicture,
                                              files::kIntroClip};

LabFolder::LabFolder(const QString& classFolder, const QString& computer)
    : classFolder_(classFolder)
    , computer_(computer) {}

QString LabFolder::machineName() {
    return QSysInfo::machineHostName();
}

QString LabFolder::nameProblem(const QString& computer) {
    if (computer.isEmpty())
        return QStringLiteral("Имя компьютера не задано");
    const QString unusable = QStringLiteral("Имя компьютера \"%1\" не годится в имя папки");
    if (computer == QLatin1String(".") || computer == QLatin1String(".."))
        return unusable.arg(computer);
    for (const QChar c : computer) {
        // A separator would lead out of the class folder; a colon names a drive or a stream
        // on Windows; a control character is no part of a name anyone typed.
        if (c == u'/' || c == u'\\' || c == u':')
            return unusable.arg(computer) + QStringLiteral(": в нём есть знак \"%1\"").arg(c);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("Имя компьютера не годится в имя папки: в нём есть "
                                  "управляющий знак");
    }
    return {};
}

QString LabFolder::computerFolder() const {
    return QDir(classFolder_).filePath(computer_);
}

QString LabFolder::open(LogWriter& log) const {
    if (classFolder_.isEmpty())
        return QStringLiteral("Папка класса не задана");
    mode_t mode = 0;
    if (const int err = statOf(classFolder_, mode); err == ENOENT || err == ENOTDIR)
        return QStringLiteral("Папка класса \"%1\" не найдена").arg(shown(classFolder_));
    else if (err != 0)
        return QStringLiteral("Нет доступа к папке класса \"%1\": %2")
            .arg(shown(classFolder_), reasonFromErrno(err));
    if (!S_ISDIR(mode))
        return QStringLiteral("Папка класса \"%1\" не найдена: это файл, а не папка")
            .arg(shown(classFolder_));
    if (const QString problem = nameProblem(computer_); !problem.isEmpty())
        return problem;

    // The first start on this computer: its folder and an empty log. A class folder whose
    // computers' folders exist already need not let the computers write anything else.
    const QString folder = computerFolder();
    if (const int err = statOf(folder, mode); err == ENOENT) {
        if (::mkdir(encoded(folder).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("Нельзя записать в папку класса \"%1\": %2")
                .arg(shown(classFolder_), reasonFromErrno(errno));
    } else if (err != 0) {
        return QStringLiteral("Нет доступа к папке компьютера \"%1\": %2")
            .arg(shown(folder), reasonFromErrno(err));
    } else if (!S_ISDIR(mode)) {
        return QStringLiteral("Нельзя открыть папку компьютера \"%1\": это файл, а не папка")
            .arg(shown(folder));
    }
    const QString logPath = QDir(folder).filePath(QString::fromLatin1(files::kResultsLog));
    const int created = ::open(encoded(logPath).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (created >= 0)
        ::close(created);
    else if (errno != EEXIST)
        return QStringLiteral("Нельзя записать в папку компьютера \"%1\": %2")
            .arg(shown(folder), reasonFromErrno(errno));

    try {
        log.hold(encoded(logPath).toStdString());
    } catch (const IoError& e) {
        // A log the program could write is refused only for the lock another copy holds.
        const bool writable = statOf(logPath, mode) == 0 && S_ISREG(mode) &&
                              ::access(encoded(logPath).constData(), W_OK) == 0;
        if (e.code() == IoError::kAccessDenied && writable)
            return QStringLiteral("Компьютер \"%1\" уже занят: его журнал \"%2\" держит другая "
                                  "запущенная копия программы. Закройте её или запустите эту "
                                  "копию с другим именем компьютера")
                .arg(computer_, shown(logPath));
        return QStringLiteral("Нельзя открыть журнал \"%1\": %2")
            .arg(shown(logPath), reason(e.code()));
    }

    // Every file of the class folder is looked at first, so that one that cannot be read stops
    // the start before anything is changed: a copy this program made of it and that has not
    // changed since is known by its size and time, any other is read and compared.
    // Retime: the same bytes under another time of change (the teacher saved the same file
    // again); the copy takes the source's time, so that the next start need not read it.
    enum class Step { Keep, Retime, Copy, Remove };
    std::array<Step, std::size(kTestFiles)> steps{};
    std::array<struct stat, std::size(kTestFiles)> sources{};
    for (size_t i = 0; i < std::size(kTestFiles); ++i) {
        const QString name = QString::fromLatin1(kTestFiles[i]);
        const QString source = QDir(classFolder_).filePath(name);
        const QString target = QDir(folder).filePath(name);
        if (!exists(source)) {
            steps[i] = exists(target) ? Step::Remove : Step::Keep;
            continue;
        }
        if (sameSizeAndTime(source, target)) {
            steps[i] = Step::Keep;
            continue;
        }
        FileHandle in;
        try {
            // The time before the bytes, as for a copy.
            if (::stat(encoded(source).constData(), &sources[i]) != 0)
                IoError::raiseFromErrno();
            in.openForReading(encoded(source).toStdString());
        } catch (const IoError& e) {
            log.writeOutAndClose();
            return QStringLiteral("Нельзя прочитать файл \"%1\" из папки класса: %2")
                .arg(shown(source), reason(e.code()));
        }
        steps[i] = sameContent(in, target) ? Step::Retime : Step::Copy;
    }
    for (size_t i = 0; i < std::size(kTestFiles); ++i) {
        const QString name = QString::fromLatin1(kTestFiles[i]);
        const QString target = QDir(folder).filePath(name);
        int err = 0;
        if (steps[i] == Step::Copy)
            err = copyWhole(QDir(classFolder_).filePath(name), target);
        else if (steps[i] == Step::Remove && ::unlink(encoded(target).constData()) != 0)
            err = errno;
        const timespec times[2] = {sources[i].st_atim, sources[i].st_mtim};
        if (steps[i] == Step::Retime &&
            ::utimensat(AT_FDCWD, encoded(target).constData(), times, 0) != 0)
            err = errno;
        if (err != 0) {
            log.writeOutAndClose();
            return QStringLiteral("Нельзя записать файл \"%1\" в папку компьютера: %2")
                .arg(shown(target), reasonFromErrno(err));
        }
    }
    return {};
}
