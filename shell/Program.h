#pragma once

// Builds the application and its two windows and runs the event loop until the main window
// closes.
int runProgram(int& argc, char** argv);

// Where "Comic Sans MS" or "MS Sans Serif" is missing, a family with Cyrillic letters stands in.
void installFontSubstitutes();
