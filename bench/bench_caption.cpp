// Measures what a huge caption costs the window: showing the question that holds it, a
// repaint, a click, and the peak memory of the process. One kind of caption a run:
//   bench_caption KIND BYTES   (KIND: row, checkbox, radio, left, right)
#include "AppRig.h"
#include "Fakes.h"
#include "StepDriver.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// Builds a one-question test with `huge` in the place `kind` names and short text elsewhere. Left
// and right need a matching question (STYLE 3), radio needs STYLE 2, and row and checkbox share
// STYLE 1. With "radio", for example, the text is "q", the option marked + is `huge`, and b, c and
// d follow under -.
std::string questionFile(const std::string& kind, const std::string& huge) {
    std::string lines;
    auto add = [&](const std::string& line) { lines += line + "\r\n"; };
    if (kind == "left" || kind == "right") {
        for (const char* l : {"STYLE 3", "#", "QWST:", "q", "END.", "GOTHIC:"})
            add(l);
        add(kind == "left" ? huge : "l1");
        for (const char* l : {"l2", "l3", "l4"})
            add(l);
        add(kind == "right" ? huge : "r1");
        for (const char* l : {"r2", "r3", "r4", "END.", "EXIT"})
            add(l);
        return lines;
    }
    add(kind == "radio" ? "STYLE 2" : "STYLE 1");
    for (const char* l : {"#", "QWST:"})
        add(l);
    add(kind == "row" ? huge : "q");
    for (const char* l : {"END.", "GOTHIC:", "+"})
        add(l);
    add(kind == "checkbox" || kind == "radio" ? huge : "a");
    for (const char* l : {"-", "b", "-", "c", "-", "d", "END.", "EXIT"})
        add(l);
    return lines;
}

// The control that shows the huge caption, or the first option when the caption is short.
QWidget* target(AppRig& app, const std::string& kind) {
    if (kind == "checkbox")
        return app.control(Ctl::CheckBox1);
    if (kind == "radio")
        return app.control(Ctl::RadioButton1);
    if (kind == "row")
        return app.control(Ctl::Label1);
    const auto& items = kind == "left" ? layout::kLeftItems : layout::kRightItems;
    // The huge item is looked for by its length in the model, so nothing here depends on which
    // slot of the column the engine put it in. On a tie the earlier slot stays.
    Ctl widest = items[0];
    for (Ctl c : items)
        if (app.form1->model()[c].caption.size() > app.form1->model()[widest].caption.size())
            widest = c;
    return app.control(widest);
}

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// The click goes to the top-level window at the control's mapped position, not to the control
// itself, so Qt's own search for the child under the mouse is part of the measured time.
void clickInWindow(QWidget* control) {
    QWidget* top = control->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control->mapTo(top, QPoint(5, control->height() / 2)));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s row|checkbox|radio|left|right BYTES\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const std::string huge(std::stoul(argv[2]), '\xC0');
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    installFontSubstitutes();

    AppRig app;
    app.dir.write("QWST.TVX", questionFile(kind, huge));
    app.tick(Ctl::Timer2, 45);
    app.form2->edit()->insert("A");
    app.form2->okButton()->click();
    QCoreApplication::processEvents();
    app.form1->repaint();

    // The engine's share of the start: the same question read into a window model alone.
    QElapsedTimer t;
    t.start();
    {
        FixedMeasure measure;
        WindowModel window(&measure);
        LogWriter log;
        ScriptedRandom random;
        Session s(app.dir.folder(), window, log, random);
        Button4Click(s);
    }
    // Read after the block closes, so the time covers building and destroying the session as well
    // as the start command.
    const double engine = msSince(t);

    // repaint() paints before it returns, unlike update(), so the time read after it includes the
    // drawing.
    t.restart();
    static_cast<QPushButton*>(app.control(Ctl::Button4))->click();
    QCoreApplication::processEvents();
    app.form1->repaint();
    const double show = msSince(t);

    std::vector<double> repaints;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        app.form1->repaint();
        repaints.push_back(msSince(t));
    }
    // Sorted so that repaints[2], the middle of the five, is the median that gets printed.
    std::sort(repaints.begin(), repaints.end());

    QWidget* w = target(app, kind);
    t.restart();
    clickInWindow(w);
    QCoreApplication::processEvents();
    app.form1->repaint();
    const double click = msSince(t);

    // On Linux ru_maxrss is in kilobytes and is the peak since the process began, so it also
    // covers the engine-only pass above. A second kind in the same run could not be told apart
    // from the first.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-8s %8zu bytes  show %8.1f ms (engine alone %7.1f ms)  repaint %7.2f ms  "
                "click %8.1f ms  peak %5ld MB\n",
                kind.c_str(), huge.size(), show, engine, repaints[2], click,
                usage.ru_maxrss / 1024);
    return 0;
}
