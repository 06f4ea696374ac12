#pragma once

// Puts Qt's own texts (the file dialogs, the standard buttons) into Russian, like the rest of a
// teacher's window, when the system has Qt's translations. Returns whether it found them. The
// few texts those translations lack (a file dialog's "Folder") are put into Russian always.
bool installRussianQtTexts();
