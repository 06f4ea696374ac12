// Measures the forward press through the real window: the click as the window system delivers
// it, the check, the next question shown, the widgets brought in line and the repaint, on a test
// of many questions of every style; and beside it the engine's own press on a window model
// alone. Not a test.
//   bench_press [QUESTIONS]   (default 400)
#include "AppRig.h"
#include "Fakes.h"
#include "StepDriver.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Questions of the four styles in turn, each with two rows of text.
std::string questionFile(int questions) {
    std::string lines;
    auto add = [&](const std::string& line) { lines += line + "\r\n"; };
    for (int i = 0; i < questions; ++i) {
        const int style = i % 4 + 1;
        add("STYLE " + std::to_string(style));
        add("#");
        add("QWST:");
        add("Question " + std::to_string(i + 1));
        add("second row of its text");
        add("END.");
        add("GOTHIC:");
        if (style == 1 || style == 2) {
            for (int o = 0; o < 4; ++o) {
                add(o == 1 ? "+" : "-");
                add("option " + std::to_string(o + 1));
            }
            add("END.");
        } else if (style == 3) {
            for (const char* l : {"l1", "l2", "l3", "l4", "r1", "r2", "r3", "r4", "END."})
                add(l);
        } else {
            add("ANSWER");
        }
    }
    add("EXIT");
    return lines;
}

struct Figures {
    double median = 0;
    double mean = 0;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], std::accumulate(ms.begin(), ms.end(), 0.0) / double(ms.size())};
}

// Counts the paints of the window and of its controls.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int questions = argc > 1 ? std::atoi(argv[1]) : 400;
    if (questions < 8) {
        std::fprintf(stderr, "usage: %s [QUESTIONS, at least 8]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ASSETS_DIR"))
        qputenv("ASSETS_DIR", KC_ASSETS_DIR);
    QApplication qapp(argc, argv);
    installFontSubstitutes();

    AppRig app;
    app.dir.write("QWST.TVX", questionFile(questions));
    app.tick(Ctl::Timer2, 45);
    app.form2->edit()->insert(QStringLiteral("Bench"));
    app.form2->okButton()->click();
    QCoreApplication::processEvents();

    // The engine alone: the same presses on a window model, no widgets.
    std::vector<double> engine;
    {
        FixedMeasure measure;
        WindowModel window(&measure);
        LogWriter log;
        ScriptedRandom random;
        Session s(app.dir.folder(), window, log, random);
        // A log of its own: the window holds the folder's log.
        app.dir.write("engine.pro", "");
        log.open_log(app.dir.path("engine.pro").toStdString());
        Button4Click(s);
        QElapsedTimer t;
        for (int i = 0; i + 1 < questions; ++i) {
            t.restart();
            Button1Click(s);
            engine.push_back(msSince(t) * 1000.0);
        }
        if (s.state.question_no != questions) {
            std::fprintf(stderr, "the engine's presses reached question %d of %d\n",
                         s.state.question_no, questions);
            return 1;
        }
    }

    click(app.control(Ctl::Button4));
    QCoreApplication::processEvents();
    QWidget* forward = app.control(Ctl::Button1);
    PaintCounter counter;
    for (QWidget* w : app.form1->findChildren<QWidget*>())
        w->installEventFilter(&counter);
    app.form1->installEventFilter(&counter);
    std::vector<double> window;
    QElapsedTimer t;
    for (int i = 0; i + 1 < questions; ++i) {
        t.restart();
        QTest::mouseClick(windowOf(forward), Qt::LeftButton, Qt::NoModifier, centreIn(forward));
        QCoreApplication::processEvents();
        window.push_back(msSince(t));
    }
    if (app.form1->session().state.question_no != questions) {
        std::fprintf(stderr, "the presses reached question %d of %d\n",
                     app.form1->session().state.question_no, questions);
        return 1;
    }
    const Figures w = figures(window);
    const Figures e = figures(engine);
    std::printf("forward press through the window: median %.3f ms, mean %.3f ms (%zu presses, "
                "%.1f paints a press)\n",
                w.median, w.mean, window.size(), double(counter.paints) / double(window.size()));
    std::printf("the engine's own press:           median %.2f us, mean %.2f us\n", e.median,
                e.mean);
    return 0;
}
