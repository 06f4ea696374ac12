#pragma once

class WindowModel;

// The steps of the main window's start and intro that change the window model. The shell runs
// them for its own window; the teacher's computer runs the same steps on the model of a pupil's
// window over the network, so that both models go the same way.
namespace windowsteps {

// The create handler's steps: the window as wide as the intro, or at once as wide as the test's
// screens when there is no clip to play (the clip's container then hidden).
void introBegins(WindowModel& w, bool clip);

// The intro's last tick: the test's width, the start button enabled, the clip's container
// hidden and the window hidden while the sign-in dialog is up.
void introHandsOver(WindowModel& w);

// A pupil signed in: the window is shown again.
void signedIn(WindowModel& w);

} // namespace windowsteps
