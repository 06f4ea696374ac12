/*
 * Plays a question-and-answer test without a display and checks what each step leaves in the
 * window record, the test state and the results log. A typical slot writes a small question file
 * into a Rig, calls the handlers as a user's presses would, and compares. Button4Click starts and
 * shows the first question, Button1Click checks the one on screen and then reads the next or shows
 * the results, Button2Click restarts, and Timer1Timer takes one off the countdown. proverka is the
 * check alone, so its effects can be seen before a further question is read. Order matters,
 * because option marks, right_radio, the style and the last line read carry over between
 * questions.
 */
#include "AnswerCheck.h"
#include "Devices.h"
#include "Examples.h"
#include "IoError.h"
#include "PairSelection.h"
#include "QuestionPresentation.h"
#include "Rig.h"
#include "StepDriver.h"
#include "TestEnd.h"
#include "TestSupport.h"
#include "TimeLimit.h"

#include <QScopeGuard>
#include <QTest>
#include <set>

namespace {

// The literal is UTF-8 and is converted first, because the engine holds and compares answers as
// cp1251 bytes.
void typeAnswer(Rig& r, const char* utf8) {
    r.window.recordText(Ctl::ed_text, cp1251::fromUtf8(utf8));
}

// The lines of a question file: `head`, four options o1..o4 marked right where `marks` holds
// "+", then "END." and "EXIT".
std::vector<std::string> withOptions(std::vector<std::string> head, const QString& marks) {
    // `marks` must hold at least four characters, since each index is read without a length check.
    // A character other than "+" becomes "-": "-+--" gives "-", "o1", "+", "o2", "-", "o3", "-",
    // "o4".
    for (int i = 0; i < 4; ++i) {
        head.push_back(marks[i] == QLatin1Char('+') ? "+" : "-");
        head.push_back("o" + std::to_string(i + 1));
    }
    // The closing lines make these options the last question of the file, so `head` may hold
    // earlier whole questions but must end in the "GOTHIC:" line of this one.
    head.insert(head.end(), {"END.", "EXIT"});
    return head;
}

// The lines as the rig takes them; `lines` must outlive the result.
std::vector<const char*> pointers(const std::vector<std::string>& lines) {
    std::vector<const char*> out;
    // The loop variable has to be a reference: c_str() of a copy would dangle as soon as the
    // iteration ended.
    for (const auto& l : lines)
        out.push_back(l.c_str());
    return out;
}

// A pair put straight into the state, for what no click can make: the same pair twice.
void pick(Rig& r, size_t slot, const char* left, const char* right) {
    // Only the slot is written and pair_count stays as it is. The check still scores such a pair,
    // so it goes by the slots and not by the count.
    r.s.state.picked_pairs[slot] = {cp1251::fromUtf8(left), cp1251::fromUtf8(right)};
}

} // namespace

// Qt Test calls the private slots in the order declared here, and runs a slot once per row when
// one of the same name ending in _data exists. The Rig is local to each run, so no state passes
// from one slot or row to another.
class EngineTest : public QObject {
    Q_OBJECT
private slots:
    void eachPressReadsOneQuestion();
    void resultsLogOfAWholeTest();
    void questionTextRows();
    void optionsEdgeCases();
    void matchingItems();
    void leftOrdersShowEveryItemOnce();
    void leftOrders_data();
    void leftOrders();
    void typedAnswerFirstAndRestartAfterIt();
    void checkSeveralOptions_data();
    void checkSeveralOptions();
    void checkOneOption();
    void oneOptionScore_data();
    void oneOptionScore();
    void checkMatching();
    void checkTypedAnswer_data();
    void checkTypedAnswer();
    void styleZeroWritesOnlyTheHeader();
    void gradeTable_data();
    void gradeTable();
    void resultsScreen();
    void settingsFile_data();
    void settingsFile();
    void missingSettingsStopsAfterHidingTheOptions_data();
    void missingSettingsStopsAfterHidingTheOptions();
    void noQuestionsGivesTheFloatingPointBox();
    void countdownEndsARunningTest();
    void countdownAfterTheForwardButtonEndsNothing();
    void restartStartsAgainOnTheSameLog();
    void missingQuestionFile();
    void questionFileThatCannotBeOpenedChangesNothing_data();
    void questionFileThatCannotBeOpenedChangesNothing();
    void misspeltKeywordStalls();
    void missingEndOrExitStopsAtTheEndOfTheFile();
    void hugeLinesAndAnyBytes();
    void sessionWorksInItsOwnFolder();
    void logNotOpenStopsEveryCheckAtItsHeader();
    void fullDiskStopsTheCheckWhereTheBufferIsWrittenOut();
};

void EngineTest::eachPressReadsOneQuestion() {
    Rig r(kFourQuestions);
    // The value drawn is the row of left_orders for the matching question, the third one here.
    // Fixing it makes the places of the left items predictable.
    r.random.values = {1};
    Button4Click(r.s);
    // Reading goes one line past the question: the 16th line is the next question's style line,
    // which waits in state.line until the next press.
    QCOMPARE(r.linesRead(), size_t(16));
    QCOMPARE(r.caption(Ctl::Label1), QStringLiteral("Какие из чисел чётные?"));
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("1"));
    QCOMPARE(r.s.state.line, Bytes("STYLE 2"));
    QCOMPARE(r.s.state.marks, (std::array<bool, 4>{true, false, true, false}));
    QStringList boxes;
    for (Ctl c : layout::kCheckBoxes) {
        QVERIFY(r.visible(c));
        boxes << r.caption(c);
    }
    QCOMPARE(boxes, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("8"),
                                 QStringLiteral("9")}));
    QVERIFY(!r.visible(Ctl::Button4));
    QVERIFY(!r.visible(Ctl::Image1));
    QCOMPARE(r.s.state.question_count, 4);
    // The countdown allows 20 for each question, so 4 questions give 80.
    QCOMPARE(r.caption(Ctl::Label20), QStringLiteral("80"));

    Button1Click(r.s);
    QCOMPARE(r.linesRead(), size_t(32));
    QCOMPARE(r.caption(Ctl::Label2), QStringLiteral("является столицей России?"));
    QCOMPARE(r.caption(Ctl::RadioButton2), QStringLiteral("Москва"));
    // right_radio counts from 1, so 2 stands for RadioButton2, unlike the marks array, which is
    // indexed from 0.
    QCOMPARE(r.s.state.right_radio, 2);
    QVERIFY(r.visible(Ctl::RadioButton4) && !r.visible(Ctl::CheckBox1));

    Button1Click(r.s);
    QCOMPARE(r.linesRead(), size_t(47));
    // Row 1 of the left orders: items 1 to 4 in soo_1, soo_2, soo_4, soo_3.
    QCOMPARE(r.caption(Ctl::soo_1), QStringLiteral("Франция"));
    QCOMPARE(r.caption(Ctl::soo_2), QStringLiteral("Италия"));
    QCOMPARE(r.caption(Ctl::soo_4), QStringLiteral("Испания"));
    QCOMPARE(r.caption(Ctl::soo_3), QStringLiteral("Германия"));
    QCOMPARE(r.caption(Ctl::var_4), QStringLiteral("Берлин"));
    QCOMPARE(cp1251::decode(r.s.state.key_pairs[2].right), QStringLiteral("Мадрид"));

    Button1Click(r.s);
    // A typed-answer question stops on its own "END." and does not read the line after it. That
    // line is left to the check, which is why the next press takes the count from 54 to 55
    // although no question follows.
    QCOMPARE(r.linesRead(), size_t(54));
    QVERIFY(r.visible(Ctl::ed_text) && r.window[Ctl::ed_text].caption.empty());
    // takeChanges hands over what has gathered since it was last called. The focus is set so that
    // the user can type at once.
    QCOMPARE(r.window.takeChanges().focus, std::optional<Ctl>(Ctl::ed_text));
    QCOMPARE(cp1251::decode(r.s.state.right_text), QStringLiteral("ТОКИО"));

    Button1Click(r.s);
    // The line read by the check is "EXIT", so the same press goes on to the results and hides the
    // forward button.
    QCOMPARE(r.linesRead(), size_t(55));
    QVERIFY(r.visible(Ctl::Label12));
    QVERIFY(!r.visible(Ctl::Button1));
}

void EngineTest::resultsLogOfAWholeTest() {
    Rig r(withTypedAnswer("МОСКВА"));
    r.log.log_line(cp1251::fromUtf8("Имя ученика: Ученик 5А"));
    Button4Click(r.s);
    // Options 1 and 3 are the right ones, so ticking 1 and 2 gets boxes 1 and 4 right and scores
    // 2.
    r.window.recordChecked(Ctl::CheckBox1, true);
    r.window.recordChecked(Ctl::CheckBox2, true);
    Button1Click(r.s);
    r.window.recordChecked(Ctl::RadioButton2, true);
    Button1Click(r.s);
    // Row 0 of the left orders: Франция, Италия, Испания, Германия in soo_4, soo_2, soo_3, soo_1.
    for (auto [left, right] : {std::pair{Ctl::soo_2, Ctl::var_2}, std::pair{Ctl::soo_4, Ctl::var_1},
                               std::pair{Ctl::soo_3, Ctl::var_4}}) {
        // The left click has to come first: it picks the item that the right click then completes
        // into a pair. Испания joined to the fourth right item is a wrong pair and Германия stays
        // unpaired, so this question scores 2.
        leftItemClick(r.s.state, r.window, left);
        rightItemClick(r.s.state, r.window, right);
    }
    Button1Click(r.s);
    typeAnswer(r, "МОСКВА");
    Button1Click(r.s);
    // The four questions give 2 + 4 + 2 + 4 = 12 of 16 points. That is 75 per cent, which lies
    // above 70 and not above 90, hence grade 4.
    QCOMPARE(r.s.state.score, 12);
    QCOMPARE(r.caption(Ctl::Label19), QStringLiteral("4"));
    QCOMPARE(r.logText(), logLines(kExampleLog));
}

void EngineTest::questionTextRows() {
    // The first question has ten text lines for eight rows, the second has none. An "END."
    // straight after "GOTHIC:" is a question without options.
    Rig r({"STYLE 1", "#", "QWST:", "1",    "2",       "3",    "4",       "5",
           "6",       "7", "8",     "9",    "10",      "END.", "GOTHIC:", "END.",
           "STYLE 1", "#", "QWST:", "END.", "GOTHIC:", "END.", "EXIT"});
    Button4Click(r.s);
    for (size_t k = 0; k < 8; ++k)
        QCOMPARE(r.caption(layout::kTextRows[k]), QString::number(k + 1));
    QCOMPARE(r.s.state.line, Bytes("STYLE 1"));
    // Labels keep their left edge; Label8 stands 3 pixels further right.
    QCOMPARE(r.window[Ctl::Label8].left, 11);
    QCOMPARE(r.window[Ctl::Label1].width, 10);
    Button1Click(r.s);
    // A question without text has to blank all the rows, otherwise the text of the one before
    // would stay on screen.
    for (Ctl c : layout::kTextRows)
        QCOMPARE(r.caption(c), QString());
    QCOMPARE(r.s.state.line, Bytes("EXIT"));
}

void EngineTest::optionsEdgeCases() {
    // The five questions stay in one file because the later expectations depend on what the
    // earlier questions left in the marks, the captions and right_radio. The second, fourth and
    // fifth have no style line and keep the style before them.
    Rig
        r(
            {"STYLE 2", "#",     "QWST:", "q",    "END.",    "GOTHIC:", "+",    "a",
             "-",       "b",     "+",     "c",    "-",       "d",       "END.", // plus on 1 and 3
             "#",       "QWST:", "q",     "END.", "GOTHIC:", "-",       "e",    "-",
             "f",       "END.", // no plus
             "STYLE 1", "#",     "QWST:", "q",    "END.",    "GOTHIC:", "+",    "g",
             "x",       "h",     "+",     "i",    "END.", // three options
             "#",       "QWST:", "q",     "END.", "GOTHIC:", "-",       "1",    "-",
             "2",       "-",     "3",     "-",    "4",       "+",       "5",    "+",
             "6",       "END.",                                                 // six options
             "#",       "QWST:", "q",     "END.", "GOTHIC:", "+",       "END.", // text "END."
             "EXIT"});
    Button4Click(r.s);
    // Each "+" overwrites right_radio, so with "+" on 1 and 3 the last one wins, while marks keeps
    // both.
    QCOMPARE(r.s.state.right_radio, 3);
    QCOMPARE(r.s.state.marks, (std::array<bool, 4>{true, false, true, false}));
    r.window.setChecked(Ctl::RadioButton1, true); // marked, but the right one is the last "+"
    Button1Click(r.s);
    QCOMPARE(r.s.state.score, 0);
    QVERIFY(!r.window[Ctl::RadioButton1].checked); // cleared for the next question
    QCOMPARE(r.s.state.right_radio, 3);            // kept: no "+" in this question
    // Only the options present are written: the two "-" lines clear marks 1 and 2, and mark 3 is
    // still true from the first question.
    QCOMPARE(r.s.state.marks, (std::array<bool, 4>{false, false, true, false}));
    QCOMPARE(r.caption(Ctl::RadioButton3), QStringLiteral("c")); // left from the question before
    Button1Click(r.s);
    QCOMPARE(r.caption(Ctl::CheckBox4), QStringLiteral("CheckBox4")); // its build-time caption
    QVERIFY(r.visible(Ctl::CheckBox4));
    // The mark line "x" counts as not right, since only "+" marks an option. The fourth mark is
    // not written by three options and keeps its false.
    QCOMPARE(r.s.state.marks, (std::array<bool, 4>{true, false, true, false}));
    r.window.recordChecked(Ctl::CheckBox2, true);
    Button1Click(r.s);
    QVERIFY(!r.window[Ctl::CheckBox2].checked); // the next style-1 question unchecks
    QCOMPARE(r.caption(Ctl::CheckBox4), QStringLiteral("4"));
    // The "+" lines of options 5 and 6 must not reach the four marks, nor may they be taken for
    // the start of a new option list.
    QCOMPARE(r.s.state.marks, (std::array<bool, 4>{false, false, false, false}));
    QCOMPARE(r.s.state.line, Bytes("#")); // the fifth and sixth options were dropped
    Button1Click(r.s);
    // The text line "END." serves twice: it becomes the caption of option 1 and it also ends the
    // list. The line after it is then read, which leaves "EXIT" in state.line.
    QCOMPARE(r.caption(Ctl::CheckBox1), QStringLiteral("END."));
    QCOMPARE(r.s.state.line, Bytes("EXIT"));
}

void EngineTest::matchingItems() {
    Rig r({"STYLE 3", "#",  "QWST:", "q",       "END.", "GOTHIC:", "L1",      "L2",
           "L3",      "L4", "R1",    "R2",      "R3",   "END.",    "STYLE 3", "#",
           "QWST:",   "q",  "END.",  "GOTHIC:", "A",    "B",       "C",       "D",
           "1",       "2",  "3",     "4",       "5",    "6",       "END.",    "EXIT"});
    // One value is drawn per matching question: row 0 for the first, row 5 for the second.
    r.random.values = {0, 5};
    Button4Click(r.s);
    // The items are taken by count, four left and four right, before "END." is looked for. With
    // only three right items the closing line is used up as the fourth, and the next line read is
    // already the following question's style line.
    QCOMPARE(r.caption(Ctl::var_4),
             QStringLiteral("END.")); // three right items: "END." is the fourth
    QCOMPARE(r.s.state.key_pairs[3].right, Bytes("END."));
    QCOMPARE(r.caption(Ctl::soo_4), QStringLiteral("L1")); // row 0
    QCOMPARE(r.caption(Ctl::soo_1), QStringLiteral("L4"));
    QCOMPARE(r.s.state.line, Bytes("STYLE 3"));
    // Right-justified items keep their right edge at 301 (298 for soo_1).
    QCOMPARE(r.window[Ctl::soo_4].left + r.window[Ctl::soo_4].width, 301);
    QCOMPARE(r.window[Ctl::soo_1].left + r.window[Ctl::soo_1].width, 298);
    QCOMPARE(r.window[Ctl::var_1].left, 392);
    Button1Click(r.s);
    QCOMPARE(r.caption(Ctl::soo_3), QStringLiteral("A")); // row 5
    QCOMPARE(r.caption(Ctl::var_4), QStringLiteral("4"));
    QCOMPARE(r.s.state.line, Bytes("EXIT")); // right items 5 and 6 dropped up to "END."
}

void EngineTest::leftOrdersShowEveryItemOnce() {
    // A set drops duplicates, so a size of 6 at the end proves that no two rows are alike. The
    // same trick with size 4 proves that a row uses each place once and loses no item.
    std::set<std::array<Ctl, 4>> rows;
    for (const auto& row : left_orders) {
        QCOMPARE(std::set<Ctl>(row.begin(), row.end()).size(), size_t(4));
        QVERIFY(row != layout::kLeftItems); // the file order itself never occurs
        rows.insert(row);
    }
    QCOMPARE(rows.size(), size_t(6));
    ClockRandom random;
    std::set<int> drawn;
    // The result has to stay within 0 to 5 to be a valid row index. With an even spread, 600 draws
    // leave practically no chance of missing one of the six numbers, and one outside the range
    // would show up as an extra member.
    for (int i = 0; i < 600; ++i)
        drawn.insert(random.draw(6));
    QCOMPARE(drawn, (std::set<int>{0, 1, 2, 3, 4, 5}));
}

void EngineTest::leftOrders_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown"); // the left item shown in soo_1, soo_2, soo_3, soo_4
    // The digits follow the places, not the items: "4231" means soo_1 shows item 4, soo_2 item 2,
    // soo_3 item 3 and soo_4 item 1. A left_orders row runs the other way and gives the place of
    // item 1 first.
    QTest::newRow("row 0") << 0 << QStringLiteral("4231");
    QTest::newRow("row 1") << 1 << QStringLiteral("1243");
    QTest::newRow("row 2") << 2 << QStringLiteral("2143");
    QTest::newRow("row 3") << 3 << QStringLiteral("1432");
    QTest::newRow("row 4") << 4 << QStringLiteral("3142");
    QTest::newRow("row 5") << 5 << QStringLiteral("3214");
}

void EngineTest::leftOrders() {
    QFETCH(int, row);
    QFETCH(QString, shown);
    Rig r({"STYLE 3", "#", "QWST:", "q", "END.", "GOTHIC:", "1", "2", "3", "4", "a", "b", "c", "d",
           "END.", "EXIT"});
    r.random.values = {row};
    Button4Click(r.s);
    QString captions;
    // The items are captioned "1" to "4" in file order, so joining the captions place by place
    // gives the order shown directly.
    for (Ctl c : layout::kLeftItems)
        captions += r.caption(c);
    QCOMPARE(captions, shown);
}

void EngineTest::typedAnswerFirstAndRestartAfterIt() {
    // With style 4 first, nothing has been set up by an earlier question, so the edit field has to
    // appear from the starting layout.
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "ДА", "END.", "EXIT"});
    Button4Click(r.s);
    QVERIFY(r.visible(Ctl::ed_text));
    typeAnswer(r, "ДА");
    Button1Click(r.s);
    // Checking a typed answer sets the style to 0. A restart therefore depends on reading the
    // style line again, and state.style == 4 below shows that it does.
    QCOMPARE(r.s.state.style, 0);
    QCOMPARE(r.caption(Ctl::Label19), QStringLiteral("5"));
    Button2Click(r.s);
    QCOMPARE(r.s.state.style, 4);
    QVERIFY(r.visible(Ctl::ed_text));
    // The answer typed in the first run must not be there as a ready answer in the second.
    QVERIFY(r.window[Ctl::ed_text].caption.empty());
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("1"));
}

void EngineTest::checkSeveralOptions_data() {
    QTest::addColumn<QString>("marks");  // "+" or "-" per option
    QTest::addColumn<QString>("ticked"); // "x" or "." per check box
    QTest::addColumn<QString>("verdicts");
    QTest::addColumn<int>("points");
    // A box earns a point when its tick agrees with its mark, ticked or not. With "+-+-" against
    // "xx..", box 1 agrees, 2 and 3 do not, and 4 agrees by being left empty: "vxxv", 2 points.
    QTest::newRow("1 and 3 right, 1 and 2 ticked")
        << QStringLiteral("+-+-") << QStringLiteral("xx..") << QStringLiteral("vxxv") << 2;
    // Four agreements by absence give full points, so an unanswered question can still score.
    QTest::newRow("nothing marked, nothing ticked")
        << QStringLiteral("----") << QStringLiteral("....") << QStringLiteral("vvvv") << 4;
    QTest::newRow("all marked, all ticked")
        << QStringLiteral("++++") << QStringLiteral("xxxx") << QStringLiteral("vvvv") << 4;
    QTest::newRow("all wrong") << QStringLiteral("+-+-") << QStringLiteral(".x.x")
                               << QStringLiteral("xxxx") << 0;
}

void EngineTest::checkSeveralOptions() {
    QFETCH(QString, marks);
    QFETCH(QString, ticked);
    QFETCH(QString, verdicts);
    QFETCH(int, points);
    // The strings need a named owner here, because the rig is given bare pointers into them.
    const std::vector<std::string> text =
        withOptions({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:"}, marks);
    Rig r(pointers(text));
    Button4Click(r.s);
    for (int i = 0; i < 4; ++i)
        r.window.recordChecked(layout::kCheckBoxes[i], ticked[i] == QLatin1Char('x'));
    // This button belongs to the other option style. Ticking it shows that the check clears it
    // even when the question uses check boxes.
    r.window.recordChecked(Ctl::RadioButton1, true);
    proverka(r.s);
    QCOMPARE(r.s.state.score, points);
    QVERIFY(!r.window[Ctl::RadioButton1].checked);
    // The ticks survive the check itself; they are cleared when the next check-box question is
    // presented.
    QCOMPARE(r.window[Ctl::CheckBox1].checked, ticked[0] == QLatin1Char('x')); // kept
    QStringList expected{QStringLiteral("  Вопрос №1   Тип:1")};
    for (int i = 0; i < 4; ++i)
        expected << QStringLiteral("     %1: ответил %2")
                        .arg(i + 1)
                        .arg(verdicts[i] == QLatin1Char('v') ? QStringLiteral("верно")
                                                             : QStringLiteral("неверно"));
    QCOMPARE(r.logText(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void EngineTest::checkOneOption() {
    Rig r({"STYLE 2", "#", "QWST:", "q", "END.", "GOTHIC:", "-", "a", "+", "b", "-", "c", "-", "d",
           "END.", "EXIT"});
    Button4Click(r.s);
    r.window.setChecked(Ctl::RadioButton1, true);
    r.window.setChecked(Ctl::RadioButton2, true); // one group: RadioButton1 clears
    QVERIFY(!r.window[Ctl::RadioButton1].checked);
    // The mirror case of a check box ticked during a radio-button question: the check clears it
    // and leaves the chosen radio button alone.
    r.window.recordChecked(Ctl::CheckBox3, true);
    proverka(r.s);
    QCOMPARE(r.s.state.score, 4);
    QVERIFY(!r.window[Ctl::CheckBox3].checked);
    QVERIFY(r.window[Ctl::RadioButton2].checked);
    r.window.setChecked(Ctl::RadioButton2, false);
    proverka(r.s); // nothing chosen
    // The score is a running total, so an unchanged 4 means that this second check added nothing.
    QCOMPARE(r.s.state.score, 4);
    QCOMPARE(r.logText(), logLines({"  Вопрос №1   Тип:2", "     Ответил верно",
                                    "  Вопрос №1   Тип:2", "     Ответил неверно"}));
}

void EngineTest::oneOptionScore_data() {
    QTest::addColumn<QString>("marks"); // "+" or "-" per option
    QTest::addColumn<int>("chosen");    // the radio button chosen, 0 for none
    QTest::addColumn<bool>("right");
    QTest::newRow("the right one chosen") << QStringLiteral("-+--") << 2 << true;
    QTest::newRow("a wrong one chosen") << QStringLiteral("-+--") << 1 << false;
    QTest::newRow("nothing chosen") << QStringLiteral("-+--") << 0 << false;
    // With two "+" the last one is the right answer, so choosing 3 scores and choosing 1 does not,
    // although both are marked.
    QTest::newRow("two marked, the last chosen") << QStringLiteral("+-+-") << 3 << true;
    QTest::newRow("two marked, the first chosen") << QStringLiteral("+-+-") << 1 << false;
    // right_radio still holds 4 from the question before, yet choosing 4 scores nothing. The check
    // therefore needs the option's own mark as well and does not rely on right_radio alone.
    QTest::newRow("none marked, the previous right one chosen")
        << QStringLiteral("----") << 4 << false;
}

// The question before the one checked has its "+" on option 4, so right_radio starts at 4.
void EngineTest::oneOptionScore() {
    QFETCH(QString, marks);
    QFETCH(int, chosen);
    QFETCH(bool, right);
    const std::vector<std::string> text = withOptions(
        {"STYLE 2", "#", "QWST:", "q", "END.", "GOTHIC:", "-",     "a", "-",    "b",
         "-",       "c", "+",     "d", "END.", "#",       "QWST:", "q", "END.", "GOTHIC:"},
        marks);
    Rig r(pointers(text));
    Button4Click(r.s);
    Button1Click(r.s);
    // The second question has to be on screen before anything is chosen, since presenting it
    // clears the radio buttons.
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("2"));
    if (chosen > 0)
        r.window.setChecked(layout::kRadioButtons[chosen - 1], true);
    // The press that led here has already checked the first question, so the score is compared by
    // difference and the log by its ending.
    const int before = r.s.state.score;
    proverka(r.s);
    // A single choice is worth 4 or nothing, the same maximum as four check boxes at one point
    // each.
    QCOMPARE(r.s.state.score - before, right ? 4 : 0);
    QVERIFY(r.logText().endsWith(
        logLines({"  Вопрос №2   Тип:2", right ? "     Ответил верно" : "     Ответил неверно"})));
}

void EngineTest::checkMatching() {
    Rig r({"STYLE 3", "#", "QWST:", "q", "END.", "GOTHIC:", "A", "B", "C", "D", "a", "b", "c", "d",
           "END.", "EXIT"});
    Button4Click(r.s);
    // All four right, in another order than the file's. Row 0 of the left orders: A B C D in
    // soo_4 soo_2 soo_3 soo_1.
    for (auto [left, right] :
         {std::pair{Ctl::soo_1, Ctl::var_4}, std::pair{Ctl::soo_2, Ctl::var_2},
          std::pair{Ctl::soo_4, Ctl::var_1}, std::pair{Ctl::soo_3, Ctl::var_3}}) {
        leftItemClick(r.s.state, r.window, left);
        rightItemClick(r.s.state, r.window, right);
    }
    // pair_count counts completed pairs, so it reaches 4 only after the last right item has been
    // clicked.
    QCOMPARE(r.s.state.pair_count, 4);
    proverka(r.s);
    QCOMPARE(r.s.state.score, 4);
    QCOMPARE(r.s.state.pair_count, 0);
    QVERIFY(!r.s.state.linking);
    // The check hides the items and enables them again. An item left disabled could not be picked
    // in a later matching question.
    for (Ctl c : {Ctl::soo_1, Ctl::soo_2, Ctl::soo_3, Ctl::soo_4, Ctl::var_1, Ctl::var_2,
                  Ctl::var_3, Ctl::var_4}) {
        QVERIFY(r.window[c].enabled);
        QVERIFY(!r.window[c].visible);
    }
    for (const ItemPair& p : r.s.state.picked_pairs)
        QVERIFY(p.left.empty() && p.right.empty());
    // Only the picks are emptied. The key stays, which is what lets the checks below run again on
    // the same question.
    QCOMPARE(r.s.state.key_pairs[0].left, Bytes("A")); // kept
    // A left item picked last without its right item scores nothing; a second check finds
    // no pairs at all.
    leftItemClick(r.s.state, r.window, Ctl::soo_4);
    proverka(r.s);
    QCOMPARE(r.s.state.score, 4);
    // A pick made twice scores twice.
    pick(r, 0, "B", "b");
    pick(r, 1, "B", "b");
    proverka(r.s);
    // Both slots hold a pair found in the key, so the score goes from 4 to 6. The log has one
    // verdict line per key item, so the doubled pair shows there just once, as item 2.
    QCOMPARE(r.s.state.score, 6);
    QVERIFY(r.logText().endsWith(
        logLines({"  Вопрос №1   Тип:3", "     1: ответил неверно", "     2: ответил неверно",
                  "     3: ответил неверно", "     4: ответил неверно", "  Вопрос №1   Тип:3",
                  "     1: ответил неверно", "     2: ответил верно", "     3: ответил неверно",
                  "     4: ответил неверно"})));
}

void EngineTest::checkTypedAnswer_data() {
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("right");
    QTest::newRow("same") << QStringLiteral("ТОКИО") << QStringLiteral("ТОКИО") << true;
    // The comparison is exact, so one blank at the end makes the answer wrong.
    QTest::newRow("trailing blank") << QStringLiteral("ТОКИО") << QStringLiteral("ТОКИО ") << false;
    QTest::newRow("small letters never match")
        << QStringLiteral("Токио") << QStringLiteral("ТОКИО") << false;
    // An empty answer line is a valid key that an untouched field matches. Other slots use it to
    // reach full points without typing.
    QTest::newRow("empty and nothing typed") << QStringLiteral("") << QStringLiteral("") << true;
}

void EngineTest::checkTypedAnswer() {
    QFETCH(QString, expected);
    QFETCH(QString, typed);
    QFETCH(bool, right);
    // The bytes are kept in a variable because constData() points into them.
    const QByteArray answer = expected.toUtf8();
    Rig r(withTypedAnswer(answer.constData()));
    Button4Click(r.s);
    // The typed-answer question is the fourth, so the start and three presses bring it on screen.
    for (int i = 0; i < 3; ++i)
        Button1Click(r.s);
    QCOMPARE(r.s.state.style, 4);
    const size_t before = r.linesRead();
    const int scoreBefore = r.s.state.score;
    r.window.recordText(Ctl::ed_text, cp1251::encode(typed));
    proverka(r.s);
    QCOMPARE(r.s.state.score - scoreBefore, right ? 4 : 0);
    QCOMPARE(r.s.state.style, 0);
    // The check itself reads the one line after "END.", which presenting the question had left
    // unread, so the next step finds "EXIT" in state.line.
    QCOMPARE(r.linesRead(), before + 1);
    QCOMPARE(r.s.state.line, Bytes("EXIT"));
    QVERIFY(!r.visible(Ctl::ed_text));
    const QString log = r.logText();
    const QString tail =
        QStringLiteral("     Верный ответ: %1\r\n     Тестируемый ответил: %2\r\n     %3\r\n")
            .arg(expected, typed, right ? QStringLiteral("Верно") : QStringLiteral("Неверно"));
    QVERIFY2(log.endsWith(tail), qPrintable(log));
}

void EngineTest::styleZeroWritesOnlyTheHeader() {
    // "#" after a typed-answer question without a style line: nothing is read, the number
    // still goes up, and every press does the same again.
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "ДА", "END.", "#", "QWST:", "q", "END.",
           "GOTHIC:", "EXIT"});
    Button4Click(r.s);
    Button1Click(r.s);
    QCOMPARE(r.s.state.style, 0);
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("2"));
    const size_t read = r.linesRead();
    Button1Click(r.s);
    // With style 0 no branch applies to the "#" line, so reading stands still while the question
    // number goes from 2 to 3.
    QCOMPARE(r.linesRead(), read);
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("3"));
    Button1Click(r.s);
    // Style 0 has no verdict lines, so each of these presses adds just a header.
    QVERIFY(r.logText().endsWith(
        logLines({"     Неверно", "  Вопрос №2   Тип:0", "  Вопрос №3   Тип:0"})));
}

void EngineTest::gradeTable_data() {
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("grade");
    // A question is worth 4 points, so a row for n questions lists 4n + 1 grades: 5, 9 and 21
    // entries.
    const struct {
        int questions;
        std::vector<int> byScore; // the grade for every score from 0 to the maximum
    } table[] = {
        {1, {2, 2, 2, 4, 5}},
        {2, {2, 2, 2, 2, 2, 3, 4, 4, 5}},
        {5, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5}},
    };
    for (const auto& row : table)
        for (size_t score = 0; score < row.byScore.size(); ++score)
            QTest::addRow("%d questions, %d points", row.questions, int(score))
                << row.questions << int(score) << row.byScore[score];
    // These rows sit on both sides of each limit: of 40 points, 20 is 50 per cent and still a 2,
    // 28 is 70 and still a 3, 36 is 90 and still a 4. The higher grade needs more than the limit,
    // not just reaching it.
    QTest::newRow("10 questions, 20 points") << 10 << 20 << 2;
    QTest::newRow("10 questions, 21 points") << 10 << 21 << 3;
    QTest::newRow("10 questions, 28 points") << 10 << 28 << 3;
    QTest::newRow("10 questions, 29 points") << 10 << 29 << 4;
    QTest::newRow("10 questions, 36 points") << 10 << 36 << 4;
    QTest::newRow("10 questions, 37 points") << 10 << 37 << 5;
}

void EngineTest::gradeTable() {
    QFETCH(int, questions);
    QFETCH(int, score);
    QFETCH(int, grade);
    QCOMPARE(gradeFor(score, questions), grade);
}

void EngineTest::resultsScreen() {
    Rig r({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "STYLE 1", "#",
           "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "EXIT"});
    Button4Click(r.s);
    // Options 2 to 4 are absent from the file and unmarked, so leaving them empty counts as right
    // and the single tick gives the full 4.
    r.window.recordChecked(Ctl::CheckBox1, true); // 4 points
    Button1Click(r.s);
    // Only option 4 right: 1 more, 5 of 8, 62.5 per cent.
    r.window.recordChecked(Ctl::CheckBox2, true);
    r.window.recordChecked(Ctl::CheckBox3, true);
    Button1Click(r.s);
    QCOMPARE(r.caption(Ctl::Label14), QStringLiteral("5"));
    QCOMPARE(r.caption(Ctl::Label17), QStringLiteral("8"));
    // 62.5 per cent is above 50 and not above 70, which gives grade 3.
    QCOMPARE(r.caption(Ctl::Label19), QStringLiteral("3"));
    for (Ctl c : layout::kResults)
        QVERIFY(r.visible(c));
    // The list mixes controls of several question styles with the countdown's own, because the
    // results have to replace whatever was on screen.
    for (Ctl c : {Ctl::Button1, Ctl::Label9, Ctl::Label10, Ctl::CheckBox1, Ctl::RadioButton1,
                  Ctl::ProgressBar1, Ctl::Label22, Ctl::soo_1})
        QVERIFY(!r.visible(c));
    QVERIFY(r.visible(Ctl::Panel1));
    QVERIFY(r.visible(Ctl::Button3));
    QVERIFY(r.visible(Ctl::Button2));
    QCOMPARE(r.caption(Ctl::Label1), QString());
}

void EngineTest::settingsFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("restart");
    // The restart button appears when the exact line "but2=1" is met before "close;" or before the
    // end of the file. Lines after "close;" are not considered.
    QTest::newRow("but2=1 then close;") << QByteArray("but2=1\r\nclose;\r\n") << true;
    QTest::newRow("close; then but2=1") << QByteArray("close;\r\nbut2=1\r\n") << false;
    QTest::newRow("capitals") << QByteArray("BUT2=1\r\nclose;\r\n") << false;
    QTest::newRow("trailing blank") << QByteArray("but2=1 \r\nclose;\r\n") << false;
    QTest::newRow("no close;") << QByteArray("x\r\nbut2=1\r\n") << true;
    QTest::newRow("empty") << QByteArray() << false;
}

void EngineTest::settingsFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, restart);
    // The empty answer matches the untouched field, so one press after the start ends the test
    // with full points.
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "", "END.", "EXIT"});
    r.dir.write("conf.cfg", content.toStdString());
    Button4Click(r.s);
    Button1Click(r.s);
    QCOMPARE(r.visible(Ctl::Button2), restart);
    // The grade must be logged whatever the settings hold, because they decide only about the
    // restart button.
    QVERIFY(r.logText().endsWith(logLines({" Оценка: 5"})));
}

void EngineTest::missingSettingsStopsAfterHidingTheOptions_data() {
    QTest::addColumn<bool>("byCountdown"); // what ends the test once the file is back
    QTest::newRow("then the forward button") << false;
    QTest::newRow("then the countdown") << true;
}

void EngineTest::missingSettingsStopsAfterHidingTheOptions() {
    QFETCH(bool, byCountdown);
    Rig r({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "EXIT"});
    r.dir.remove("conf.cfg");
    Button4Click(r.s);
    // The settings file is opened on the way to the results, after the question has been checked
    // and its options hidden. The failure leaves the test between two screens, with the points and
    // log lines of that check already in place.
    QCOMPARE(failureOf([&] { Button1Click(r.s); }), QStringLiteral("File not found"));
    QVERIFY(!r.visible(Ctl::CheckBox1));
    QVERIFY(!r.visible(Ctl::Label12));
    QVERIFY(r.visible(Ctl::Button1));
    QCOMPARE(r.caption(Ctl::Label1), QStringLiteral("q"));
    r.dir.writeLines("conf.cfg", {"close;"});
    if (!byCountdown) {
        // The next press checks the question again and ends the test.
        Button1Click(r.s);
        QVERIFY(r.visible(Ctl::Label12));
        QCOMPARE(
            r.logText(),
            logLines({"  Вопрос №1   Тип:1", "     1: ответил неверно", "     2: ответил верно",
                      "     3: ответил верно", "     4: ответил верно", "  Вопрос №1   Тип:1",
                      "     1: ответил неверно", "     2: ответил верно", "     3: ответил верно",
                      "     4: ответил верно", " Оценка: 5"}));
        return;
    }
    // The test is still under way: the countdown ends it, then checks the question again.
    for (int i = 0; i < 20; ++i)
        Timer1Timer(r.s);
    QVERIFY(r.visible(Ctl::Label12));
    QCOMPARE(r.logText(),
             logLines({"  Вопрос №1   Тип:1", "     1: ответил неверно", "     2: ответил верно",
                       "     3: ответил верно", "     4: ответил верно", " Оценка: 4",
                       "  Вопрос №1   Тип:1", "     1: ответил неверно", "     2: ответил верно",
                       "     3: ответил верно", "     4: ответил верно"}));
}

void EngineTest::noQuestionsGivesTheFloatingPointBox() {
    Rig r({"EXIT"});
    // A recognisable old value, so that the end of the slot can tell whether the grade was ever
    // written.
    r.window.setCaption(Ctl::Label19, "7");
    Button4Click(r.s);
    QVERIFY(r.visible(Ctl::Panel1));
    QCOMPARE(r.caption(Ctl::Label20), QStringLiteral("0"));
    // The countdown starts at 0 and only goes below it: it never ends this test.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(failureOf([&] { Timer1Timer(r.s); }), QString());
    QCOMPARE(r.caption(Ctl::Label22), QStringLiteral("-3"));
    QVERIFY(!r.visible(Ctl::Label14));
    // The check of the empty screen finds four unticked, unmarked options: 4 points.
    QCOMPARE(failureOf([&] { Button1Click(r.s); }),
             QStringLiteral("Floating point division by zero"));
    // The failure comes between two steps: the points and the maximum are already shown, but the
    // grade keeps its "7", the forward button is still there and the log has no grade line.
    QVERIFY(r.visible(Ctl::Label14));
    QCOMPARE(r.caption(Ctl::Label17), QStringLiteral("0"));
    QCOMPARE(r.caption(Ctl::Label19), QStringLiteral("7"));
    QVERIFY(r.visible(Ctl::Button1));
    QCOMPARE(r.logText(),
             logLines({"  Вопрос №0   Тип:1", "     1: ответил верно", "     2: ответил верно",
                       "     3: ответил верно", "     4: ответил верно"}));
    QCOMPARE(failureOf([] { gradeFor(0, 0); }), QStringLiteral("Invalid floating point operation"));
}

void EngineTest::countdownEndsARunningTest() {
    // The "#" after "EXIT" adds no time: three questions give 3 x 20 = 60, where counting it would
    // have given 80.
    Rig r({"STYLE 1", "#",       "QWST:",   "q",     "END.",  "GOTHIC:", "+",       "a",
           "END.",    "STYLE 1", "#",       "QWST:", "q",     "END.",    "GOTHIC:", "+",
           "a",       "END.",    "STYLE 1", "#",     "QWST:", "q",       "END.",    "GOTHIC:",
           "+",       "a",       "END.",    "EXIT",  "#"});
    Timer1Timer(r.s); // before the first test the count goes below 0 and ends nothing
    // The count runs before any test has started. Starting has to set it afresh, which the 60
    // below confirms.
    QCOMPARE(r.s.state.time_left, -1);
    Button4Click(r.s);
    QCOMPARE(r.caption(Ctl::Label20), QStringLiteral("60"));
    QCOMPARE(r.caption(Ctl::Label22), QStringLiteral("60"));
    QCOMPARE(r.window.progressMax(), 60);
    QCOMPARE(r.window.progressPosition(), 60);
    r.window.recordChecked(Ctl::CheckBox1, true);
    Button1Click(r.s); // 4 points
    // After 59 ticks the count is 1 and the test still runs; it ends on the tick that reaches
    // exactly 0.
    for (int i = 0; i < 59; ++i)
        Timer1Timer(r.s);
    QCOMPARE(r.caption(Ctl::Label22), QStringLiteral("1"));
    QVERIFY(!r.visible(Ctl::Label12));
    Timer1Timer(r.s);
    QVERIFY(r.visible(Ctl::Label12));
    QCOMPARE(r.caption(Ctl::Label19),
             QStringLiteral("2")); // 4 of 12: the question on screen is not in it
    // The second question was left unticked with option 1 right, so the late check adds 3 to the 4
    // points. The grade was already worked out from 4.
    QCOMPARE(r.s.state.score, 7);  // but its points are added afterwards
    // The count keeps falling after the end. These ticks must not end the test a second time,
    // which would add another grade line.
    for (int i = 0; i < 30; ++i)
        Timer1Timer(r.s);
    QCOMPARE(r.caption(Ctl::Label22), QStringLiteral("-30"));
    QCOMPARE(r.window.progressPosition(), -30);
    const QString log = r.logText();
    QVERIFY2(log.endsWith(logLines({" Оценка: 2", "  Вопрос №2   Тип:1", "     1: ответил неверно",
                                    "     2: ответил верно", "     3: ответил верно",
                                    "     4: ответил верно"})),
             qPrintable(log));
    QCOMPARE(log.count(QStringLiteral("Оценка")), 1);
}

void EngineTest::countdownAfterTheForwardButtonEndsNothing() {
    Rig r({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "EXIT"});
    Button4Click(r.s);
    r.window.recordChecked(Ctl::CheckBox1, true);
    Button1Click(r.s);
    QCOMPARE(r.s.state.score, 4);
    // 25 ticks take the count from 20 through 0 to -5. Passing 0 would normally end a test, so
    // this shows that the forward button has already marked it as ended.
    for (int i = 0; i < 25; ++i)
        Timer1Timer(r.s);
    QCOMPARE(r.s.state.time_left, -5);
    QCOMPARE(r.s.state.score, 4);
    QCOMPARE(r.logText().count(QStringLiteral("Оценка")), 1);
}

void EngineTest::restartStartsAgainOnTheSameLog() {
    Rig r({"STYLE 2", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "EXIT"});
    Button4Click(r.s);
    for (int i = 0; i < 20; ++i)
        Timer1Timer(r.s); // ended by the countdown
    QVERIFY(r.visible(Ctl::Button2));
    Button2Click(r.s);
    // The restart has to refill both the count and the bar, as the countdown had just used them
    // up.
    QCOMPARE(r.s.state.time_left, 20);
    QCOMPARE(r.window.progressPosition(), 20);
    QCOMPARE(r.s.state.score, 0);
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("1"));
    QVERIFY(!r.visible(Ctl::Button2));
    QVERIFY(!r.visible(Ctl::Label12));
    QVERIFY(r.visible(Ctl::Button1) && r.visible(Ctl::Label22));
    r.window.setChecked(Ctl::RadioButton1, true);
    Button1Click(r.s);
    // The log is continued, not emptied, so both runs stand in it one after the other. The second
    // starts from 0 points and reaches 4 of 4.
    QCOMPARE(r.logText(), logLines({" Оценка: 2", "  Вопрос №1   Тип:2", "     Ответил неверно",
                                    "  Вопрос №1   Тип:2", "     Ответил верно", " Оценка: 5"}));
}

void EngineTest::missingQuestionFile() {
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "", "END.", "EXIT"});
    r.dir.remove("QWST.TVX");
    QCOMPARE(failureOf([&] { Button4Click(r.s); }), QStringLiteral("File not found"));
    // The start button must still be there, or the user could not try again once the file is back.
    QVERIFY(r.visible(Ctl::Button4));
    QVERIFY(!r.visible(Ctl::Panel1));
    QVERIFY(!r.visible(Ctl::Button3));
    // A restart whose file has gone changes nothing either.
    r.dir.writeLines("QWST.TVX",
                     {"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "", "END.", "EXIT"});
    Button4Click(r.s);
    Button1Click(r.s);
    QVERIFY(r.visible(Ctl::Button2));
    r.dir.remove("QWST.TVX");
    QCOMPARE(failureOf([&] { Button2Click(r.s); }), QStringLiteral("File not found"));
    QVERIFY(r.visible(Ctl::Button2));
    QVERIFY(r.visible(Ctl::Label12));
    // The failed restart leaves no open file behind, so closing the reader fails too.
    QCOMPARE(failureOf([&] { r.s.question_reader.close(); }), QStringLiteral("I/O error 103"));
}

void EngineTest::questionFileThatCannotBeOpenedChangesNothing_data() {
    QTest::addColumn<bool>("folder"); // a folder named QWST.TVX, else no such name at all
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("failure");
    // A missing name and a folder of that name both fail on opening, but with different messages,
    // so the two causes are kept apart.
    QTest::newRow("missing, start") << false << false << QStringLiteral("File not found");
    QTest::newRow("missing, restart") << false << true << QStringLiteral("File not found");
    QTest::newRow("folder, start") << true << false << QStringLiteral("File access denied");
    QTest::newRow("folder, restart") << true << true << QStringLiteral("File access denied");
}

// After one whole test, a start or restart whose question file cannot be opened changes
// nothing in the window or the test state.
void EngineTest::questionFileThatCannotBeOpenedChangesNothing() {
    QFETCH(bool, folder);
    QFETCH(bool, restart);
    QFETCH(QString, failure);
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "ДА", "END.", "EXIT"});
    Button4Click(r.s);
    typeAnswer(r, "ДА");
    Button1Click(r.s);
    QCOMPARE(r.s.state.score, 4);
    r.dir.remove("QWST.TVX");
    if (folder)
        QVERIFY(QDir().mkdir(r.dir.path("QWST.TVX")));
    // Empties the list of gathered changes, so that any() below reports only what the failing call
    // did.
    r.window.takeChanges();
    // A full copy, so that the comparison covers the whole test state and not just chosen fields.
    const TestState before = r.s.state;
    QCOMPARE(failureOf([&] { restart ? Button2Click(r.s) : Button4Click(r.s); }), failure);
    QVERIFY(!r.window.takeChanges().any());
    QVERIFY(r.s.state == before);
}

void EngineTest::misspeltKeywordStalls() {
    Rig r({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "END.", "style 2", "#",
           "QWST:", "r", "END.", "GOTHIC:", "+", "b", "END.", "EXIT"});
    Button4Click(r.s);
    const size_t read = r.linesRead();
    Button1Click(r.s);
    Button1Click(r.s);
    // Keywords are matched with their case, so "style 2" is not one and reading stays on that
    // line. Each press then checks the first question again, which is why its header is logged
    // twice.
    QCOMPARE(r.linesRead(), read);
    QCOMPARE(r.caption(Ctl::Label1), QStringLiteral("q"));
    QCOMPARE(r.logText().count(QStringLiteral("Вопрос №1")), 2);

    Rig empty({"", "STYLE 1", "#", "EXIT"}); // a first line that is no keyword
    Button4Click(empty.s);
    QVERIFY(empty.visible(Ctl::Panel1));
    // No question was reached, so the number label still has its build-time caption, although the
    // start has already shown the panel.
    QCOMPARE(empty.caption(Ctl::Label10), QStringLiteral("Label10"));
    QCOMPARE(empty.linesRead(), size_t(1));
}

void EngineTest::missingEndOrExitStopsAtTheEndOfTheFile() {
    // The text lacks "END.": the rows take what there is and the reader stops at the end.
    Rig text({"STYLE 1", "#", "QWST:", "one", "two"});
    Button4Click(text.s);
    QCOMPARE(text.caption(Ctl::Label2), QStringLiteral("two"));
    // At the end of the file the line read is empty. It never equals "END.", so the loop needs its
    // own end-of-file test to stop.
    QCOMPARE(text.s.state.line, Bytes());

    // The options lack "END.".
    Rig options({"STYLE 2", "#", "QWST:", "q", "END.", "GOTHIC:", "+", "a", "-", "b"});
    Button4Click(options.s);
    QCOMPARE(options.caption(Ctl::RadioButton2), QStringLiteral("b"));
    Button1Click(options.s); // no "EXIT": the test stays where it is
    QVERIFY(options.visible(Ctl::Button1));

    // The right items lack "END.".
    Rig items({"STYLE 3", "#", "QWST:", "q", "END.", "GOTHIC:", "A", "B", "C", "D", "a", "b"});
    Button4Click(items.s);
    QCOMPARE(items.caption(Ctl::var_2), QStringLiteral("b"));

    // No "EXIT": only the countdown ends the test.
    Rig noExit({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "А", "END."});
    Button4Click(noExit.s);
    Button1Click(noExit.s);
    QVERIFY(!noExit.visible(Ctl::Label12));
    // 20 ticks are enough, so the question was counted and given its time although no "EXIT"
    // closes the file.
    for (int i = 0; i < 20; ++i)
        Timer1Timer(noExit.s);
    QVERIFY(noExit.visible(Ctl::Label12));
}

void EngineTest::sessionWorksInItsOwnFolder() {
    Rig r({"STYLE 4", "#", "QWST:", "в папке сессии", "END.", "GOTHIC:", "ДА", "END.", "EXIT"});
    // Another folder with files of the same names is the current directory.
    WorkDir other;
    // The other file has the same names and one question too, but a different text and answer, so
    // reading the wrong folder would show in the caption, the grade and the log.
    other.writeLines("QWST.TVX", {"STYLE 4", "#", "QWST:", "не та папка", "END.", "GOTHIC:", "НЕТ",
                                  "END.", "EXIT"});
    other.write("PROFILE.pro", "");
    const QString before = QDir::currentPath();
    // The guard also runs when a QVERIFY or QCOMPARE returns early. It is declared after `other`,
    // so it is destroyed first and the process has left that folder before `other` goes.
    const auto restore = qScopeGuard([&before] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(other.folderPath()));
    Button4Click(r.s);
    QCOMPARE(r.caption(Ctl::Label1), QStringLiteral("в папке сессии"));
    QCOMPARE(r.s.state.question_count, 1);
    typeAnswer(r, "ДА");
    Button1Click(r.s);
    QVERIFY(r.visible(Ctl::Label12));
    QVERIFY(r.logText().contains(QStringLiteral("Оценка: 5")));
    // The file was written empty and has to stay so: the log must go to the session's own folder
    // too.
    QCOMPARE(other.read("PROFILE.pro"), std::string());
}

void EngineTest::hugeLinesAndAnyBytes() {
    std::string binary;
    // All byte values but 0 and the two line-end bytes, 253 in all. Byte 26 is among them, an old
    // end-of-file sign in text files, and it has to pass as ordinary text.
    for (int b = 1; b < 256; ++b)
        if (b != '\n' && b != '\r')
            binary += static_cast<char>(b);
    const std::string huge(8 * 1024 * 1024, '\xE0');
    // The content is given as one string and not as lines, so the bytes reach the file as they
    // are. The huge line is used once as question text and once as option text, since the two are
    // read by different steps.
    Rig r("STYLE 1\r\n#\r\nQWST:\r\n" + huge + "\r\n" + binary + "\r\nEND.\r\nGOTHIC:\r\n+\r\n" +
              huge + "\r\nEND.\r\nEXIT\r\n",
          {"close;"});
    Button4Click(r.s);
    // Sizes are compared instead of contents, which keeps a failure from printing 8 MiB.
    QCOMPARE(r.window[Ctl::Label1].caption.size(), huge.size());
    QCOMPARE(r.window[Ctl::Label2].caption, binary);
    QCOMPARE(r.window[Ctl::CheckBox1].caption.size(), huge.size());
    Button1Click(r.s);
    QVERIFY(r.visible(Ctl::Label12));
}

void EngineTest::logNotOpenStopsEveryCheckAtItsHeader() {
    // The last argument leaves the log unopened, so the first line written to it fails.
    Rig r({"STYLE 4", "#", "QWST:", "q", "END.", "GOTHIC:", "ДА", "END.", "EXIT"}, false);
    Button4Click(r.s);
    typeAnswer(r, "ДА");
    QCOMPARE(failureOf([&] { Button1Click(r.s); }), QStringLiteral("I/O error 105"));
    // The header is written before anything is judged. No points, no change of style and no
    // further line read show that the check stopped right there.
    QCOMPARE(r.s.state.score, 0);
    QCOMPARE(r.s.state.style, 4);
    QCOMPARE(r.s.state.line, Bytes("END."));
    QVERIFY(r.visible(Ctl::ed_text));
    // The countdown still ends the test: the results show, the grade line fails.
    for (int i = 0; i < 19; ++i)
        Timer1Timer(r.s);
    QCOMPARE(failureOf([&] { Timer1Timer(r.s); }), QStringLiteral("I/O error 105"));
    // The results are put on screen before the grade line is logged, so they stay visible although
    // the logging fails.
    QVERIFY(r.visible(Ctl::Label12));
}

void EngineTest::fullDiskStopsTheCheckWhereTheBufferIsWrittenOut() {
    Rig r({"STYLE 1", "#", "QWST:", "q", "END.", "GOTHIC:", "-", "a", "END.", "STYLE 1", "#",
           "QWST:", "q", "END.", "GOTHIC:", "-", "a", "END.", "EXIT"},
          false);
    // On Linux, device 1, 7 is /dev/full, which refuses each write for lack of space. Creating it
    // can be refused, for example without the needed rights, and then the slot is skipped instead
    // of failed.
    const QString refused = makeDeviceNode(r.dir.path("full"), 1, 7);
    if (!refused.isEmpty())
        QSKIP(qPrintable(refused));
    r.dir.remove("PROFILE.pro");
    // The log's name has to lead to the device before the log is opened, which is why the rig was
    // told not to open it itself.
    QVERIFY(QFile::link(r.dir.path("full"), r.dir.path("PROFILE.pro")));
    r.log.open_log(r.s.path(files::kResultsLog));
    Button4Click(r.s);
    Button1Click(r.s); // 4 header and verdict lines, 114 bytes: still in the buffer
    // The log lines of this check have not reached the device yet, so the check runs to its end
    // and its points count.
    QCOMPARE(r.s.state.score, 4);
    QCOMPARE(r.caption(Ctl::Label10), QStringLiteral("2"));
    // The second header fills the buffer: the write fails there, before any verdict.
    QCOMPARE(failureOf([&] { Button1Click(r.s); }), QStringLiteral("Disk full"));
    // No points were added for the second question, and the forward button stays, because the
    // failure came before the step to the results.
    QCOMPARE(r.s.state.score, 4);
    QVERIFY(r.visible(Ctl::Button1));
    QVERIFY(!r.visible(Ctl::Label12));
}

// The window is only a record, so a main without a GUI application is enough and no display is
// needed. The class is declared in this source file, so the .moc file has to be included after it.
QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
