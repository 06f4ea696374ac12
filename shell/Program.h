#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// How the program is started. Without arguments it works in the current directory and plays
// the intro; the test editor starts a try on a copy of the test with both options.
struct StartOptions {
    QString folder;         // the working folder, absolute
    bool skipIntro = false; // the sign-in dialog comes at once
    // A computer of a lab: the class folder (absolute; empty when given empty), and the
    // computer's name where it is not the system's. The working folder is then the computer's
    // folder inside the class folder, and `folder` is not used.
    bool lab = false;
    QString labFolder;
    bool computerGiven = false;
    QString computer;
    QStringList ignored; // the arguments the program does not know, in their order
};

// Reads "--folder FOLDER", "--no-intro", "--lab FOLDER" and "--computer NAME" (each option
// with a value also as "--option=VALUE"). Any other argument (a file a launcher or shortcut
// passes, say, "--folder" without its folder, or "--computer" without "--lab") is set aside in
// `ignored`: the lesson starts all the same.
StartOptions parseStartOptions(const QStringList& arguments);

// What a computer of a lab shows, in its window and on standard error, while the class folder
// holds no test yet; the program goes on by itself once the teacher puts one there.
extern const QString kNoTestYet;

class MainWindow;
class SignInDialog;

// What a test does in place of the pupil, from inside the running event loop.
using FirstSteps = std::function<void(MainWindow& form1, SignInDialog& form2)>;

// Builds the application and its two windows and runs the event loop until the main window
// closes. `firstSteps`, when given, runs as the first event of the loop.
int runProgram(int& argc, char** argv, const FirstSteps& firstSteps = {});

// Runs the event loop until the main window closes or a signal of a logout or shutdown comes,
// whatever window is up, then writes out the results log where it is open.
int runEventLoop(MainWindow& form1);

// Where "Comic Sans MS" or "MS Sans Serif" is missing, a family with Cyrillic letters stands in.
void installFontSubstitutes();
