#include "LabReport.h"

#include "ChoiceLines.h"
#include "ClassModel.h"
#include "ClassReport.h"
#include "RegularFile.h"
#include "ReportParts.h"
#include "ResultsLog.h"
#include "Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A log larger than this is no lesson's: the report leaves it out rather than read it whole.
constexpr qint64 kMaxReportedLog = 64 * 1024 * 1024;

// A file of a computer's folder, open without following a link: the folder is opened as a
// folder and not through a link, and the file in it is no link either. The class folder is the
// pupils' to write: a link put there would have the report read what the window refuses.
class FileInFolder {
public:
    enum class Kind { Open, Missing, FolderLink, FileLink, Unreadable };

    FileInFolder(const QString& folder, const QString& name)
        : shownPath_(folder + QLatin1Char('/') + name) {
        const QByteArray folderName = QFile::encodeName(folder);
        struct stat st {};
        if (::lstat(folderName.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            kind_ = Kind::FolderLink;
            return;
        }
        const int dir =
            ::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) {
            error_ = errno;
            kind_ = error_ == ELOOP    ? Kind::FolderLink
                    : error_ == ENOENT ? Kind::Missing
                                       : Kind::Unreadable;
            return;
        }
        const QByteArray fileName = QFile::encodeName(name);
        // Without O_NONBLOCK the open of a named pipe waits for a writer.
        fd_ = ::openat(dir, fileName.constData(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const int openError = errno;
        ::close(dir);
        if (fd_ < 0) {
            error_ = openError;
            kind_ = openError == ELOOP    ? Kind::FileLink
                    : openError == ENOENT ? Kind::Missing
                                          : Kind::Unreadable;
            return;
        }
        kind_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? Kind::Open : Kind::Unreadable;
        size_ = st.st_size;
    }
    ~FileInFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileInFolder(const FileInFolder&) = delete;
    FileInFolder& operator=(const FileInFolder&) = delete;

    Kind kind() const { return kind_; }
    // The file is there but could not be opened (a socket, say): the system's error, else 0.
    int openError() const { return kind_ == Kind::Unreadable && fd_ < 0 ? error_ : 0; }
    qint64 size() const { return size_; }
    // Where the readers that take a path read the file that is open: the system's name of the
    // open file, which reaches that file and no other whatever is put under its name meanwhile;
    // where the system gives no such names, the path, looked at just now.
    QString readPath() const {
        const QString open = QStringLiteral("/proc/self/fd/%1").arg(fd_);
        return QFileInfo::exists(open) ? open : shownPath_;
    }
    const QString& shownPath() const { return shownPath_; }

private:
    QString shownPath_;
    int fd_ = -1;
    Kind kind_ = Kind::Unreadable;
    int error_ = 0;
    qint64 size_ = 0;
};

// The versions of the test a lab holds, each content once.
class Versions {
public:
    // The index of the version in `file`, read the first time its content is met; none when
    // there is no file there or it cannot be read (said in `skipped`).
    std::optional<size_t> add(const FileInFolder& file, QStringList& skipped) {
        if (file.kind() == FileInFolder::Kind::Missing)
            return std::nullopt;
        if (file.openError() != 0) {
            // Only the words of why it cannot be read are taken from a read by its name: what
            // stands there now may be a link put in its place.
            // A limit of no byte: a regular file is refused before a byte of it is read.
            const RegularFile named = readRegularFile(file.shownPath(), 0);
            const bool regular = named.ok() || named.failure == FileFailure::TooLarge;
            skipped << QStringLiteral("%1: %2").arg(
                file.shownPath(),
                regular ? readFailureText(FileFailure::System, file.openError()) : named.error);
            return std::nullopt;
        }
        return add(file.shownPath(), file.readPath(), skipped);
    }
    // The same for the version at `path`, read from `readFrom`.
    std::optional<size_t> add(const QString& path, const QString& readFrom, QStringList& skipped) {
        if (!QFileInfo::exists(readFrom))
            return std::nullopt;
        RegularFile file = readRegularFile(readFrom);
        if (!file.ok()) {
            skipped << QStringLiteral("%1: %2").arg(path, file.error);
            return std::nullopt;
        }
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].bytes == file.bytes)
                return i;
        FileCheck check = checkQuestionBytes(file.bytes);
        list.push_back({path, std::move(file.bytes), std::move(check)});
        return list.size() - 1;
    }
    std::vector<TestVersion> list;
};

} // namespace

ReportWritten writeLabReport(const std::vector<std::pair<QString, QString>>& logs,
                             const QString& labFolder, const QString& outDir,
                             QStringList& skipped) {
    ClassLogs read;
    Versions versions;
    std::map<QString, size_t> preferred;
    for (const auto& [computer, path] : logs) {
        const QFileInfo named(path);
        const FileInFolder log(named.path(), named.fileName());
        if (log.kind() == FileInFolder::Kind::FolderLink) {
            skipped << QCoreApplication::translate(
                           "LabReport", "%1: папка компьютера — ссылка, отчёт её не читает")
                           .arg(computer);
            continue;
        }
        if (log.kind() == FileInFolder::Kind::FileLink) {
            skipped << QCoreApplication::translate("LabReport",
                                                   "%1: журнал — ссылка, отчёт его не читает")
                           .arg(computer);
            continue;
        }
        if (log.kind() == FileInFolder::Kind::Open && log.size() > kMaxReportedLog) {
            skipped << QCoreApplication::translate("LabReport",
                                                   "%1: журнал слишком велик (%2 байт)")
                           .arg(computer)
                           .arg(log.size());
            continue;
        }
        if (log.kind() != FileInFolder::Kind::Open ||
            !readResultsLog(log.readPath(), computer, read)) {
            skipped
                << QCoreApplication::translate("LabReport", "%1: журнал не читается").arg(computer);
            continue;
        }
        // What the pupils chose, where a lesson over the network kept it beside the log.
        const FileInFolder side(named.path(), QLatin1String(choices::kFileName));
        if (side.kind() == FileInFolder::Kind::FileLink)
            skipped << QCoreApplication::translate(
                           "LabReport", "%1: выборы учеников — ссылка, отчёт их не читает")
                           .arg(computer);
        else if (side.kind() == FileInFolder::Kind::Unreadable ||
                 (side.kind() == FileInFolder::Kind::Open && side.size() > kMaxReportedLog) ||
                 (side.kind() == FileInFolder::Kind::Open &&
                  !readChoiceFile(log.readPath(), side.readPath(), computer, read)))
            skipped << QCoreApplication::translate("LabReport", "%1: выборы учеников не читаются")
                           .arg(computer);
        // The copy of the test the computer's latest start took from the lab folder.
        const FileInFolder copy(named.path(), QLatin1String(files::kQuestions));
        if (copy.kind() == FileInFolder::Kind::FileLink) {
            skipped << QCoreApplication::translate("LabReport",
                                                   "%1: копия теста — ссылка, отчёт её не читает")
                           .arg(computer);
            continue;
        }
        if (const auto version = versions.add(copy, skipped))
            preferred[computer] = *version;
    }
    // The lab folder's own test is the teacher's: a link there is followed, as the pupils'
    // program follows it.
    const QString own = labFolder + QLatin1Char('/') + QLatin1String(files::kQuestions);
    versions.add(own, own, skipped);
    return writeReportFiles(splitByTest(std::move(read), versions.list, preferred), outDir);
}

std::vector<std::pair<QString, QString>> labLogs(const ClassModel& model) {
    std::vector<std::pair<QString, QString>> logs;
    for (int row = 0; row < model.rowCount(); ++row)
        logs.emplace_back(model.computerName(row), model.computerFolder(row) + QLatin1Char('/') +
                                                       QLatin1String(files::kResultsLog));
    return logs;
}

QString labReportNote(const QString& outDir, const ReportWritten& written,
                      const QStringList& skipped) {
    QString note = QCoreApplication::translate("LabReport", "отчёт записан в %1").arg(outDir);
    if (written.parts > 1)
        note += QCoreApplication::translate(
                    "LabReport", "; попытки сделаны по разным тестам, каждый разобран отдельно "
                                 "(частей: %1)")
                    .arg(written.parts);
    if (written.unknownTest)
        note += QCoreApplication::translate(
            "LabReport", "; есть попытки, которые не подходят ни к одной известной версии "
                         "теста: они показаны отдельно");
    if (written.problems > 0)
        note +=
            QCoreApplication::translate("LabReport", "; замечаний по журналам: %1 (problems.txt)")
                .arg(written.problems);
    if (!skipped.isEmpty())
        note += QCoreApplication::translate("LabReport", "; без: %1")
                    .arg(skipped.join(QStringLiteral("; ")));
    return note;
}
