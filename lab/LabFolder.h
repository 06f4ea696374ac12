#pragma once

#include <QString>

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

    // The computer's name as the system gives it.
    static QString machineName();

    // Why `computer` cannot name a folder inside the class folder (the path would leave it, or
    // the name is no name at all), worded for the error box; "" when it can.
    static QString nameProblem(const QString& computer);

    // The computer's folder: the working folder of the program.
    QString computerFolder() const;

    // Makes the computer's folder ready at the program's start: creates it and an empty results
    // log on the first start, takes the log into `log` (held exclusively while the program
    // runs, so that a second copy with the same computer name is refused), and brings the
    // test's files up to date from the class folder (the files that differ, each written whole
    // and given the time of change of its source; one the class folder no longer has is taken
    // away). A file with the size and time of change of its source counts as the same.
    //
    // Returns "" when the program may start on the computer's folder, else the text for the
    // error box, saying what failed: the class folder, the computer's name, a file. Nothing is
    // written outside the computer's folder, and nothing at all when the class folder is
    // missing or cannot be written, the name cannot be used or its log is held elsewhere.
    QString open(LogWriter& log) const;

private:
    QString classFolder_;
    QString computer_;
};
