// The program as main.cpp starts it, standing in for knowledge_check in the editor's try as a
// pupil: started by the editor with `--folder FOLDER --no-intro`, it signs in, presses the start
// button, presses "Вперед" until the test has no more questions and presses "Выход", all
// through the program's own handlers, so that the results log is the one a pupil's try writes.
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// More presses than any test in the tests has questions; the loop ends long before.
constexpr int kMaxForwardPresses = 1000;

QPushButton* button(MainWindow& form1, Ctl id) {
    return static_cast<QPushButton*>(form1.control(id));
}

bool pressable(QPushButton* b) {
    return b->isVisible() && b->isEnabled();
}

} // namespace

int main(int argc, char** argv) {
    return runProgram(argc, argv, [](MainWindow& form1, SignInDialog& form2) {
        form2.edit()->insert(QStringLiteral("Пробный ученик"));
        form2.okButton()->click();
        button(form1, Ctl::Button4)->click();
        for (int press = 0; press < kMaxForwardPresses && pressable(button(form1, Ctl::Button1));
             ++press)
            button(form1, Ctl::Button1)->click();
        button(form1, Ctl::Button3)->click();
    });
}
