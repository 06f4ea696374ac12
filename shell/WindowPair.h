#pragma once

#include "MainWindow.h"
#include "SignInDialog.h"

#include <memory>

// The program's two windows: the main window with all its controls and its timers ticking,
// and the sign-in dialog, whose OK signs the pupil in on the main window. Neither is shown;
// the create handler has not run.
struct WindowPair {
    std::unique_ptr<MainWindow> form1;
    std::unique_ptr<SignInDialog> form2;
};

// Builds the two windows on the working folder `folder` and wires them as the program runs
// them.
WindowPair buildWindowPair(const QString& folder);
