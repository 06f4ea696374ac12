#include "ClassModel.h"

#include "FileCheck.h"
#include "LockFile.h"
#include "Session.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The pupil's program ends an attempt within its time limit; a log silent for this much longer
// belongs to a program that is no longer running.
constexpr qint64 kGraceMs = 60 * 1000;
// A question file larger than this is none the program could run.
constexpr qint64 kMaxTestBytes = 4 * 1024 * 1024;

std::string encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The lock file of a computer's folder as it is now: its bytes, or nothing when there is none.
// A link, or anything but a regular file, is no lock this program wrote and is not followed.
std::optional<QByteArray> readLock(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One byte more than a lock may hold, so that a larger file is told from a lock.
        bytes.resize(lockfile::kMaxSize + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n =
                ::read(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return bytes;
}

// A file's time of change, in nanoseconds.
std::int64_t modifiedNs(const struct stat& st) {
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The bytes of the file open as `fd`, from where it stands to its end; none when a read fails or
// the file holds more than `maxBytes`.
std::optional<QByteArray> readAll(int fd, qint64 maxBytes) {
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes)
            return std::nullopt;
    }
}

// Names the lab folder holds for the class's own files: a link under one of these names is the
// teacher's business, not a computer.
bool isClassFile(const char* name) {
    for (const char* own : {files::kQuestions, files::kSettings, files::kStartPicture,
                            files::kThenPicture, files::kIntroClip})
        if (std::strcmp(name, own) == 0)
            return true;
    return false;
}

// Computer names in the order a teacher counts them: "pc2" before "pc10".
bool namedBefore(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compared as numbers of any length: leading zeros off, then length, then digits.
            QStringView x = QStringView(a).mid(i, ei - i), y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == u'0')
                x = x.mid(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int c = x.compare(y); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;
}

} // namespace

struct ClassModel::Entry {
    Entry(QString name, const QString& folder)
        : name(std::move(name))
        , folder(folder)
        , tail(encoded(folder + QLatin1Char('/') + QLatin1String(files::kResultsLog)))
        , lockPath(encoded(folder + QLatin1Char('/') + QLatin1String(lockfile::kName))) {}

    QString name;
    QString folder;
    LogTail tail;
    LatestAttempt attempt;
    LogTail::Status status = LogTail::Status::Missing;
    int systemError = 0;
    bool seen = false;    // looked at once
    qint64 changedMs = 0; // when its log last changed
    TestFile test;
    bool folderIsLink = false; // for Status::Link: the computer's folder is the link

    // The lock file of the running program, as this window saw it. Whether the program still
    // runs is told by the lock's bytes changing by this window's clock, never by a file's time.
    std::string lockPath;
    bool lockPresent = false;
    QByteArray lockBytes;
    std::optional<lockfile::Holder> holder;
    bool holderHere = false;  // the holder runs on this system, where its process can be asked
    bool holderGone = false;  // ... and it is no more
    qint64 lockChangedMs = 0; // when this window last saw the lock's bytes change
    // The log grew between two looks that both found no lock: a program that keeps no lock.
    bool grewWithoutLock = false;

    // The texts of the cells that move on with the clock, as last shown.
    QString shownState;
    QString shownAge;
};

ClassModel::ClassModel(QString labFolder, QObject* parent)
    : QAbstractTableModel(parent)
    , labFolder_(std::move(labFolder))
    , clock_([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

ClassModel::~ClassModel() = default;

bool ClassModel::lookAtTest(const QString& path, TestFile& file) {
    const auto none = [&file] {
        const bool had = !file.hash.isEmpty() || file.size >= 0;
        file = TestFile();
        return had;
    };
    const auto sameAs = [&file](const struct stat& st) {
        return file.device == static_cast<std::int64_t>(st.st_dev) &&
               file.inode == static_cast<std::int64_t>(st.st_ino) && file.size == st.st_size &&
               file.mtime == modifiedNs(st);
    };
    struct stat st {};
    // A test file that is a link is no test: it is neither looked at nor read through.
    if (::lstat(encoded(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return none();
    if (sameAs(st))
        return false;
    // Read from the file as opened without following a link, and dated by that same file: a
    // link put in its place after the look above is refused at the open.
    const int fd =
        ::open(encoded(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return none();
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return none();
    }
    if (sameAs(st)) {
        ::close(fd);
        return false;
    }
    file.device = static_cast<std::int64_t>(st.st_dev);
    file.inode = static_cast<std::int64_t>(st.st_ino);
    file.size = st.st_size;
    file.mtime = modifiedNs(st);
    const QByteArray before = file.hash;
    const std::optional<QByteArray> bytes = readAll(fd, kMaxTestBytes);
    ::close(fd);
    if (!bytes) {
        file.hash.clear();
        return before != file.hash;
    }
    file.hash = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha1);
    if (tests_.find(file.hash) == tests_.end()) {
        // Every computer of a class runs one or two versions: each is checked once.
        const FileCheck check = checkQuestionBytes(*bytes);
        tests_[file.hash] = TestInfo{check.questionCount, check.timeTotal, !check.unread};
    }
    return before != file.hash;
}

const ClassModel::TestInfo* ClassModel::infoOf(const QByteArray& hash) const {
    const auto it = tests_.find(hash);
    return it == tests_.end() || !it->second.known ? nullptr : &it->second;
}

bool ClassModel::look(Entry& e) {
    const LogTail::Look seen = e.tail.look(e.attempt);
    bool changed = seen.changed || seen.status != e.status;
    e.status = seen.status;
    e.systemError = seen.systemError;
    e.folderIsLink = seen.folderIsLink;
    const qint64 now = clock_();
    const bool first = !e.seen;
    if (first) {
        // The first look dates the log by its file's time, never later than now (the clocks of
        // a file server and of this computer may differ).
        e.seen = true;
        e.changedMs =
            seen.status == LogTail::Status::Read ? std::min<qint64>(now, e.tail.modifiedMs()) : now;
        changed = true;
    } else if (seen.changed) {
        e.changedMs = now;
    }
    if (seen.status == LogTail::Status::Missing || seen.status == LogTail::Status::Link)
        return changed;
    lookAtLock(e, first, seen.changed);
    return lookAtTest(e.folder + QLatin1Char('/') + QLatin1String(files::kQuestions), e.test) ||
           changed;
}

void ClassModel::lookAtLock(Entry& e, bool first, bool logChanged) {
    const std::optional<QByteArray> bytes = readLock(e.lockPath);
    if (!bytes) {
        // A log that grows while no lock is there, look after look, is written by a program
        // that keeps none; the last lines of a program that has just removed its lock are not.
        if (!first && !e.lockPresent && logChanged)
            e.grewWithoutLock = true;
        e.lockPresent = false;
        e.lockBytes.clear();
        e.holder.reset();
        e.holderHere = false;
        e.holderGone = false;
        return;
    }
    if (!e.lockPresent || *bytes != e.lockBytes) {
        // New bytes: the program renewed its lock. At the first look a lock that is there
        // counts as renewed just now.
        e.lockChangedMs = clock_();
        e.lockBytes = *bytes;
        e.holder = lockfile::parse(*bytes);
        e.holderHere = e.holder && lockfile::holderRunsHere(*e.holder);
    }
    // Asked at every look: the process may end without its lock changing.
    e.holderGone = e.holder && lockfile::holderGoneHere(*e.holder);
    e.lockPresent = true;
    e.grewWithoutLock = false;
}

bool ClassModel::programGone(const Entry& e) const {
    if (e.lockPresent)
        // On this host the process itself tells; elsewhere only the beat can.
        return e.holderHere ? e.holderGone : clock_() - e.lockChangedMs > lockfile::kStaleMs;
    // No lock: every program that writes a log keeps one while it runs, so none runs now,
    // unless this window saw the log grow while no lock was there (a program that keeps none).
    return !e.grewWithoutLock;
}

bool ClassModel::programRuns(const Entry& e) const {
    return e.lockPresent && !programGone(e);
}

bool ClassModel::heldByThisProcess(const Entry& e) const {
    return e.lockPresent && e.holder && e.holderHere && !e.holderGone &&
           e.holder->pid == QCoreApplication::applicationPid();
}

int ClassModel::insertAt(const QString& name) const {
    const auto it = std::lower_bound(
        rows_.begin(), rows_.end(), name,
        [](const std::unique_ptr<Entry>& e, const QString& n) { return namedBefore(e->name, n); });
    return static_cast<int>(it - rows_.begin());
}

bool ClassModel::refresh() {
    const QString before = folderProblem_;
    DIR* dir = ::opendir(encoded(labFolder_).c_str());
    if (dir == nullptr) {
        const int err = errno;
        // A folder on a share that is not mounted is either missing or behind a mount point
        // this user may not enter.
        struct stat st {};
        const bool unreachable =
            err == ENOENT || (err == EACCES && ::stat(encoded(labFolder_).c_str(), &st) != 0);
        folderProblem_ =
            unreachable ? tr("Папка класса «%1» не найдена: её нет или "
                             "общая папка не подключена")
                              .arg(labFolder_)
            : err == ENOTDIR
                ? tr("«%1» — не папка").arg(labFolder_)
                : tr("папка класса «%1» не читается: %2").arg(labFolder_, systemText(err));
        return folderProblem_ != before;
    }
    folderProblem_.clear();
    std::set<QString> present;
    const std::string base = encoded(labFolder_);
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        // A link is never followed, not even to see where it leads: it becomes a refused row.
        bool folder = d->d_type == DT_DIR;
        bool link = d->d_type == DT_LNK;
        if (d->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((base + '/' + d->d_name).c_str(), &st) == 0) {
                folder = S_ISDIR(st.st_mode);
                link = S_ISLNK(st.st_mode);
            }
        }
        if (folder || (link && !isClassFile(d->d_name)))
            present.insert(QFile::decodeName(d->d_name));
    }
    ::closedir(dir);

    bool changed = folderProblem_ != before;
    if (lookAtTest(labFolder_ + QLatin1Char('/') + QLatin1String(files::kQuestions), classTest_) &&
        !rows_.empty()) {
        emit dataChanged(index(0, Computer), index(rowCount() - 1, Computer));
        changed = true;
    }
    // Rows whose folder went away.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (present.count(rows_[static_cast<size_t>(row)]->name) > 0)
            continue;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        changed = true;
    }
    for (auto it = notComputers_.begin(); it != notComputers_.end();)
        it = present.count(it->first) > 0 ? std::next(it) : notComputers_.erase(it);

    for (int row = 0; row < rowCount(); ++row) {
        Entry& e = *rows_[static_cast<size_t>(row)];
        present.erase(e.name);
        if (!look(e))
            continue;
        changed = true;
        if (e.status != LogTail::Status::Missing) {
            emitRow(row);
            continue;
        }
        // Its log is gone: the folder is no computer's any more.
        beginRemoveRows({}, row, row);
        std::unique_ptr<Entry> gone = std::move(rows_[static_cast<size_t>(row)]);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
        notComputers_[gone->name] = std::move(gone);
        --row;
    }
    // Folders new to the model, and folders that had no log before.
    for (const QString& name : present) {
        auto it = notComputers_.find(name);
        if (it == notComputers_.end())
            it = notComputers_
                     .emplace(name,
                              std::make_unique<Entry>(name, labFolder_ + QLatin1Char('/') + name))
                     .first;
        Entry& e = *it->second;
        look(e);
        if (e.status == LogTail::Status::Missing)
            continue;
        const int row = insertAt(name);
        beginInsertRows({}, row, row);
        rows_.insert(rows_.begin() + row, std::move(it->second));
        notComputers_.erase(it);
        endInsertRows();
        changed = true;
    }
    QStringList others;
    for (const auto& [name, entry] : notComputers_)
        others << name;
    std::sort(others.begin(), others.end(), namedBefore);
    if (others != otherFolders_) {
        otherFolders_ = others;
        changed = true;
    }
    return tick() || changed;
}

bool ClassModel::refreshComputer(const QString& name) {
    const int row = rowOf(name);
    if (row < 0)
        return refresh();
    Entry& e = *rows_[static_cast<size_t>(row)];
    if (!look(e))
        return false;
    if (e.status == LogTail::Status::Missing)
        return refresh();
    emitRow(row);
    return true;
}

void ClassModel::emitRow(int row) {
    Entry& e = *rows_[static_cast<size_t>(row)];
    e.shownState = text(row, State);
    e.shownAge = text(row, Updated);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool ClassModel::tick() {
    bool changed = false;
    for (int row = 0; row < rowCount(); ++row) {
        Entry& e = *rows_[static_cast<size_t>(row)];
        const QString s = text(row, State);
        const QString a = text(row, Updated);
        if (s == e.shownState && a == e.shownAge)
            continue;
        changed = true;
        // A new state colours the whole row but the computer's cell.
        const int from = s == e.shownState ? int(Updated) : int(Pupil);
        e.shownState = s;
        e.shownAge = a;
        emit dataChanged(index(row, from), index(row, ColumnCount - 1));
    }
    return changed;
}

ClassModel::RowState ClassModel::state(const Entry& e) const {
    const LatestAttempt& a = e.attempt;
    if (e.status == LogTail::Status::Link)
        return RowState::Refused;
    if (connected_) {
        if (connected_(e.name))
            return RowState::Online;
        // The program went away while its attempt waits here for it to come back.
        if (heldByThisProcess(e))
            return RowState::NoLink;
    }
    if (e.status != LogTail::Status::Read || !a.started())
        return RowState::NoPupil;
    if (a.grade())
        return RowState::Finished;
    if (programRuns(e))
        return RowState::Answering;
    if (programGone(e))
        return RowState::Interrupted;
    // No lock to tell by: a program that keeps none is judged by the time since its log
    // last changed, as this window saw it.
    const TestInfo* info = infoOf(e.test.hash);
    const qint64 limit = (info != nullptr ? qint64(info->seconds) * 1000 : 0) + kGraceMs;
    return clock_() - e.changedMs > limit ? RowState::Interrupted : RowState::Answering;
}

ClassModel::RowState ClassModel::rowState(int row) const {
    return row >= 0 && row < rowCount() ? state(*rows_[static_cast<size_t>(row)])
                                        : RowState::NoPupil;
}

bool ClassModel::attemptGoing(int row) const {
    if (row < 0 || row >= rowCount())
        return false;
    const Entry& e = *rows_[static_cast<size_t>(row)];
    switch (state(e)) {
    case RowState::Answering:
        return true;
    case RowState::Online:
    case RowState::NoLink:
        return e.status == LogTail::Status::Read && e.attempt.started() && !e.attempt.grade() &&
               programRuns(e);
    default:
        return false;
    }
}

QString ClassModel::stateWord(RowState state) {
    switch (state) {
    case RowState::Answering:
        return tr("отвечает");
    case RowState::Finished:
        return tr("закончил");
    case RowState::Interrupted:
        return tr("прервано");
    case RowState::NoPupil:
        break;
    case RowState::Refused:
        return tr("отказано: ссылка");
    case RowState::Online:
        return tr("в сети");
    case RowState::NoLink:
        return tr("нет связи");
    }
    return tr("нет ученика");
}

QColor ClassModel::stateColour(RowState state) {
    switch (state) {
    case RowState::Answering:
        return QColor(0xdc, 0xea, 0xfb); // light blue
    case RowState::Finished:
        return QColor(0xd8, 0xf0, 0xd8); // light green
    case RowState::Interrupted:
        return QColor(0xfa, 0xdc, 0xb8); // light orange
    case RowState::NoPupil:
        break;
    case RowState::Refused:
        return QColor(0xf6, 0xd0, 0xd0); // light red
    case RowState::Online:
        return QColor(0xd2, 0xf0, 0xf0); // light cyan
    case RowState::NoLink:
        return QColor(0xf8, 0xf0, 0xb0); // light yellow
    }
    return QColor(0xec, 0xec, 0xec); // light grey
}

QString ClassModel::countsLine() const {
    std::array<int, kRowStates> counts{};
    for (const auto& e : rows_)
        ++counts[static_cast<size_t>(state(*e))];
    // The words of the counts, in the order a teacher looks for them.
    static constexpr std::pair<RowState, const char*> kWords[] = {
        {RowState::Online, QT_TR_NOOP("в сети")},
        {RowState::NoLink, QT_TR_NOOP("нет связи")},
        {RowState::Answering, QT_TR_NOOP("отвечают")},
        {RowState::Finished, QT_TR_NOOP("закончили")},
        {RowState::Interrupted, QT_TR_NOOP("прервано")},
        {RowState::NoPupil, QT_TR_NOOP("нет ученика")},
        {RowState::Refused, QT_TR_NOOP("отказано")},
    };
    QStringList parts;
    for (const auto& [s, word] : kWords)
        if (const int n = counts[static_cast<size_t>(s)]; n > 0)
            parts << QStringLiteral("%1 %2").arg(tr(word)).arg(n);
    return parts.join(QStringLiteral(" · "));
}

QString ClassModel::ago(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    if (s < 10)
        return tr("только что");
    if (s < 60)
        return tr("%1 с").arg(s / 10 * 10);
    if (s < 3600)
        return tr("%1 мин").arg(s / 60);
    if (s < 86400)
        return tr("%1 ч").arg(s / 3600);
    return tr("%1 дн").arg(s / 86400);
}

QString ClassModel::text(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    const Entry& e = *rows_[static_cast<size_t>(row)];
    const LatestAttempt& a = e.attempt;
    const bool shown = e.status == LogTail::Status::Read && a.started();
    switch (column) {
    case Computer:
        return e.name;
    case Pupil:
        return shown ? a.pupil() : QString();
    case Question: {
        if (!shown)
            return {};
        const TestInfo* info = infoOf(e.test.hash);
        return info != nullptr ? tr("%1 из %2").arg(a.lastQuestion()).arg(info->questions)
                               : QString::number(a.lastQuestion());
    }
    case Points:
        return shown ? QString::number(a.points()) : QString();
    case Grade:
        return shown && a.grade() ? QString::number(*a.grade()) : QString();
    case State:
        // Lines that are no lines of the log: marked in the cell, said in its tooltip.
        return e.attempt.oddLines() > 0 && e.status == LogTail::Status::Read
                   ? stateWord(state(e)) + QStringLiteral(" ⚠")
                   : stateWord(state(e));
    case Updated:
        return e.status == LogTail::Status::Read ? ago(clock_() - e.changedMs)
                                                 : QStringLiteral("—");
    default:
        return {};
    }
}

QString ClassModel::header(int column) {
    switch (column) {
    case Computer:
        return tr("Компьютер");
    case Pupil:
        return tr("Ученик");
    case Question:
        return tr("Вопрос");
    case Points:
        return tr("Баллы");
    case Grade:
        return tr("Оценка");
    case State:
        return tr("Состояние");
    case Updated:
        return tr("Обновлено");
    default:
        return {};
    }
}

QString ClassModel::problem(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const Entry& e = *rows_[static_cast<size_t>(row)];
    QStringList said;
    switch (e.status) {
    case LogTail::Status::Link:
        said << (e.folderIsLink ? tr("папка компьютера — символическая ссылка: окно "
                                     "не идёт по ссылкам и её не читает")
                                : tr("журнал PROFILE.pro — символическая ссылка: окно "
                                     "не идёт по ссылкам и его не читает"));
        return said.join(QStringLiteral("; "));
    case LogTail::Status::NotAFile:
        said << tr("журнал PROFILE.pro — не обычный файл (канал, папка или "
                   "устройство): он не читается");
        break;
    case LogTail::Status::Unreadable:
        said << tr("журнал PROFILE.pro не читается: %1").arg(systemText(e.systemError));
        break;
    default:
        break;
    }
    if (e.attempt.oddLines() > 0)
        said << tr("в журнале строк не по форме журнала: %1").arg(e.attempt.oddLines());
    if (e.test.hash.isEmpty())
        said << tr("в папке компьютера нет файла вопросов QWST.TVX");
    else if (infoOf(e.test.hash) == nullptr)
        said << tr("файл вопросов компьютера не читается");
    return said.join(QStringLiteral("; "));
}

bool ClassModel::runsCurrentTest(int row) const {
    return row >= 0 && row < rowCount() && !classTest_.hash.isEmpty() &&
           rows_[static_cast<size_t>(row)]->test.hash == classTest_.hash;
}

int ClassModel::runningCurrentTest() const {
    int n = 0;
    for (int row = 0; row < rowCount(); ++row)
        n += runsCurrentTest(row) ? 1 : 0;
    return n;
}

QString ClassModel::computerName(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)]->name : QString();
}

QString ClassModel::computerFolder(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)]->folder : QString();
}

int ClassModel::rowOf(const QString& name) const {
    const int row = insertAt(name);
    return row < rowCount() && rows_[static_cast<size_t>(row)]->name == name ? row : -1;
}

QString ClassModel::printable(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            c = QChar(0xfffd);
    }
    return out;
}

QString ClassModel::table() const {
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << header(c);
    lines << cells.join(QLatin1Char('\t'));
    for (int row = 0; row < rowCount(); ++row) {
        cells.clear();
        for (int c = 0; c < ColumnCount; ++c)
            cells << printable(text(row, c));
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

const LogDetails* ClassModel::details(int row) {
    if (row < 0 || row >= rowCount())
        return nullptr;
    const Entry& e = *rows_[static_cast<size_t>(row)];
    if (e.status == LogTail::Status::Link || e.status == LogTail::Status::NotAFile) {
        details_.reset();
        return nullptr;
    }
    if (!details_ || detailsOf_ != e.name) {
        details_ = std::make_unique<LogDetails>(
            encoded(e.folder + QLatin1Char('/') + QLatin1String(files::kResultsLog)));
        detailsOf_ = e.name;
    }
    details_->look();
    return details_->status() == LogTail::Status::Read ? details_.get() : nullptr;
}

qint64 ClassModel::bytesRead() const {
    qint64 n = 0;
    for (const auto& e : rows_)
        n += e->tail.bytesRead();
    return n;
}

int ClassModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ClassModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ClassModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::ToolTipRole: {
        const QString p = problem(row);
        if (column == Computer) {
            const QString version = runsCurrentTest(row)
                                        ? tr("тест — тот, что сейчас в папке класса")
                                        : tr("тест — не тот, что сейчас в папке "
                                             "класса (новый дойдёт при следующем "
                                             "запуске)");
            return p.isEmpty() ? version : version + QStringLiteral("\n") + p;
        }
        return p.isEmpty() ? QVariant() : QVariant(p);
    }
    case Qt::BackgroundRole:
        // The computer's cell tells whether it runs the class's test; the rest of the row
        // tells its state.
        if (column == Computer)
            return QBrush(runsCurrentTest(row) ? QColor(0xd8, 0xf0, 0xd8)
                                               : QColor(0xf6, 0xe8, 0xc0));
        return QBrush(stateColour(rowState(row)));
    case Qt::ForegroundRole:
        // Dark text on the soft colours, whatever the desktop's own colours are.
        return QBrush(QColor(0x20, 0x20, 0x20));
    case Qt::TextAlignmentRole:
        if (column == Points || column == Grade || column == Question)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant ClassModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return header(section);
}
