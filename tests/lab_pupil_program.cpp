// The program as main.cpp starts it, with a pupil's steps read from standard input, one a
// line, so that a test can look at the computer's folder between two steps while the program
// runs: "intro" (the intro runs out), "name NAME" (the pupil signs in), "start" (the start
// button), "forward" (the forward button), "again" (the restart button), "exit" (the exit
// button), "close" (the window closed, as by the window system). After each step the line "done N"
// goes to standard output, N being the number of error boxes shown so far.
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

void step(MainWindow& form1, SignInDialog& form2, const QByteArray& line) {
    const auto press = [&form1](Ctl button) {
        static_cast<QPushButton*>(form1.control(button))->click();
    };
    if (line == "intro") {
        for (int tick = 0; tick < 45; ++tick)
            form1.gate().run([&form1] { form1.Timer2Timer(); });
    } else if (line.startsWith("name ")) {
        form2.edit()->setText(QString::fromUtf8(line.mid(5)));
        form2.okButton()->click();
    } else if (line == "start") {
        press(Ctl::Button4);
    } else if (line == "forward") {
        press(Ctl::Button1);
    } else if (line == "again") {
        press(Ctl::Button2);
    } else if (line == "exit") {
        press(Ctl::Button3);
    } else if (line == "close") {
        form1.close();
    }
    std::printf("done %d\n", form1.gate().failures());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    return runProgram(argc, argv, [](MainWindow& form1, SignInDialog& form2) {
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &form1);
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(input, &QSocketNotifier::activated, &form1,
                         [&form1, &form2, input, pending] {
                             char chunk[256];
                             const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
                             if (got <= 0) {
                                 input->setEnabled(false);
                                 return;
                             }
                             pending->append(chunk, got);
                             for (qsizetype end; (end = pending->indexOf('\n')) >= 0;) {
                                 const QByteArray line = pending->left(end);
                                 pending->remove(0, end + 1);
                                 step(form1, form2, line);
                             }
                         });
    });
}
