/*
 * Checks the pairing question without a window: clicks, scoring, cursor shapes, paint plans and
 * pointer positions are run directly on a TestState and a WindowModel. Click strings such as "L2
 * R3" go through the program's own click handlers, and the resulting state is flattened to text
 * that is compared with a table row. The plan for painting is likewise turned into lines of text.
 * The two tests that need questions, scoring or a log build a Rig and start it with Button4Click
 * before anything else.
 */
#include "AnswerCheck.h"
#include "PaintPlan.h"
#include "PairSelection.h"
#include "PointerTracking.h"
#include "Rig.h"
#include "StepDriver.h"

#include <QTest>
#include <set>

namespace {

// The item labels by the short names the tables use: L1..L4 for soo_1..soo_4, R1..R4 for
// var_1..var_4.
Ctl item(const QString& name) {
    // Names count from 1 and the arrays from 0, so "R3" gives index 2. The digit must be 1 to 4:
    // text that is no number would become -1 and wrap to a huge index.
    const int k = name.mid(1).toInt() - 1;
    return name[0] == QLatin1Char('L') ? layout::kLeftItems[static_cast<size_t>(k)]
                                       : layout::kRightItems[static_cast<size_t>(k)];
}

// Plays the clicks in order; an empty string makes none, since empty parts are skipped. Cursors
// are not refreshed between clicks.
void clickItems(TestState& t, WindowModel& w, const QString& clicks) {
    for (const QString& name : clicks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (name[0] == QLatin1Char('L'))
            leftItemClick(t, w, item(name));
        else
            rightItemClick(t, w, item(name));
    }
}

// The board in one line: state, pairs made with their lines, the disabled items.
QString board(const TestState& t, const WindowModel& w) {
    QStringList parts{QStringLiteral("%1 %2")
                          .arg(t.linking ? QStringLiteral("pending") : QStringLiteral("idle"))
                          .arg(t.pair_count)};
    // All four slots are looked at, not just the first pair_count, because a picked left item sits
    // in its slot before the pair is counted. That is how "pending 1" can be followed by two
    // entries.
    for (size_t i = 0; i < 4; ++i) {
        const ItemPair& p = t.picked_pairs[i];
        const Segment& s = t.pair_lines[i];
        if (p.left.empty() && p.right.empty())
            continue;
        // The two captions go in with one arg call, which fills %1 and %2 together; the
        // coordinates then take %3 to %6 in turn.
        parts << QStringLiteral("%1-%2 (%3,%4)-(%5,%6)")
                     .arg(cp1251::decode(p.left), cp1251::decode(p.right))
                     .arg(s.x1)
                     .arg(s.y1)
                     .arg(s.x2)
                     .arg(s.y2);
    }
    // Disabled items come out in column order, left then right, whatever the order of the clicks.
    QStringList off;
    for (const auto& column : {layout::kLeftItems, layout::kRightItems})
        for (Ctl c : column)
            if (!w[c].enabled)
                off << cp1251::decode(w[c].caption);
    // Added even when nothing is disabled, so an untouched board reads "idle 0 | off: " with a
    // space at the end.
    parts << QStringLiteral("off: ") + off.join(QLatin1Char(' '));
    return parts.join(QStringLiteral(" | "));
}

// A pen that is neither of the two known ones reads "other", so it fails the comparison instead of
// passing as a colour.
QString lineText(const PlannedLine& l) {
    const QString colour = l.pen == kRedPen     ? QStringLiteral("red")
                           : l.pen == kGreenPen ? QStringLiteral("green")
                                                : QStringLiteral("other");
    return QStringLiteral("%1,%2-%3,%4 %5").arg(l.x1).arg(l.y1).arg(l.x2).arg(l.y2).arg(colour);
}

QStringList linesOf(const PaintPlan& plan) {
    QStringList lines;
    for (int i = 0; i < plan.lineCount; ++i)
        lines << lineText(plan.lines[static_cast<size_t>(i)]);
    return lines;
}

// The window's border, planned ahead of all other lines. The comparison is on text, so the order
// of the four edges and the direction of each count too.
const QStringList kFrame{QStringLiteral("0,0-0,446 red"), QStringLiteral("0,0-688,0 red"),
                         QStringLiteral("688,446-0,446 red"), QStringLiteral("688,446-688,0 red")};

} // namespace

// Qt Test runs a slot that has a _data partner once for each row of its table, and the others
// once.
class MatchingTest : public QObject {
    Q_OBJECT
private slots:
    void pairSelection_data();
    void pairSelection();
    void halfHeight_data();
    void halfHeight();
    void scoringResetsABoardWithALeftItemPending();
    void cursorRefresh();
    void paintPlan_data();
    void paintPlan();
    void startPictureOnlyBeforeTheFirstStart();
    void pointerTracking();
};

void MatchingTest::pairSelection_data() {
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("expected");
    // The labels stand where the window is built: soo_2 at (252, 264) 49 by 24, var_3 at
    // (392, 304) 46 by 24, and so on.
    QTest::newRow("nothing yet") << QStringLiteral("") << QStringLiteral("idle 0 | off: ");
    QTest::newRow("left item picked")
        << QStringLiteral("L2") << QStringLiteral("pending 0 | soo_2- (0,0)-(0,0) | off: soo_2");
    // The line starts 2 to the right of soo_2 at half its height: 252 + 49 + 2 = 303, 264 + 12 =
    // 276. It ends 2 to the left of var_3: 392 - 2 = 390, 304 + 12 = 316.
    QTest::newRow("worked example")
        << QStringLiteral("L2 R3")
        << QStringLiteral("idle 1 | soo_2-var_3 (303,276)-(390,316) | off: soo_2 var_3");
    QTest::newRow("right item while nothing is pending")
        << QStringLiteral("R1") << QStringLiteral("idle 0 | off: ");
    QTest::newRow("right item after a pair")
        << QStringLiteral("L2 R3 R1")
        << QStringLiteral("idle 1 | soo_2-var_3 (303,276)-(390,316) | "
                          "off: soo_2 var_3");
    // The second left item takes over the slot of the first, so only soo_2 is paired, yet soo_1
    // stays disabled.
    QTest::newRow("two left items in a row")
        << QStringLiteral("L1 L2 R1")
        << QStringLiteral("idle 1 | soo_2-var_1 (303,276)-(390,236) | off: soo_1 soo_2 var_1");
    // Slots count from 0. The board prints any slot that is filled, so a third pair that also
    // wrote slot 3 would show up as a fourth entry.
    QTest::newRow("from pair count 2 only slot 2 fills")
        << QStringLiteral("L1 R1 L2 R2 L3 R3")
        << QStringLiteral(
               "idle 3 | soo_1-var_1 (300,236)-(390,236) | soo_2-var_2 (303,276)-(390,276) | "
               "soo_3-var_3 (303,316)-(390,316) | off: soo_1 soo_2 soo_3 var_1 var_2 var_3");
    QTest::newRow("four pairs")
        << QStringLiteral("L1 R4 L2 R3 L3 R2 L4 R1")
        << QStringLiteral(
               "idle 4 | soo_1-var_4 (300,236)-(390,356) | soo_2-var_3 (303,276)-(390,316) | "
               "soo_3-var_2 (303,316)-(390,276) | soo_4-var_1 (303,356)-(390,236) | "
               "off: soo_1 soo_2 soo_3 soo_4 var_1 var_2 var_3 var_4");
    // soo_4 replaces soo_3 in slot 1 and has no line yet, hence the zeros; the count stays 1 until
    // a right item completes the pair.
    QTest::newRow("second left item after a pair")
        << QStringLiteral("L1 R1 L3 L4")
        << QStringLiteral("pending 1 | soo_1-var_1 (300,236)-(390,236) | soo_4- (0,0)-(0,0) | "
                          "off: soo_1 soo_3 soo_4 var_1");
}

void MatchingTest::pairSelection() {
    QFETCH(QString, clicks);
    QFETCH(QString, expected);
    TestState t;
    WindowModel w;
    clickItems(t, w, clicks);
    QCOMPARE(board(t, w), expected);
}

void MatchingTest::halfHeight_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("half");
    QTest::newRow("24") << 24 << 12;
    // 12.5 goes down to 12 while 11.5 below goes up to 12, so heights 23, 24 and 25 share one
    // half. Plain integer division would give 11 for 23.
    QTest::newRow("25: half to even, down") << 25 << 12;
    QTest::newRow("23: half to even, up") << 23 << 12;
    QTest::newRow("27") << 27 << 14;
    QTest::newRow("26") << 26 << 13;
    QTest::newRow("1") << 1 << 0;
}

void MatchingTest::halfHeight() {
    QFETCH(int, height);
    QFETCH(int, half);
    // The leading colons reach the program's function; without them the name would mean this
    // test's own slot, which takes no arguments.
    QCOMPARE(::halfHeight(height), half);
}

void MatchingTest::scoringResetsABoardWithALeftItemPending() {
    Rig r({"STYLE 3", "#", "QWST:", "q", "END.", "GOTHIC:", "A", "B", "C", "D", "a", "b", "c", "d",
           "END.", "EXIT"});
    // Set before the start, as the order of the items is drawn when the question is put up.
    r.random.values = {1}; // A B C D in soo_1 soo_2 soo_4 soo_3
    Button4Click(r.s);
    TestState& t = r.s.state;
    clickItems(t, r.window, QStringLiteral("L1 R1 L2 R3 L4"));
    QVERIFY(t.linking);
    proverka(r.s);
    // Scoring must empty the pending slot as well as the finished pairs, and enable the items
    // again, or the next question would begin with a left item already picked.
    QCOMPARE(board(t, r.window), QStringLiteral("idle 0 | off: "));
    for (const auto& column : {layout::kLeftItems, layout::kRightItems})
        for (Ctl c : column)
            QVERIFY(!r.window[c].visible);
    // A-a right, B-c wrong, C picked without a partner.
    QCOMPARE(t.score, 1);
    // All four items get a line, including D, which was never picked. The three wrong ones take
    // nothing off the score.
    QCOMPARE(r.logText(),
             logLines({"  Вопрос №1   Тип:3", "     1: ответил верно", "     2: ответил неверно",
                       "     3: ответил неверно", "     4: ответил неверно"}));
}

void MatchingTest::cursorRefresh() {
    TestState t;
    WindowModel w;
    // One letter per item, the left column first: H for the hand, - for the default, ? for any
    // other shape.
    auto cursors = [&w] {
        QString s;
        for (const auto& column : {layout::kLeftItems, layout::kRightItems})
            for (Ctl c : column)
                s += w[c].cursor == Cursor::Hand      ? QLatin1Char('H')
                     : w[c].cursor == Cursor::Default ? QLatin1Char('-')
                                                      : QLatin1Char('?');
        return s;
    };
    QCOMPARE(cursors(), QStringLiteral("H-------")); // as the window is built
    refreshItemCursors(t, w);
    QCOMPARE(cursors(), QStringLiteral("HHHH----"));
    // Empties the record of changes, so that the check below sees only what the second refresh
    // did.
    w.takeChanges();
    refreshItemCursors(t, w); // nothing changes, nothing to apply
    QVERIFY(!w.takeChanges().any());
    leftItemClick(t, w, Ctl::soo_3);
    refreshItemCursors(t, w);
    QCOMPARE(cursors(), QStringLiteral("----HHHH"));
    rightItemClick(t, w, Ctl::var_1);
    refreshItemCursors(t, w);
    // soo_3 is disabled by now and still gets the hand: the shape follows whether a left item is
    // pending, not whether the item can be clicked.
    QCOMPARE(cursors(), QStringLiteral("HHHH----"));
}

void MatchingTest::paintPlan_data() {
    QTest::addColumn<bool>("linking");
    QTest::addColumn<int>("mouseY");
    QTest::addColumn<int>("pairCount");
    QTest::addColumn<QStringList>("after"); // the lines after the frame

    // The band runs from the anchor to the pointer; 303, 276 and 50 must match what paintPlan()
    // puts into the state.
    const QString band = QStringLiteral("303,276-50,%1 ");
    const QStringList pairs{QStringLiteral("1,2-3,4"), QStringLiteral("5,6-7,8"),
                            QStringLiteral("9,10-11,12"), QStringLiteral("13,14-15,16")};
    auto with = [&pairs](int n, const QString& colour) {
        QStringList lines;
        for (int i = 0; i < n; ++i)
            lines << pairs[i] + QStringLiteral(" ") + colour;
        return lines;
    };
    QTest::newRow("nothing recorded yet") << true << 0 << 0 << QStringList();
    QTest::newRow("row 200: the panel's last") << true << 200 << 0 << QStringList();
    // The band shows for rows 201 to 367, both included. It is planned twice along the same
    // points, red first and green second.
    QTest::newRow("row 201") << true << 201 << 0
                             << QStringList{band.arg(201) + QStringLiteral("red"),
                                            band.arg(201) + QStringLiteral("green")};
    QTest::newRow("row 367") << true << 367 << 0
                             << QStringList{band.arg(367) + QStringLiteral("red"),
                                            band.arg(367) + QStringLiteral("green")};
    QTest::newRow("row 368: below the items") << true << 368 << 0 << QStringList();
    QTest::newRow("not linking") << false << 300 << 0 << QStringList();
    QTest::newRow("three pairs, red 6") << false << 300 << 3 << with(3, QStringLiteral("red"));
    QTest::newRow("four pairs, red 6") << false << 300 << 4 << with(4, QStringLiteral("red"));
    QTest::newRow("pair lines under the band are green 4")
        << true << 300 << 2
        << QStringList{band.arg(300) + QStringLiteral("red"),
                       band.arg(300) + QStringLiteral("green")} +
               with(2, QStringLiteral("green"));
    // Pair lines turn green only when the band itself is planned. Here linking is on, but row 100
    // gives no band, so they stay red.
    QTest::newRow("pair lines with the band out of rows")
        << true << 100 << 3 << with(3, QStringLiteral("red"));
}

void MatchingTest::paintPlan() {
    QFETCH(bool, linking);
    QFETCH(int, mouseY);
    QFETCH(int, pairCount);
    QFETCH(QStringList, after);
    TestState t;
    t.linking = linking;
    t.anchor_x = 303;
    t.anchor_y = 276;
    // Row 0 stands for a pointer never recorded, so x is 0 as well.
    t.mouse_x = mouseY == 0 ? 0 : 50;
    t.mouse_y = mouseY;
    t.pair_count = pairCount;
    // All four lines are filled whatever the pair count, so a plan that ran past pair_count would
    // show extra lines.
    t.pair_lines = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
    const PaintPlan plan = planPaint(t, false);
    QVERIFY(!plan.startPicture);
    QCOMPARE(linesOf(plan), kFrame + after);
    // lineText names colours by these same constants, so a changed pen would go unnoticed without
    // the two checks. The extra parentheses keep the commas from splitting the macro's argument.
    QCOMPARE(kRedPen, (Pen{255, 0, 0, 6}));
    QCOMPARE(kGreenPen, (Pen{0, 128, 0, 4}));
}

void MatchingTest::startPictureOnlyBeforeTheFirstStart() {
    Rig r({"STYLE 2", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "EXIT"});
    // Reads the state and the visibility of Image1 afresh at each call, so it can be asked again
    // after every click.
    auto picture = [&r] {
        return planPaint(r.s.state, r.window[Ctl::Image1].visible).startPicture;
    };
    QVERIFY(picture());
    Button4Click(r.s);
    QVERIFY(!picture());
    Button1Click(r.s);
    Button2Click(r.s);
    QVERIFY(!picture());
    // Even with the picture's flag passed as true, the frame comes first.
    QCOMPARE(linesOf(planPaint(r.s.state, true)).mid(0, 4), kFrame);
}

void MatchingTest::pointerTracking() {
    const std::set<Ctl> reporting{Ctl::soo_1,   Ctl::soo_2,   Ctl::soo_3,   Ctl::soo_4,
                                  Ctl::var_1,   Ctl::var_2,   Ctl::var_3,   Ctl::var_4,
                                  Ctl::Panel1,  Ctl::Label9,  Ctl::Label10, Ctl::Label20,
                                  Ctl::Label21, Ctl::Label22, Ctl::Label23, Ctl::Label24,
                                  Ctl::Label25, Ctl::Button1, Ctl::Button3, Ctl::ProgressBar1};
    WindowModel w;
    // Walks every control, so one that starts or stops reporting without a change to the set above
    // fails under its own name.
    for (size_t i = 0; i < kControlCount; ++i) {
        const Ctl c = static_cast<Ctl>(i);
        const char* name = layout::row(c).name;
        TestState t;
        FormMouseMove(t, -7, 900); // recorded before, may lie outside the window
        // The offset is relative to the control, and -3 lies above it: the position must come out
        // as top - 3, not cut off at the edge.
        controlMouseMove(t, w, c, 5, -3);
        if (reporting.count(c)) {
            QCOMPARE(QPoint(t.mouse_x, t.mouse_y), QPoint(w[c].left + 5, w[c].top - 3));
            QVERIFY2(reportsPointerMoves(c), name);
        } else {
            QCOMPARE(QPoint(t.mouse_x, t.mouse_y), QPoint(-7, 900));
            QVERIFY2(!reportsPointerMoves(c), name);
        }
    }
    // The panel adds its own place: (24, 40).
    TestState t;
    // 24 + 10 = 34 and 40 + 160 = 200, the last row at which paintPlan_data expects no band.
    controlMouseMove(t, w, Ctl::Panel1, 10, 160);
    QCOMPARE(QPoint(t.mouse_x, t.mouse_y), QPoint(34, 200));
}

QTEST_MAIN(MatchingTest)
#include "tst_matching.moc"
