#include "LabFolder.h"

#include "FileHandle.h"
#include "IoError.h"
#include "LockFile.h"
#include "LogWriter.h"
#include "Session.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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

// Whether the computer's copy, by its size and time of change, is one this program made of
// the source as it is now, without reading either. The times must agree to the nanosecond, and
// they can tell only where the file system keeps parts of a second: where both times fall on a
// whole second (a share that keeps seconds only), a teacher's change within the second of the
// copy's source leaves the time as it was, and only the bytes can tell.
bool timeTells(const struct stat& source, const struct stat& target) {
    return S_ISREG(source.st_mode) && S_ISREG(target.st_mode) && source.st_size == target.st_size &&
           source.st_mtim.tv_sec == target.st_mtim.tv_sec &&
           source.st_mtim.tv_nsec == target.st_mtim.tv_nsec &&
           !(source.st_mtim.tv_nsec == 0 && target.st_mtim.tv_nsec == 0);
}

// Whether the file `name` in the folder `folderFd` holds the same bytes as `source`, which is
// open; a target that cannot be read, or is a link, differs. Leaves `source` at an unknown
// position.
bool sameContent(const FileHandle& source, int folderFd, const char* name) {
    FileHandle other;
    try {
        other.openForReadingIn(folderFd, name);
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

// A copy under way that has a name has the copied file's name, a dot and six letters or
// digits; a start broken off leaves it behind.
constexpr int kScratchLetters = 6;

bool namelessCopies = true;

QByteArray scratchNameFor(const char* name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out = QByteArray(name) + '.';
    for (int i = 0; i < kScratchLetters; ++i)
        out += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return out;
}

// Whether `entry` of a computer's folder is a copy of a test's file left half made.
bool isLeftover(const char* entry) {
    // The new file of a lock's renewal, left by a program that ended between making it and
    // renaming it over the lock.
    const size_t lockName = std::strlen(lockfile::kName);
    if (std::strncmp(entry, lockfile::kName, lockName) == 0 && entry[lockName] == '.')
        return true;
    for (const char* name : LabFolder::kTestFiles) {
        const size_t length = std::strlen(name);
        if (std::strncmp(entry, name, length) != 0 || entry[length] != '.' ||
            std::strlen(entry) != length + 1 + kScratchLetters)
            continue;
        bool letters = true;
        for (const char* c = entry + length + 1; *c != '\0'; ++c)
            letters = letters && std::isalnum(static_cast<unsigned char>(*c)) != 0 &&
                      static_cast<unsigned char>(*c) < 0x80;
        if (letters)
            return true;
    }
    return false;
}

// Takes away the copies that starts broken off left in the folder. Only a program that holds
// the computer's folder calls it, so none of them is a copy under way.
void removeLeftovers(int folderFd) {
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* list = ::fdopendir(listFd);
    if (list == nullptr) {
        ::close(listFd);
        return;
    }
    std::vector<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(list))
        if (isLeftover(entry->d_name))
            leftovers.emplace_back(entry->d_name);
    ::closedir(list);
    for (const QByteArray& name : leftovers) {
        struct stat st {};
        if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode))
            ::unlinkat(folderFd, name.constData(), 0);
    }
}

// A new file under a scratch name in the folder, for the copy of `name`; -1 with errno set.
int createScratch(int folderFd, const char* name, QByteArray& scratch) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        scratch = scratchNameFor(name);
        const int fd = ::openat(folderFd, scratch.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the nameless file `fd` a scratch name in the folder.
int nameScratch(int fd, int folderFd, const char* name, QByteArray& scratch) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        scratch = scratchNameFor(name);
        if (::linkat(AT_FDCWD, self.constData(), folderFd, scratch.constData(),
                     AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT &&
             ::linkat(fd, "", folderFd, scratch.constData(), AT_EMPTY_PATH) == 0))
            return 0;
        if (errno != EEXIST) {
            const int err = errno;
            scratch.clear();
            return err;
        }
    }
    scratch.clear();
    return EEXIST;
}

// Copies `source` into the file `name` of the folder `folderFd` whole, so that the file is at
// every moment the old copy or the new: the bytes go into a file without a name where the file
// system makes one (O_TMPFILE), so that a copy broken off by anything at all leaves nothing;
// elsewhere (a share) into a file under a scratch name beside it, taken away when the copy
// fails or is interrupted, and by the next start when the program was killed. The whole copy
// then gets the scratch name, which is renamed over the old. Returns the error number of a
// failure, ECANCELED when `interrupted` said so, or 0.
int copyWhole(const QString& source, int folderFd, const char* name,
              const std::function<bool()>& interrupted, bool& sourceFailed) {
    sourceFailed = true;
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
    sourceFailed = false;
    QByteArray scratch; // empty while the copy has no name
    int fd = namelessCopies ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        fd = createScratch(folderFd, name, scratch);
    if (fd < 0)
        return errno;
    const auto fail = [&](int err) {
        ::close(fd);
        if (!scratch.isEmpty())
            ::unlinkat(folderFd, scratch.constData(), 0);
        return err;
    };
    std::vector<char> chunk(kChunk);
    for (;;) {
        size_t got = 0;
        try {
            got = in.read(chunk.data(), chunk.size());
        } catch (const IoError&) {
            sourceFailed = true;
            return fail(EIO);
        }
        if (got == 0)
            break;
        if (interrupted && interrupted())
            return fail(ECANCELED);
        for (size_t done = 0; done < got;) {
            const ssize_t n = ::write(fd, chunk.data() + done, got - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            done += static_cast<size_t>(n);
        }
    }
    // Made for its owner alone; the teacher reads the folder too.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0)
        return fail(errno);
    // The copy bears the source's time of change, so that the next start knows it unchanged
    // without reading it (timeTells).
    const timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    if (::futimens(fd, times) != 0)
        return fail(errno);
    if (scratch.isEmpty())
        if (const int err = nameScratch(fd, folderFd, name, scratch); err != 0)
            return fail(err);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlinkat(folderFd, scratch.constData(), 0);
        return err;
    }
    if (::renameat(folderFd, scratch.constData(), folderFd, name) != 0) {
        const int err = errno;
        ::unlinkat(folderFd, scratch.constData(), 0);
        return err;
    }
    return 0;
}

QString linkRefusal(const QString& path) {
    return QStringLiteral("Нельзя открыть файл \"%1\" в папке компьютера: это символическая "
                          "ссылка, а не файл")
        .arg(shown(path));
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

LabFolder::~LabFolder() {
    letGo();
}

void LabFolder::setNamelessCopies(bool on) {
    namelessCopies = on;
}

void LabFolder::letGo() {
    lock_.release();
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
}

bool LabFolder::hasTest() const {
    struct stat st {};
    return ::stat(encoded(QDir(classFolder_).filePath(QString::fromLatin1(files::kQuestions)))
                      .constData(),
                  &st) == 0;
}

bool LabFolder::waitsForTest() const {
    mode_t mode = 0;
    return !classFolder_.isEmpty() && statOf(classFolder_, mode) == 0 && S_ISDIR(mode) &&
           nameProblem(computer_).isEmpty() && !hasTest();
}

QString LabFolder::open(LogWriter& log, const std::function<bool()>& interrupted) {
    letGo();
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
    const QString linkedFolder = QStringLiteral("Нельзя открыть папку компьютера \"%1\": это "
                                                "символическая ссылка, а не папка")
                                     .arg(shown(folder));
    struct stat st {};
    if (::lstat(encoded(folder).constData(), &st) != 0) {
        if (errno != ENOENT)
            return QStringLiteral("Нет доступа к папке компьютера \"%1\": %2")
                .arg(shown(folder), reasonFromErrno(errno));
        if (::mkdir(encoded(folder).constData(), 0777) != 0 && errno != EEXIST)
            return QStringLiteral("Нельзя записать в папку класса \"%1\": %2")
                .arg(shown(classFolder_), reasonFromErrno(errno));
    } else if (S_ISLNK(st.st_mode)) {
        return linkedFolder;
    } else if (!S_ISDIR(st.st_mode)) {
        return QStringLiteral("Нельзя открыть папку компьютера \"%1\": это файл, а не папка")
            .arg(shown(folder));
    }
    // From here on every file is named relative to the folder as opened now: a link put in its
    // place later leads nothing elsewhere.
    folderFd_ =
        ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd_ < 0) {
        const int err = errno;
        if (err == ELOOP)
            return linkedFolder;
        return QStringLiteral("Нет доступа к папке компьютера \"%1\": %2")
            .arg(shown(folder), reasonFromErrno(err));
    }

    const QString logPath = QDir(folder).filePath(QString::fromLatin1(files::kResultsLog));
    const QString busy = QStringLiteral("Компьютер \"%1\" уже занят: его журнал \"%2\" держит "
                                        "другая запущенная копия программы. Закройте её или "
                                        "запустите эту копию с другим именем компьютера")
                             .arg(computer_, shown(logPath));
    struct stat logInfo {};
    if (::fstatat(folderFd_, files::kResultsLog, &logInfo, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(logInfo.st_mode)) {
        letGo();
        return linkRefusal(logPath);
    }
    switch (lock_.take(folderFd_, interrupted)) {
    case LabLock::Outcome::Taken:
        break;
    case LabLock::Outcome::Held:
        letGo();
        return busy;
    case LabLock::Outcome::Link:
        letGo();
        return linkRefusal(QDir(folder).filePath(QString::fromLatin1(lockfile::kName)));
    case LabLock::Outcome::Interrupted:
        letGo();
        return QStringLiteral("Запуск прерван");
    case LabLock::Outcome::Failed:
        const int err = lock_.error();
        letGo();
        return QStringLiteral("Нельзя записать в папку компьютера \"%1\": %2")
            .arg(shown(folder), reasonFromErrno(err));
    }

    const int created =
        ::openat(folderFd_, files::kResultsLog,
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (created >= 0) {
        ::close(created);
    } else if (errno != EEXIST) {
        const int err = errno;
        letGo();
        return QStringLiteral("Нельзя записать в папку компьютера \"%1\": %2")
            .arg(shown(folder), reasonFromErrno(err));
    }

    try {
        log.holdIn(folderFd_, files::kResultsLog, encoded(logPath).toStdString());
    } catch (const IoError& e) {
        // A log the program could write is refused only for the lock another copy holds.
        const bool writable =
            ::fstatat(folderFd_, files::kResultsLog, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && ::faccessat(folderFd_, files::kResultsLog, W_OK, 0) == 0;
        letGo();
        if (e.code() == IoError::kAccessDenied && writable)
            return busy;
        return QStringLiteral("Нельзя открыть журнал \"%1\": %2")
            .arg(shown(logPath), reason(e.code()));
    }
    const auto failed = [&](const QString& text) {
        log.writeOutAndClose();
        letGo();
        return text;
    };
    removeLeftovers(folderFd_);

    // Every file of the class folder is looked at first, so that one that cannot be read stops
    // the start before anything is changed: a copy this program made of it and that has not
    // changed since is known by its size and time, any other is read and compared.
    // Retime: the same bytes under another time of change (the teacher saved the same file
    // again); the copy takes the source's time, so that the next start need not read it.
    enum class Step { Keep, Retime, Copy, Remove };
    std::array<Step, std::size(kTestFiles)> steps{};
    std::array<struct stat, std::size(kTestFiles)> sources{};
    for (size_t i = 0; i < std::size(kTestFiles); ++i) {
        const QString source = QDir(classFolder_).filePath(QString::fromLatin1(kTestFiles[i]));
        struct stat target {};
        const bool onComputer =
            ::fstatat(folderFd_, kTestFiles[i], &target, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists(source)) {
            steps[i] = onComputer ? Step::Remove : Step::Keep;
            continue;
        }
        FileHandle in;
        try {
            // The time before the bytes, as for a copy.
            if (::stat(encoded(source).constData(), &sources[i]) != 0)
                IoError::raiseFromErrno();
            if (onComputer && timeTells(sources[i], target)) {
                steps[i] = Step::Keep;
                continue;
            }
            in.openForReading(encoded(source).toStdString());
        } catch (const IoError& e) {
            return failed(QStringLiteral("Нельзя прочитать файл \"%1\" из папки класса: %2")
                              .arg(shown(source), reason(e.code())));
        }
        // A copy that is a link is no copy: it is replaced, and nothing is read through it.
        if (!onComputer || !S_ISREG(target.st_mode) || !sameContent(in, folderFd_, kTestFiles[i]))
            steps[i] = Step::Copy;
        else
            steps[i] = target.st_mtim.tv_sec == sources[i].st_mtim.tv_sec &&
                               target.st_mtim.tv_nsec == sources[i].st_mtim.tv_nsec
                           ? Step::Keep
                           : Step::Retime;
    }
    for (size_t i = 0; i < std::size(kTestFiles); ++i) {
        const char* name = kTestFiles[i];
        int err = 0;
        bool sourceFailed = false;
        const QString source = QDir(classFolder_).filePath(QString::fromLatin1(name));
        if (steps[i] == Step::Copy)
            err = copyWhole(source, folderFd_, name, interrupted, sourceFailed);
        else if (steps[i] == Step::Remove && ::unlinkat(folderFd_, name, 0) != 0)
            err = errno;
        const timespec times[2] = {sources[i].st_atim, sources[i].st_mtim};
        if (steps[i] == Step::Retime &&
            ::utimensat(folderFd_, name, times, AT_SYMLINK_NOFOLLOW) != 0)
            err = errno;
        if (err == ECANCELED)
            return failed(QStringLiteral("Запуск прерван"));
        if (err != 0 && sourceFailed)
            return failed(QStringLiteral("Нельзя прочитать файл \"%1\" из папки класса: %2")
                              .arg(shown(source), reasonFromErrno(err)));
        if (err != 0)
            return failed(QStringLiteral("Нельзя записать файл \"%1\" в папку компьютера: %2")
                              .arg(shown(QDir(folder).filePath(QString::fromLatin1(name))),
                                   reasonFromErrno(err)));
    }
    return {};
}
