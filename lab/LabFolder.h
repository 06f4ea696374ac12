#pragma once

#include "LabLock.h"

#include <QString>
#include <functional>

class LogWriter;

// A computer of a lab. The class shares one folder (the class folder); each computer works in
// a folder of its own inside it, named after the computer, which holds the computer's copy of
// the test and its results log. The teacher keeps the one copy of the test in the class folder
// itself, and every start brings the computer's copy up to date from it, so that a pupil's
// attempt, restarts included, runs on the version that was there when the program started.
class LabFolder {
public:
    // The files of the test the teacher keeps in the class folder; the intro clip is optional
    // there as everywhere.
    static const char* const kTestFiles[5];

    LabFolder(const QString& classFolder, const QString& computer);
    // Closes the computer's folder and removes its lock file, where open() took them.
    ~LabFolder();
    LabFolder(const LabFolder&) = delete;
    LabFolder& operator=(const LabFolder&) = delete;

    // Gives up what open() took: the lock file and the computer's folder. The program calls it
    // at its end while its shutdown watch still bounds the end, since removing the lock is a
    // write to the share that may hang.
    void letGo();

    // The computer's name as the system gives it.
    static QString machineName();

    // Why `computer` cannot name a folder inside the class folder (the path would leave it, or
    // the name is no name at all), worded for the error box; "" when it can.
    static QString nameProblem(const QString& computer);

    // The computer's folder: the working folder of the program.
    QString computerFolder() const;

    // Whether the class folder holds the test's question file (the teacher has put the test).
    bool hasTest() const;
    // Whether the start must wait for the teacher's test: the class folder is there and the
    // computer's name can be used, but the class folder holds no test yet.
    bool waitsForTest() const;

    // Makes the computer's folder ready at the program's start: creates it and an empty results
    // log on the first start, takes the computer's lock file (LabLock) and the log into `log`
    // (held exclusively while the program runs, so that a second copy with the same computer
    // name is refused: on this share client by the log's lock, on any client by the lock file,
    // which goes when this object does), takes away the copies a start that was broken off left
    // half made, and brings the test's files up to date from the class folder (the files that
    // differ, each written whole and given the time of change of its source; one the class
    // folder no longer has is taken away). A file with the size and time of change of its
    // source counts as the same where the times tell parts of a second apart; where both fall
    // on a whole second (a share that keeps seconds only), the bytes are compared, since a
    // change within that second leaves the time as it was.
    //
    // Nothing the program writes is reached through a symbolic link: a computer's folder, log
    // or lock file that is one is refused, and a copy that is one is replaced. The teacher's
    // files in the class folder itself are read as they are named, links and all.
    // Every file is opened relative to the computer's folder, itself opened without following
    // a link, and the log is held as the file that check opened.
    //
    // Returns "" when the program may start on the computer's folder, else the text for the
    // error box, saying what failed: the class folder, the computer's name, a file. Nothing is
    // written outside the computer's folder, and nothing at all when the class folder is
    // missing or cannot be written, the name cannot be used or its log is held elsewhere.
    //
    // `interrupted` (when given) is asked while the start watches a lock file or copies: when
    // it says so, the start stops, taking away what it half made, and returns a text that no
    // box need show.
    QString open(LogWriter& log, const std::function<bool()>& interrupted = {});

    // Whether a copy is made as a file without a name where the file system can (so it is);
    // off, every copy has a scratch name until whole, as on a share without such files.
    static void setNamelessCopies(bool on);

private:
    QString classFolder_;
    QString computer_;
    // The computer's folder, opened without following a link, from open() on.
    int folderFd_ = -1;
    LabLock lock_;
};
