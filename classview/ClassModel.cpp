#include "ClassModel.h"

#include "FileCheck.h"
#include "RegularFile.h"
#include "Session.h"

#include <QBrush>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/stat.h>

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
        , tail(encoded(folder + QLatin1Char('/') + QLatin1String(files::kResultsLog))) {}

    QString name;
    QString folder;
    LogTail tail;
    LatestAttempt attempt;
    LogTail::Status status = LogTail::Status::Missing;
    int systemError = 0;
    bool seen = false;    // looked at once
    qint64 changedMs = 0; // when its log last changed
    TestFile test;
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
    struct stat st {};
    if (::stat(encoded(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool had = !file.hash.isEmpty() || file.size >= 0;
        file = TestFile();
        return had;
    }
    const std::int64_t mtime =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (file.device == static_cast<std::int64_t>(st.st_dev) &&
        file.inode == static_cast<std::int64_t>(st.st_ino) && file.size == st.st_size &&
        file.mtime == mtime)
        return false;
    file.device = static_cast<std::int64_t>(st.st_dev);
    file.inode = static_cast<std::int64_t>(st.st_ino);
    file.size = st.st_size;
    file.mtime = mtime;
    const QByteArray before = file.hash;
    const RegularFile read = readRegularFile(path, kMaxTestBytes);
    if (!read.ok()) {
        file.hash.clear();
        return before != file.hash;
    }
    file.hash = QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha1);
    if (tests_.find(file.hash) == tests_.end()) {
        // Every computer of a class runs one or two versions: each is checked once.
        const FileCheck check = checkQuestionBytes(read.bytes);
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
    const qint64 now = clock_();
    if (!e.seen) {
        // The first look dates the log by its file's time, never later than now (the clocks of
        // a file server and of this computer may differ).
        e.seen = true;
        e.changedMs =
            seen.status == LogTail::Status::Read ? std::min<qint64>(now, e.tail.modifiedMs()) : now;
        changed = true;
    } else if (seen.changed) {
        e.changedMs = now;
    }
    if (seen.status != LogTail::Status::Missing)
        changed =
            lookAtTest(e.folder + QLatin1Char('/') + QLatin1String(files::kQuestions), e.test) ||
            changed;
    return changed;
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
        folderProblem_ = err == ENOENT ? QStringLiteral("папки класса «%1» нет").arg(labFolder_)
                         : err == ENOTDIR ? QStringLiteral("«%1» — не папка").arg(labFolder_)
                                          : QStringLiteral("папка класса «%1» не читается: %2")
                                                .arg(labFolder_, systemText(err));
        return folderProblem_ != before;
    }
    folderProblem_.clear();
    std::set<QString> present;
    const std::string base = encoded(labFolder_);
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.')
            continue;
        bool folder = d->d_type == DT_DIR;
        if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
            struct stat st {};
            folder = ::stat((base + '/' + d->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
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
    tick();
    return changed;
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

void ClassModel::tick() {
    for (int row = 0; row < rowCount(); ++row) {
        Entry& e = *rows_[static_cast<size_t>(row)];
        const QString s = text(row, State);
        const QString a = text(row, Updated);
        if (s == e.shownState && a == e.shownAge)
            continue;
        e.shownState = s;
        e.shownAge = a;
        emit dataChanged(index(row, State), index(row, Updated));
    }
}

QString ClassModel::state(const Entry& e) const {
    const LatestAttempt& a = e.attempt;
    if (e.status != LogTail::Status::Read || !a.started())
        return QStringLiteral("нет ученика");
    if (a.grade())
        return QStringLiteral("закончил");
    const TestInfo* info = infoOf(e.test.hash);
    const qint64 limit = (info != nullptr ? qint64(info->seconds) * 1000 : 0) + kGraceMs;
    return clock_() - e.changedMs > limit ? QStringLiteral("прервано") : QStringLiteral("отвечает");
}

QString ClassModel::ago(qint64 ms) {
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    if (s < 10)
        return QStringLiteral("только что");
    if (s < 60)
        return QStringLiteral("%1 с").arg(s / 10 * 10);
    if (s < 3600)
        return QStringLiteral("%1 мин").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("%1 ч").arg(s / 3600);
    return QStringLiteral("%1 дн").arg(s / 86400);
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
        return info != nullptr
                   ? QStringLiteral("%1 из %2").arg(a.lastQuestion()).arg(info->questions)
                   : QString::number(a.lastQuestion());
    }
    case Points:
        return shown ? QString::number(a.points()) : QString();
    case Grade:
        return shown && a.grade() ? QString::number(*a.grade()) : QString();
    case State:
        return state(e);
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
        return QStringLiteral("Компьютер");
    case Pupil:
        return QStringLiteral("Ученик");
    case Question:
        return QStringLiteral("Вопрос");
    case Points:
        return QStringLiteral("Баллы");
    case Grade:
        return QStringLiteral("Оценка");
    case State:
        return QStringLiteral("Состояние");
    case Updated:
        return QStringLiteral("Обновлено");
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
    case LogTail::Status::NotAFile:
        said << QStringLiteral("журнал PROFILE.pro — не обычный файл (канал, папка или "
                               "устройство): он не читается");
        break;
    case LogTail::Status::Unreadable:
        said << QStringLiteral("журнал PROFILE.pro не читается: %1").arg(systemText(e.systemError));
        break;
    default:
        break;
    }
    if (e.attempt.oddLines() > 0)
        said << QStringLiteral("в журнале строк не по форме журнала: %1").arg(e.attempt.oddLines());
    if (e.test.hash.isEmpty())
        said << QStringLiteral("в папке компьютера нет файла вопросов QWST.TVX");
    else if (infoOf(e.test.hash) == nullptr)
        said << QStringLiteral("файл вопросов компьютера не читается");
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

QString ClassModel::table() const {
    QStringList lines;
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << header(c);
    lines << cells.join(QLatin1Char('\t'));
    for (int row = 0; row < rowCount(); ++row) {
        cells.clear();
        for (int c = 0; c < ColumnCount; ++c)
            cells << text(row, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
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
                                        ? QStringLiteral("тест — тот, что сейчас в папке класса")
                                        : QStringLiteral("тест — не тот, что сейчас в папке "
                                                         "класса (новый дойдёт при следующем "
                                                         "запуске)");
            return p.isEmpty() ? version : version + QStringLiteral("\n") + p;
        }
        return p.isEmpty() ? QVariant() : QVariant(p);
    }
    case Qt::BackgroundRole:
        if (column == Computer)
            return QBrush(runsCurrentTest(row) ? QColor(0xd8, 0xf0, 0xd8)
                                               : QColor(0xf6, 0xe8, 0xc0));
        if (!problem(row).isEmpty() &&
            rows_[static_cast<size_t>(row)]->status != LogTail::Status::Read)
            return QBrush(QColor(0xf6, 0xd0, 0xd0));
        return {};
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
