// The program as main.cpp starts it, with the pupil's first steps done by script from inside
// its event loop: the intro runs out, the pupil signs in and presses the start button. The
// signal test of tst_shell runs it on a question file too big to count to its end, so that the
// start button's handler is still busy when the signal comes.
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"

#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    return runProgram(argc, argv, [](MainWindow& form1, SignInDialog& form2) {
        for (int tick = 0; tick < 45; ++tick)
            form1.gate().run([&form1] { form1.Timer2Timer(); });
        form2.edit()->insert(QStringLiteral("Сидоров"));
        form2.okButton()->click();
        static_cast<QPushButton*>(form1.control(Ctl::Button4))->click();
    });
}
