#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class ClassModel;
class QFileSystemWatcher;

// Keeps a class model up to date. Where the system tells of changes (a local folder), a
// changed log is read at once; since a network share never tells, the model is also looked at
// on a timer, which costs a stat of each log when nothing changed.
class LabWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        int pollMs = 1000;
        // Off: no change notifications at all, as on a network share.
        bool notifications = true;
    };

    LabWatch(ClassModel& model, Options options, QObject* parent = nullptr);
    ~LabWatch() override;

    // Starts watching, after a first look.
    void start();
    // One poll round, as the timer runs it.
    void pollNow();
    // The files and folders the system is asked to tell of changes to.
    QStringList watchedPaths() const;

signals:
    // The model changed on a poll round or a notification.
    void changed();

private:
    void watchFolders();
    void folderChanged(const QString& path);
    void fileChanged(const QString& path);
    void rewatch(const QString& path);

    ClassModel& model_;
    Options options_;
    QTimer timer_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    QSet<QString> watched_; // paths given to the watcher
};
