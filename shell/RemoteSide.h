#pragma once

#include "Cp1251.h"
#include "Layout.h"

// The teacher's computer, as the main window sees it in a lesson over the network: it runs the
// attempt with the engine's routines, so the window hands it what the pupil does instead of
// running a routine itself, and brings its model in line with what comes back.
class RemoteSide {
public:
    virtual ~RemoteSide() = default;
    // A button or an item label clicked.
    virtual void click(Ctl control) = 0;
    // A check box or radio button the pupil set or cleared; the edit box's text.
    virtual void checked(Ctl control, bool on) = 0;
    virtual void typed(const Bytes& text) = 0;
    // The intro handed over to the sign-in.
    virtual void introDone() = 0;
    // The name the pupil confirmed; the answer comes later (SignInDialog::signInAnswered).
    virtual void signIn(const Bytes& name) = 0;
};
