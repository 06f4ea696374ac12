#pragma once

#include "LatestAttempt.h"
#include "LogDetails.h"
#include "LogTail.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The class at a glance: one row per computer folder of the lab folder (a folder that holds a
// results log), showing the latest attempt on that computer. It only reads: the computers'
// folders are never written to, and their logs are followed without a lock (LogTail). What it
// keeps of each computer is what the row shows, so its memory grows with the number of
// computers, not with the length of their logs.
class ClassModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Computer, Pupil, Question, Points, Grade, State, Updated, ColumnCount };
    // What a row says of its computer, each with its word and its colour.
    enum class RowState {
        Answering,   // a pupil is taking the test
        Finished,    // the latest attempt has its grade
        Interrupted, // the program has gone before the attempt's grade
        NoPupil,     // nobody has signed in, or the log cannot be read
        Refused,     // the folder or its log is a link, which the window does not follow
        // In a lesson over the network, run by this window:
        Online, // the computer's program is connected now
        NoLink, // its attempt lives here (this process holds its lock), its program went away
    };
    static constexpr int kRowStates = 7;

    // Milliseconds since the epoch; the tests move it on by hand.
    using Clock = std::function<qint64()>;
    // Whether a computer's program is connected to the lesson over the network now.
    using Connected = std::function<bool(const QString& computer)>;

    explicit ClassModel(QString labFolder, QObject* parent = nullptr);
    ~ClassModel() override;

    const QString& labFolder() const { return labFolder_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // While a lesson over the network runs in this process, the rows tell whether each computer
    // is connected; an empty function ends that, and the rows say what they say outside one.
    // Call tick() after the connections change.
    void setConnected(Connected connected) { connected_ = std::move(connected); }
    bool inNetworkLesson() const { return static_cast<bool>(connected_); }

    // Looks at the lab folder again: new computer folders become rows, folders that lost their
    // log leave, and each log is read on from where the last look stopped. True when anything
    // the rows show changed.
    bool refresh();
    // Reads on in one computer's log (and its test), as when the system tells of a change.
    bool refreshComputer(const QString& name);
    // Moves the ages and the states that follow from them on to the clock's time. True when a
    // row's state or age changed.
    bool tick();

    // Why the lab folder cannot be read, or an empty text.
    const QString& folderProblem() const { return folderProblem_; }
    // Folders in the lab folder that hold no results log: no computer's.
    const QStringList& otherFolders() const { return otherFolders_; }

    // The text of a cell, as the window and the printed table show it.
    QString text(int row, int column) const;
    static QString header(int column);
    // What is wrong with a computer's log, or an empty text.
    QString problem(int row) const;
    // The computer runs the test that is in the lab folder now.
    bool runsCurrentTest(int row) const;
    int runningCurrentTest() const;
    QString computerName(int row) const;
    QString computerFolder(int row) const;
    int rowOf(const QString& name) const;

    RowState rowState(int row) const;
    // The latest attempt is under way: a pupil answers, here or over the network.
    bool attemptGoing(int row) const;
    // The word a row's state cell starts with.
    static QString stateWord(RowState state);
    // The soft colour of a row in `state`, under dark text.
    static QColor stateColour(RowState state);
    // How many computers are in each state, for the top of the window:
    // "в сети 20 · нет связи 1 · закончили 9"; states no computer is in are
    // left out, and an empty table gives an empty text.
    QString countsLine() const;

    // The printed table: a header line, then a line per computer, the cells separated by tabs.
    // A control character of a cell (a tab, a line end, an escape) is printed as U+FFFD.
    QString table() const;
    // `text` with its control characters replaced by U+FFFD, fit for a terminal.
    static QString printable(const QString& text);

    // The words for "how long ago": "только что", "40 с", "5 мин", "2 ч", "3 дн".
    static QString ago(qint64 ms);

    // The computer's log as the details pane shows it, read on to now: only what was added since
    // the last call for the same computer is read. Null where the log is not read (missing, no
    // regular file, or a refused link).
    const LogDetails* details(int row);

    // Bytes of logs read since the model was made, for the measurements.
    qint64 bytesRead() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct TestInfo {
        int questions = 0;
        int seconds = 0; // the time limit
        bool known = false;
    };
    struct Entry;

    // The test of a computer (or of the lab folder): read again when its file changed.
    struct TestFile {
        std::int64_t device = -1, inode = -1, size = -1, mtime = -1;
        QByteArray hash; // empty when there is none
    };
    bool lookAtTest(const QString& path, TestFile& file);
    const TestInfo* infoOf(const QByteArray& hash) const;

    bool look(Entry& e);
    void lookAtLock(Entry& e, bool first, bool logChanged);
    // The computer's program is known to have gone: its lock is stale, names a process of this
    // host that is no more, or was removed.
    bool programGone(const Entry& e) const;
    // The computer's program is known to run: its lock is there and renewed in time.
    bool programRuns(const Entry& e) const;
    // The lock is held by this very process: the attempt runs in the lesson this window serves.
    bool heldByThisProcess(const Entry& e) const;
    int insertAt(const QString& name) const;
    RowState state(const Entry& e) const;
    void emitRow(int row);

    QString labFolder_;
    Clock clock_;
    Connected connected_;
    std::vector<std::unique_ptr<Entry>> rows_;               // computers, in name order
    std::map<QString, std::unique_ptr<Entry>> notComputers_; // folders without a log (yet)
    std::map<QByteArray, TestInfo> tests_;                   // by the hash of the file
    TestFile classTest_;
    QString folderProblem_;
    QStringList otherFolders_;
    // The log the details pane shows, and whose it is.
    std::unique_ptr<LogDetails> details_;
    QString detailsOf_;
};
