#include "AppRig.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTest>

// What the screen shows, as the window system composed it after the frame, against a fresh
// full paint of the window. A fresh paint (grab()) draws everything anew; the screen keeps
// whatever the repaints left, so only the screen can show a pixel that a repaint missed.

namespace {

// The window as the screen shows it once the frame is done: the repaint timer has fired and
// the repaint it asked for has been composed.
QImage onScreen(QWidget* w, const QTimer* frame = nullptr) {
    if (frame && !QTest::qWaitFor([frame] { return !frame->isActive(); }, 2000))
        return QImage(); // the repaint never came
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return w->screen()
        ->grabWindow(w->winId(), 0, 0, w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage freshPaint(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Empty when the two pictures agree; otherwise how many pixels differ and where.
QString difference(const QImage& screen, const QImage& fresh) {
    if (screen.isNull())
        return QStringLiteral("nothing on screen");
    if (screen.size() != fresh.size())
        return QStringLiteral("screen %1x%2, paint %3x%4")
            .arg(screen.width())
            .arg(screen.height())
            .arg(fresh.width())
            .arg(fresh.height());
    int count = 0;
    QRect area;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != fresh.pixel(x, y)) {
                ++count;
                area |= QRect(x, y, 1, 1);
            }
    if (count == 0)
        return QString();
    return QStringLiteral("%1 pixels differ within (%2, %3) to (%4, %5)")
        .arg(count)
        .arg(area.left())
        .arg(area.top())
        .arg(area.right())
        .arg(area.bottom());
}

// The steps of one pupil's session on a one-question matching test, in order.
enum class Step {
    StartScreen,
    SignIn,
    Start,
    LeftPick,
    PointerIntoBandRows,
    PointerAlongBandRows,
    PointerOutOfBandRows,
    PointerBackIntoBandRows,
    Pair,
    SecondLeftPick,
    BandOverThePair,
    PointerOffTheBandRowsAgain,
    Results,
    Restart,
    PickAfterRestart,
    TimeOutWithPickPending,
};

constexpr std::pair<Step, const char*> kSteps[] = {
    {Step::StartScreen, "start screen"},
    {Step::SignIn, "sign-in"},
    {Step::Start, "start"},
    {Step::LeftPick, "left pick"},
    {Step::PointerIntoBandRows, "pointer into the band rows"},
    {Step::PointerAlongBandRows, "pointer along the band rows"},
    {Step::PointerOutOfBandRows, "pointer out of the band rows"},
    {Step::PointerBackIntoBandRows, "pointer back into the band rows"},
    {Step::Pair, "pair"},
    {Step::SecondLeftPick, "second left pick"},
    {Step::BandOverThePair, "band over the pair line"},
    {Step::PointerOffTheBandRowsAgain, "pointer out again, pair line red"},
    {Step::Results, "results"},
    {Step::Restart, "restart"},
    {Step::PickAfterRestart, "pick after restart, pointer in the band rows"},
    {Step::TimeOutWithPickPending, "time-out with a pick pending"},
};

const std::vector<const char*> kMatchingTest{
    "STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "A",    "B",
    "C",       "D", "a",     "b",         "c",    "d",       "END.", "EXIT"};

// Above the item rows, on the question panel, which reports the pointer.
const QPoint kOnPanel(380, 120);

void perform(AppRig& app, Step step) {
    const TestState& t = app.form1->session().state;
    switch (step) {
    case Step::StartScreen:
        QVERIFY(app.form1->isVisible());
        break;
    case Step::SignIn:
        signIn(app, QStringLiteral("Ученик"));
        QVERIFY(app.form1->isVisible());
        break;
    case Step::Start:
        click(app.control(Ctl::Button4));
        QCOMPARE(t.style, 3);
        break;
    case Step::LeftPick:
        click(app.control(Ctl::soo_3));
        QVERIFY(t.linking);
        break;
    case Step::PointerIntoBandRows:
        pointerTo(app, QPoint(380, middleOf(app.control(Ctl::soo_3))));
        QCOMPARE(app.form1->paintPlan().lineCount, 6); // the frame and the band
        break;
    case Step::PointerAlongBandRows:
        pointerTo(app, QPoint(470, 250));
        QCOMPARE(app.form1->paintPlan().lineCount, 6);
        break;
    case Step::PointerOutOfBandRows:
        pointerTo(app, kOnPanel);
        QCOMPARE(app.form1->paintPlan().lineCount, 4);
        break;
    case Step::PointerBackIntoBandRows:
        pointerTo(app, QPoint(330, 340));
        QCOMPARE(app.form1->paintPlan().lineCount, 6);
        break;
    case Step::Pair:
        click(app.control(Ctl::var_1));
        QCOMPARE(t.pair_count, 1);
        QVERIFY(!t.linking);
        break;
    case Step::SecondLeftPick:
        click(app.control(Ctl::soo_1));
        QVERIFY(t.linking);
        break;
    case Step::BandOverThePair:
        pointerTo(app, QPoint(360, 300));
        QCOMPARE(app.form1->paintPlan().lineCount, 7); // the frame, the band, the pair
        break;
    case Step::PointerOffTheBandRowsAgain:
        pointerTo(app, kOnPanel);
        QCOMPARE(app.form1->paintPlan().lineCount, 5);
        break;
    case Step::Results:
        click(app.control(Ctl::Button1));
        QVERIFY(app.control(Ctl::Label12)->isVisible());
        break;
    case Step::Restart:
        click(app.control(Ctl::Button2));
        QCOMPARE(t.style, 3);
        break;
    case Step::PickAfterRestart:
        click(app.control(Ctl::soo_2));
        pointerTo(app, QPoint(400, 280));
        QCOMPARE(app.form1->paintPlan().lineCount, 6);
        break;
    case Step::TimeOutWithPickPending:
        QVERIFY(t.linking);
        app.tick(Ctl::Timer1, t.time_left);
        QVERIFY(app.control(Ctl::Label12)->isVisible());
        QVERIFY(!t.linking);
        break;
    }
}

} // namespace

class ScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void cleanup() { AppRig::closeBoxes(); }

    void probeSeesStalePixels();
    void screenMatchesAFreshPaint_data();
    void screenMatchesAFreshPaint();
    void bandFollowsThePointerWhileItMoves();
};

// The comparison can fail: a window whose drawing changed without a repaint keeps the old
// pixels on screen, while a fresh paint shows the new drawing.
void ScreenTest::probeSeesStalePixels() {
    struct Swatch : QWidget {
        QColor colour = Qt::red;
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
    } swatch;
    swatch.resize(40, 30);
    swatch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&swatch));
    QCOMPARE(difference(onScreen(&swatch), freshPaint(&swatch)), QString());
    swatch.colour = Qt::green;
    QCOMPARE(difference(onScreen(&swatch), freshPaint(&swatch)),
             QStringLiteral("1200 pixels differ within (0, 0) to (39, 29)"));
    swatch.update();
    QCOMPARE(difference(onScreen(&swatch), freshPaint(&swatch)), QString());
}

void ScreenTest::screenMatchesAFreshPaint_data() {
    QTest::addColumn<int>("steps");
    for (size_t i = 0; i < std::size(kSteps); ++i)
        QTest::newRow(kSteps[i].second) << static_cast<int>(i + 1);
}

// The session up to the row's step, each step as the window system delivers it and followed
// by its frame; then the screen must show exactly what a full repaint draws.
void ScreenTest::screenMatchesAFreshPaint() {
    QFETCH(int, steps);
    AppRig app;
    app.dir.writeLines("QWST.TVX", kMatchingTest);
    MainWindow* window = app.form1.get();
    for (int i = 0; i < steps; ++i) {
        perform(app, kSteps[i].first);
        if (QTest::currentTestFailed())
            return;
        onScreen(window, &window->timer(Ctl::inval));
    }
    QVERIFY(AppRig::closeBoxes().isEmpty());
    const QString differs =
        difference(onScreen(window, &window->timer(Ctl::inval)), freshPaint(window));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

// The rubber band follows the pointer while it moves, not only once it stops: moves that come
// faster than the frame do not hold the repaint back.
void ScreenTest::bandFollowsThePointerWhileItMoves() {
    AppRig app;
    app.dir.writeLines("QWST.TVX", kMatchingTest);
    MainWindow* window = app.form1.get();
    const QTimer* frame = &window->timer(Ctl::inval);
    for (Step step : {Step::SignIn, Step::Start, Step::LeftPick, Step::PointerIntoBandRows}) {
        perform(app, step);
        if (QTest::currentTestFailed())
            return;
    }
    QImage shown = onScreen(window, frame);
    QCOMPARE(difference(shown, freshPaint(window)), QString());

    // A move every few milliseconds for half a second, along the item rows.
    int changes = 0;
    int moves = 0;
    QElapsedTimer motion;
    motion.start();
    while (motion.elapsed() < 500) {
        pointerTo(app, QPoint(330 + (moves * 7) % 300, 220 + (moves * 13) % 140));
        ++moves;
        QTest::qWait(3);
        const QImage now = onScreen(window);
        if (now != shown)
            ++changes;
        shown = now;
    }
    QVERIFY2(
        changes >= 5,
        qPrintable(
            QStringLiteral("the screen changed %1 times in %2 moves").arg(changes).arg(moves)));
    // Once the pointer rests, the screen shows the band at its last position.
    QCOMPARE(difference(onScreen(window, frame), freshPaint(window)), QString());
}

QTEST_MAIN(ScreenTest)
#include "tst_screen.moc"
