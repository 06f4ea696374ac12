// The program as main.cpp starts it, with the pupil's first steps done by script from inside
// its event loop: the intro runs out, the pupil signs in and presses the start button, and the
// line "steps done" goes to standard output. The signal tests of tst_shell run it on a question
// file too big to count to its end, so that the start button's handler is still busy when the
// signal comes, and on a results log whose writes block. PUPIL_NAME, where set, is the name
// the pupil signs in with.
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv) {
    const QString name = qEnvironmentVariable("PUPIL_NAME", QStringLiteral("Сидоров"));
    return runProgram(argc, argv, [name](MainWindow& form1, SignInDialog& form2) {
        for (int tick = 0; tick < 45; ++tick)
            form1.gate().run([&form1] { form1.Timer2Timer(); });
        form2.edit()->insert(name);
        form2.okButton()->click();
        static_cast<QPushButton*>(form1.control(Ctl::Button4))->click();
        std::puts("steps done");
        std::fflush(stdout);
    });
}
