#include "LabWatch.h"

#include "ClassModel.h"
#include "Session.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <sys/stat.h>

namespace {

// Whether `path`, in the lab folder, is reached without a symbolic link: neither it nor a folder
// between the lab folder and it is one. A watch on a link would watch where the link leads,
// which the window refuses to look at.
bool reachedWithoutLink(const QString& labFolder, const QString& path) {
    const QString inside = labFolder + QLatin1Char('/');
    for (QString p = path; p.startsWith(inside); p = QFileInfo(p).path()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

} // namespace

LabWatch::LabWatch(ClassModel& model, Options options, QObject* parent)
    : QObject(parent)
    , model_(model)
    , options_(options) {
    timer_.setInterval(options_.pollMs);
    connect(&timer_, &QTimer::timeout, this, &LabWatch::pollNow);
    if (options_.notifications) {
        watcher_ = std::make_unique<QFileSystemWatcher>();
        connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this,
                &LabWatch::folderChanged);
        connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, &LabWatch::fileChanged);
    }
}

LabWatch::~LabWatch() = default;

void LabWatch::start() {
    pollNow();
    timer_.start();
}

void LabWatch::pollNow() {
    if (!model_.refresh())
        return;
    watchFolders();
    emit changed();
}

// Watches the lab folder (computers come and go) and each computer's log (lines are added).
// Where the system cannot watch more (its limit, or a share), the poll still sees every change.
void LabWatch::watchFolders() {
    if (!watcher_)
        return;
    QStringList wanted{model_.labFolder()};
    for (int row = 0; row < model_.rowCount(); ++row) {
        // A watch would follow the link the window refuses.
        if (model_.rowState(row) == ClassModel::RowState::Refused)
            continue;
        wanted << model_.computerFolder(row);
        wanted << model_.computerFolder(row) + QLatin1Char('/') + QLatin1String(files::kResultsLog);
    }
    QStringList add;
    for (const QString& path : wanted)
        if (!watched_.contains(path) && reachedWithoutLink(model_.labFolder(), path))
            add << path;
    for (const QString& path : add)
        watched_.insert(path);
    if (!add.isEmpty())
        watcher_->addPaths(add);
}

void LabWatch::folderChanged(const QString& path) {
    if (path == model_.labFolder()) {
        pollNow();
        return;
    }
    // A log replaced or made in a computer's folder: the new file is watched before it is read,
    // so that no line written in between goes unnoticed.
    rewatch(path + QLatin1Char('/') + QLatin1String(files::kResultsLog));
    if (model_.refreshComputer(QFileInfo(path).fileName()))
        emit changed();
    watchFolders();
}

void LabWatch::fileChanged(const QString& path) {
    rewatch(path);
    if (model_.refreshComputer(QFileInfo(QFileInfo(path).path()).fileName()))
        emit changed();
}

// A watch holds the file, not its name: a log replaced by a rename (or removed and made again)
// is watched afresh under its name.
void LabWatch::rewatch(const QString& path) {
    watcher_->removePath(path);
    if (reachedWithoutLink(model_.labFolder(), path) && QFileInfo::exists(path) &&
        watcher_->addPath(path))
        watched_.insert(path);
    else
        watched_.remove(path);
}

QStringList LabWatch::watchedPaths() const {
    return watcher_ ? watcher_->files() + watcher_->directories() : QStringList();
}
