#pragma once

// Builds the application and its two windows and runs the event loop until the main window
// closes.
int runProgram(int& argc, char** argv);

class MainWindow;

// Runs the event loop until the main window closes or a signal of a logout or shutdown comes,
// whatever window is up, then writes out the results log where it is open.
int runEventLoop(MainWindow& form1);

// Where "Comic Sans MS" or "MS Sans Serif" is missing, a family with Cyrillic letters stands in.
void installFontSubstitutes();
