// The windows whose CPU time scripts/measure-board.sh compares; not a test. Run in a folder
// holding the sample files:
//   bench_board_cpu bare   a bare window of the program's size that does nothing
//   bench_board_cpu board  the program on a matching question with a left item picked
//   bench_board_cpu naive  the same with a 1 ms timer that repaints the whole window at once
// Once the window stands, it prints "ready X Y ROW": the window's top-left corner on the
// screen and the window row of the item labels' first row.
#include "MainWindow.h"
#include "PairSelection.h"
#include "Program.h"
#include "SignInDialog.h"
#include "StepDriver.h"
#include "WindowPair.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void ready(QWidget* window, int row) {
    const QPoint corner = window->mapToGlobal(QPoint(0, 0));
    std::printf("ready %d %d %d\n", corner.x(), corner.y(), row);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "bare") != 0 && std::strcmp(argv[1], "board") != 0 &&
                      std::strcmp(argv[1], "naive") != 0)) {
        std::fprintf(stderr, "usage: %s bare|board|naive\n", argv[0]);
        return 2;
    }
    const bool bare = std::strcmp(argv[1], "bare") == 0;
    const bool naive = std::strcmp(argv[1], "naive") == 0;
    QApplication app(argc, argv);
    installFontSubstitutes();

    if (bare) {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.resize(layout::kWorkWidth, layout::kHeight);
        window.show();
        QTimer::singleShot(500, &window, [&window] { ready(&window, 236); });
        return QApplication::exec();
    }

    const WindowPair windows = buildWindowPair(QDir::currentPath());
    MainWindow& form1 = *windows.form1;
    SignInDialog& form2 = *windows.form2;
    form1.create();
    form1.showCentred();

    // Through the intro and the sign-in, the start, and forward to the first matching question.
    for (int i = 0; i < 45; ++i)
        form1.gate().run([&form1] { form1.Timer2Timer(); });
    form2.edit()->setText(QStringLiteral("Bench"));
    form2.Button1Click();
    Session& s = form1.session();
    form1.gate().run([&s] { Button4Click(s); });
    while (s.state.style != 3 && s.state.line != "EXIT")
        form1.gate().run([&s] { Button1Click(s); });
    if (s.state.style != 3) {
        std::fprintf(stderr, "no matching question in QWST.TVX\n");
        return 1;
    }
    form1.gate().run([&form1, &s] { leftItemClick(s.state, form1.model(), Ctl::soo_1); });

    std::unique_ptr<QTimer> repaintEveryMs;
    if (naive) {
        // What the window would cost if it repainted in full on every tick of a 1 ms timer.
        repaintEveryMs = std::make_unique<QTimer>();
        repaintEveryMs->setInterval(1);
        QObject::connect(repaintEveryMs.get(), &QTimer::timeout, &form1, [&form1, &s] {
            form1.gate().run([&form1, &s] {
                form1.repaint();
                refreshItemCursors(s.state, form1.model());
            });
        });
        repaintEveryMs->start();
    }
    const QWidget* firstRow = form1.control(Ctl::soo_1);
    const int row = firstRow->y() + firstRow->height() / 2;
    QTimer::singleShot(500, &form1, [&form1, row] { ready(&form1, row); });
    return QApplication::exec();
}
