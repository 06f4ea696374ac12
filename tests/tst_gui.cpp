#include "AppRig.h"
#include "CaptionLabel.h"
#include "Cp1251.h"
#include "Examples.h"
#include "PaintPlan.h"
#include "QuestionRender.h"
#include "StepDriver.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <set>

namespace {

QPoint recordedPointer(AppRig& app) {
    const TestState& t = app.form1->session().state;
    return {t.mouse_x, t.mouse_y};
}

// The item label of a column that shows a caption.
QWidget* itemShowing(AppRig& app, const std::array<Ctl, 4>& column, const QString& caption) {
    for (Ctl c : column)
        if (static_cast<CaptionLabel*>(app.control(c))->text() == caption)
            return app.control(c);
    return nullptr;
}

// A pair made as the pupil makes it: a click on the left item, then on the right item.
void makePair(AppRig& app, const QString& left, const QString& right) {
    QWidget* l = itemShowing(app, layout::kLeftItems, left);
    QWidget* r = itemShowing(app, layout::kRightItems, right);
    QVERIFY2(l && r, qPrintable(left + QStringLiteral(" ") + right));
    click(l);
    click(r);
}

// Answers the question on screen as the file says is right, through the widgets.
void answerRight(AppRig& app) {
    Session& s = app.form1->session();
    switch (s.state.style) {
    case 1:
        for (size_t i = 0; i < 4; ++i) {
            auto* box = static_cast<QCheckBox*>(app.control(layout::kCheckBoxes[i]));
            if (box->isChecked() != s.state.marks[i])
                click(box);
        }
        break;
    case 2:
        click(app.control(layout::kRadioButtons[s.state.right_radio - 1]));
        break;
    case 3:
        for (const ItemPair& pair : s.state.key_pairs)
            makePair(app, cp1251::decode(pair.left), cp1251::decode(pair.right));
        QCOMPARE(s.state.pair_count, 4);
        break;
    case 4:
        QCOMPARE(app.form1->focusWidget(), app.control(Ctl::ed_text));
        typeText(app.control(Ctl::ed_text), cp1251::decode(s.state.right_text).toLower());
        break;
    }
}

// A folder of its own holding the sample test as it ships: the test, its settings, the
// pictures and the results log.
void copySample(const WorkDir& dir) {
    for (const char* name : {"QWST.TVX", "conf.cfg", "start.bmp", "then.bmp", "PROFILE.pro"})
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("ASSETS_DIR")).filePath(QLatin1String(name)),
                            dir.path(name)));
}

// What the window shows with no pointer over it and no control holding the focus.
QImage restingPicture(AppRig& app) {
    QTest::mouseMove(app.form1->windowHandle(), QPoint(5, 5));
    if (QWidget* focused = app.form1->focusWidget())
        focused->clearFocus();
    return app.form1->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class GuiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void cleanup() { AppRig::closeBoxes(); }

    void sampleTestFromSignInToExit();
    void introHandOverOnTheFortyFifthTick();
    void startOptions_data();
    void startOptions();
    void introSkippedForATry();
    void signInDialogIgnoresEnterAndEscape();
    void signInWithoutResultsLog();
    void startUpFailures_data();
    void startUpFailures();
    void brokenClipIsReported();
    void clipPlaysOnTheBlackSurface();
    void closingTheWindowWritesTheLogOut();
    void typedTextStaysOneLine();
    void ampersandsFollowTheMnemonicRule();
    void hugeQuestionLine();
    void exampleTestAnsweredByClicks();
    void nextOneRightQuestionShowsNoTick_data();
    void nextOneRightQuestionShowsNoTick();
    void startScreenPicture();
    void matchingBoardPaint();
    void screenFollowsTheBand();
    void pointerTrackingThroughTheWindow();
    void renderedQuestionIsTheWindowAtIt_data();
    void renderedQuestionIsTheWindowAtIt();
    void renderTakesTheFailureInPlaceOfABox_data();
    void renderTakesTheFailureInPlaceOfABox();
};

void GuiTest::sampleTestFromSignInToExit() {
    AppRig app;
    QCOMPARE(app.form1->width(), 688);
    signIn(app, QStringLiteral("Иванов 5А"));
    QVERIFY(app.form1->isVisible());
    click(app.control(Ctl::Button4));
    QVERIFY(!app.control(Ctl::Button4)->isVisible());
    const int questions = app.form1->session().state.question_count;
    QVERIFY(questions >= 8);
    std::set<int> styles;
    for (int n = 1; n <= questions; ++n) {
        QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label10))->text(), QString::number(n));
        QVERIFY(!static_cast<CaptionLabel*>(app.control(Ctl::Label1))->text().isEmpty());
        styles.insert(app.form1->session().state.style);
        answerRight(app);
        click(app.control(Ctl::Button1));
    }
    QCOMPARE(styles, (std::set<int>{1, 2, 3, 4}));
    QVERIFY(app.control(Ctl::Label12)->isVisible());
    QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label14))->text(),
             QString::number(questions * 4));
    QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label19))->text(), QStringLiteral("5"));
    QVERIFY(app.control(Ctl::Button2)->isVisible()); // the sample settings offer a restart
    QVERIFY(AppRig::closeBoxes().isEmpty());
    // Until the exit the file holds only whole 128-byte buffers.
    const std::string before = app.dir.read("PROFILE.pro");
    QCOMPARE(before.size() % 128, size_t(0));
    click(app.control(Ctl::Button3));
    QVERIFY(!app.form1->isVisible());
    QVERIFY(app.dir.read("PROFILE.pro").starts_with(before));
    // Every question right: the styles of the sample in file order, and its two typed answers.
    QStringList expected{QStringLiteral("Имя ученика: Иванов 5А")};
    const int sampleStyles[] = {2, 1, 4, 3, 2, 1, 3, 2, 1, 4};
    QStringList typed = utf8Lines({"БАЙКАЛ", "ТИХИЙ"});
    for (int n = 1; n <= 10; ++n) {
        const int style = sampleStyles[n - 1];
        expected << QStringLiteral("  Вопрос №%1   Тип:%2").arg(n).arg(style);
        if (style == 1 || style == 3)
            for (int k = 1; k <= 4; ++k)
                expected << QStringLiteral("     %1: ответил верно").arg(k);
        if (style == 2)
            expected << QStringLiteral("     Ответил верно");
        if (style == 4) {
            const QString answer = typed.takeFirst();
            expected << QStringLiteral("     Верный ответ: ") + answer
                     << QStringLiteral("     Тестируемый ответил: ") + answer
                     << QStringLiteral("     Верно");
        }
    }
    expected << QStringLiteral(" Оценка: 5");
    QCOMPARE(logOf(app), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void GuiTest::startOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("skipIntro");
    QTest::addColumn<QStringList>("ignored");
    const QString here = QDir::currentPath();
    QTest::newRow("none: the current directory, with the intro")
        << QStringList{} << here << false << QStringList{};
    QTest::newRow("folder and no intro") << utf8Lines({"--folder", "/tmp/try", "--no-intro"})
                                         << QStringLiteral("/tmp/try") << true << QStringList{};
    QTest::newRow("relative folder made absolute")
        << utf8Lines({"--folder", "try"}) << QDir(here).filePath(QStringLiteral("try")) << false
        << QStringList{};
    QTest::newRow("folder after an equals sign")
        << utf8Lines({"--folder=/tmp/try"}) << QStringLiteral("/tmp/try") << false << QStringList{};
    QTest::newRow("the end of options is set aside, what follows still read")
        << utf8Lines({"--", "--no-intro"}) << here << true << utf8Lines({"--"});
    QTest::newRow("folder without its value") << QStringList{QStringLiteral("--folder")} << here
                                              << false << QStringList{QStringLiteral("--folder")};
    QTest::newRow("a file a shortcut passes") << utf8Lines({"/home/pupil/Тест.TVX"}) << here
                                              << false << utf8Lines({"/home/pupil/Тест.TVX"});
    QTest::newRow("unknown ones among known ones")
        << utf8Lines({"--fast", "--folder", "/tmp/try", "-x", "--no-intro", "QWST.TVX"})
        << QStringLiteral("/tmp/try") << true << utf8Lines({"--fast", "-x", "QWST.TVX"});
}

// The options the program knows are taken wherever they stand; any other argument is set aside
// and the program starts all the same.
void GuiTest::startOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QFETCH(bool, skipIntro);
    QFETCH(QStringList, ignored);
    arguments.prepend(QStringLiteral("knowledge_check"));
    const StartOptions options = parseStartOptions(arguments);
    QCOMPARE(options.folder, folder);
    QCOMPARE(options.skipIntro, skipIntro);
    QCOMPARE(options.ignored, ignored);
}

void GuiTest::introSkippedForATry() {
    AppRig app;
    app.form1->skipIntro();
    QVERIFY(app.form2->isVisible());
    QVERIFY(!app.form1->isVisible());
    QCOMPARE(app.form1->width(), 688);
    QVERIFY(app.control(Ctl::Button4)->isEnabled());
    // The intro's later ticks hand over nothing a second time.
    app.form2->hide();
    app.tick(Ctl::Timer2, 60);
    QVERIFY(!app.form2->isVisible());
}

void GuiTest::introHandOverOnTheFortyFifthTick() {
    AppRig app;
    QVERIFY(!app.control(Ctl::OleContainer1)->isVisible());
    QVERIFY(!app.control(Ctl::Button4)->isEnabled());
    const QPoint topLeft = app.form1->pos();
    app.tick(Ctl::Timer2, 44);
    QVERIFY(app.form1->isVisible());
    QVERIFY(!app.form2->isVisible());
    app.tick(Ctl::Timer2);
    QVERIFY(!app.form1->isVisible());
    QVERIFY(app.form2->isVisible());
    QCOMPARE(app.form2->windowModality(), Qt::ApplicationModal);
    QVERIFY(app.control(Ctl::Button4)->isEnabled());
    app.tick(Ctl::Timer2, 10); // later ticks only count
    QCOMPARE(app.form1->introTicks(), 55);
    QVERIFY(app.form2->isVisible());
    typeText(app.form2->edit(), QStringLiteral(" "));
    click(app.form2->okButton());
    QCOMPARE(app.form1->pos(), topLeft);
    QCOMPARE(app.form1->width(), 688);
    QCOMPARE(cp1251::decode(app.form1->studentName()), QStringLiteral(" "));
    app.tick(Ctl::Timer2, 2); // no second hand-over after the sign-in
    QVERIFY(app.form1->isVisible());
    QVERIFY(!app.form2->isVisible());
}

void GuiTest::signInDialogIgnoresEnterAndEscape() {
    AppRig app;
    app.tick(Ctl::Timer2, 45);
    click(app.form2->okButton()); // empty: nothing happens
    QVERIFY(app.form2->isVisible());
    QVERIFY(!app.form1->isVisible());
    app.form2->edit()->setFocus(); // the click on OK took the focus
    typeText(app.form2->edit(), QStringLiteral("Petrov"));
    QTest::keyClick(app.form2->edit(), Qt::Key_Return);
    QVERIFY(app.form2->isVisible());
    QTest::keyClick(app.form2->edit(), Qt::Key_Escape);
    QVERIFY(app.form2->isVisible());
    app.form2->close();
    QVERIFY(app.form2->isVisible());
    QCOMPARE(logOf(app), QString());
    // From the keyboard once OK has the focus.
    app.form2->okButton()->setFocus();
    QTest::keyClick(app.form2->okButton(), Qt::Key_Space);
    QVERIFY(!app.form2->isVisible());
    QVERIFY(app.form1->isVisible());
}

// A failed sign-in leaves the modal dialog up with the name typed, and the main window still
// takes clicks through the window system.
void GuiTest::signInWithoutResultsLog() {
    AppRig app;
    app.dir.remove("PROFILE.pro");
    app.tick(Ctl::Timer2, 45);
    QCOMPARE(app.form2->windowModality(), Qt::ApplicationModal);
    typeText(app.form2->edit(), QStringLiteral("Petrov"));
    click(app.form2->okButton());
    QCOMPARE(AppRig::closeBoxes(), QStringList{QStringLiteral("File not found.")});
    QVERIFY(!QFile::exists(app.dir.path("PROFILE.pro")));
    QVERIFY(app.form2->isVisible());
    QVERIFY(app.form1->isVisible());
    QCOMPARE(app.form2->edit()->text(), QStringLiteral("Petrov"));

    // The pupil goes on from the main window: the test starts, checks fail at their header,
    // and the exit button fails on the log.
    click(app.control(Ctl::Button4));
    QVERIFY(!app.control(Ctl::Button4)->isVisible());
    QVERIFY(app.control(Ctl::Button3)->isVisible());
    click(app.control(Ctl::Button1));
    QCOMPARE(AppRig::closeBoxes(), QStringList{QStringLiteral("I/O error 105.")});
    click(app.control(Ctl::Button3));
    QCOMPARE(AppRig::closeBoxes(), QStringList{QStringLiteral("I/O error 103.")});
    QVERIFY(app.form1->isVisible());
    click(app.control(Ctl::Button3));
    QCOMPARE(AppRig::closeBoxes(), QStringList{QStringLiteral("I/O error 103.")});
    QVERIFY(app.form1->isVisible());

    // Once the file exists, OK signs in.
    app.dir.write("PROFILE.pro", "");
    click(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
    app.form1->closeLogOnExit();
    QCOMPARE(logOf(app), QStringLiteral("Имя ученика: Petrov\r\n"));
}

void GuiTest::startUpFailures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("startPictureLoaded");
    QTest::newRow("start.bmp missing") << QStringLiteral("start.bmp") << QByteArray()
                                       << QStringLiteral("Cannot open file") << false;
    QTest::newRow("start.bmp not a bitmap")
        << QStringLiteral("start.bmp") << QByteArray("GIF89a")
        << QStringLiteral("Bitmap image is not valid.") << false;
    QTest::newRow("then.bmp missing")
        << QStringLiteral("then.bmp") << QByteArray() << QStringLiteral("Cannot open file") << true;
    QTest::newRow("then.bmp not a bitmap") << QStringLiteral("then.bmp") << QByteArray("BM")
                                           << QStringLiteral("Bitmap image is not valid.") << true;
}

void GuiTest::startUpFailures() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, startPictureLoaded);
    AppRig app(false);
    if (content.isEmpty())
        app.dir.remove(file.toUtf8().constData());
    else
        app.dir.write(file.toUtf8().constData(), content.toStdString());
    app.form1->create();
    app.form1->showCentred();
    const QStringList boxes = AppRig::closeBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(message), qPrintable(boxes[0]));
    if (content.isEmpty())
        QVERIFY2(boxes[0].contains(app.dir.path(file.toUtf8().constData())), qPrintable(boxes[0]));
    QCOMPARE(!app.form1->startPicture().isNull(), startPictureLoaded);
    // The rest of the create handler is skipped: build-time width, black surface up.
    QCOMPARE(app.form1->width(), 692);
    QVERIFY(app.control(Ctl::OleContainer1)->isVisible());
    // The hand-over still comes.
    app.tick(Ctl::Timer2, 45);
    QVERIFY(app.form2->isVisible());
    QCOMPARE(app.form1->width(), 688);
}

void GuiTest::brokenClipIsReported() {
    AppRig app(false);
    app.dir.write("Venom.wmv", std::string(4096, 'x'));
    app.form1->create();
    app.form1->showCentred();
    QCOMPARE(app.form1->width(), 640);
    QTRY_VERIFY_WITH_TIMEOUT(app.form1->gate().failures() > 0, 10000);
    QVERIFY(!app.form1->gate().lastFailure().isEmpty());
    QVERIFY(app.control(Ctl::OleContainer1)->isVisible());
    app.tick(Ctl::Timer2, 45);
    QCOMPARE(app.form1->width(), 688);
    QVERIFY(!app.control(Ctl::OleContainer1)->isVisible());
}

void GuiTest::clipPlaysOnTheBlackSurface() {
    if (ffmpegPath().isEmpty())
        QSKIP("ffmpeg is needed to make a clip");
    AppRig app(false);
    QCOMPARE(makeClip(app.dir.path("Venom.wmv"), QStringLiteral("320x240"), 3), QString());
    app.form1->create();
    app.form1->showCentred();
    QCOMPARE(app.form1->width(), 640);
    QVERIFY(app.control(Ctl::OleContainer1)->isVisible());
    QMediaPlayer* player = app.form1->player();
    QVERIFY(player != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(player->position() > 0 || app.form1->gate().failures() > 0, 15000);
    QCOMPARE(app.form1->gate().lastFailure(), QString());
    QVERIFY(player->hasVideo());
}

void GuiTest::closingTheWindowWritesTheLogOut() {
    AppRig app;
    signIn(app, QStringLiteral("Sidorov"));
    click(app.control(Ctl::Button4));
    click(app.control(Ctl::Button1));
    QCOMPARE(logOf(app), QString());
    app.form1->close(); // as the window system closes it
    // The sample's first question, answered with nothing chosen.
    QCOMPARE(logOf(app),
             QStringLiteral("Имя ученика: Sidorov\r\n  Вопрос №1   Тип:2\r\n     Ответил "
                            "неверно\r\n"));
}

void GuiTest::typedTextStaysOneLine() {
    AppRig app;
    auto* edit = static_cast<QLineEdit*>(app.control(Ctl::ed_text));
    edit->clear();
    edit->insert(QStringLiteral("ответ один\nвторая строка"));
    QCOMPARE(edit->text(), QStringLiteral("ОТВЕТ ОДИН"));
    edit->clear();
    edit->insert(QStringLiteral("中 ✓ €x"));
    QCOMPARE(app.form1->model()[Ctl::ed_text].caption, Bytes("? ? \x88X"));
    app.tick(Ctl::Timer2, 45);
    app.form2->edit()->insert(QStringLiteral("Петров\r\n5Б"));
    QCOMPARE(app.form2->edit()->text(), QStringLiteral("Петров"));
}

void GuiTest::ampersandsFollowTheMnemonicRule() {
    AppRig app;
    app.dir.writeLines("QWST.TVX", {"STYLE 1", "#", "QWST:", "Чай && &кофе", "END.", "GOTHIC:", "+",
                                    "&Да", "END.", "EXIT"});
    signIn(app, QStringLiteral("A"));
    click(app.control(Ctl::Button4));
    auto* row = static_cast<CaptionLabel*>(app.control(Ctl::Label1));
    QCOMPARE(row->text(), QStringLiteral("Чай && &кофе"));
    // Shown as "Чай & кофе": the single "&" is not drawn, "&&" is one "&".
    QCOMPARE(row->width(), row->fontMetrics().horizontalAdvance(QStringLiteral("Чай & кофе")));
    QCOMPARE(static_cast<QCheckBox*>(app.control(Ctl::CheckBox1))->text(), QStringLiteral("&Да"));
}

void GuiTest::hugeQuestionLine() {
    AppRig app;
    const std::string huge(6 * 1024 * 1024, '\xC0');
    app.dir.write("QWST.TVX", "STYLE 1\r\n#\r\nQWST:\r\n" + huge + "\r\nEND.\r\nGOTHIC:\r\n+\r\n" +
                                  huge + "\r\nEND.\r\nEXIT\r\n");
    signIn(app, QStringLiteral("A"));
    click(app.control(Ctl::Button4));
    auto* row = static_cast<CaptionLabel*>(app.control(Ctl::Label1));
    QCOMPARE(app.form1->model()[Ctl::Label1].caption, huge);
    QCOMPARE(row->text().size(), qsizetype(CaptionLabel::kMaxShownChars));
    QCOMPARE(row->width(), row->textSize(row->text()).width());
    QVERIFY(!row->grab().isNull()); // painting it does not stall
    click(app.control(Ctl::Button1));
    QVERIFY(app.control(Ctl::Label12)->isVisible());
}

namespace {

const QColor kWindow(150, 111, 223);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// Signed in and on the first question of a one-question matching test.
void onMatchingQuestion(AppRig& app) {
    app.dir.writeLines("QWST.TVX", {"STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "A",
                                    "B", "C", "D", "a", "b", "c", "d", "END.", "EXIT"});
    signIn(app, QStringLiteral("Pupil"));
    click(app.control(Ctl::Button4));
    QCOMPARE(app.form1->session().state.style, 3);
}

QColor pixel(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

void GuiTest::exampleTestAnsweredByClicks() {
    AppRig app;
    app.dir.writeLines("QWST.TVX", withTypedAnswer("МОСКВА"));
    signIn(app, QStringLiteral("Ученик 5А"));
    click(app.control(Ctl::Button4));
    click(app.control(Ctl::CheckBox1));
    click(app.control(Ctl::CheckBox2));
    click(app.control(Ctl::Button1));
    click(app.control(Ctl::RadioButton2));
    click(app.control(Ctl::Button1));
    makePair(app, QStringLiteral("Италия"), QStringLiteral("Рим"));
    makePair(app, QStringLiteral("Франция"), QStringLiteral("Париж"));
    makePair(app, QStringLiteral("Испания"), QStringLiteral("Берлин"));
    click(app.control(Ctl::Button1));
    typeText(app.control(Ctl::ed_text), QStringLiteral("москва"));
    click(app.control(Ctl::Button1));
    QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label19))->text(), QStringLiteral("4"));
    click(app.control(Ctl::Button3));
    QCOMPARE(app.dir.read("PROFILE.pro"), WorkDir::crlf(kExampleLog));
}

void GuiTest::nextOneRightQuestionShowsNoTick_data() {
    QTest::addColumn<int>("ticked"); // the radio button the pupil ticks on the first question
    QTest::newRow("first") << 1;
    QTest::newRow("fourth") << 4;
}

// Qt leaves the ticked button of an exclusive group ticked when told to untick it; the next
// one-right question shows every radio button empty all the same, and a tick there still
// unticks the other buttons.
void GuiTest::nextOneRightQuestionShowsNoTick() {
    QFETCH(int, ticked);
    AppRig app;
    app.dir.writeLines(
        "QWST.TVX",
        {"STYLE 2", "#",     "QWST:",  "Река?", "END.",    "GOTHIC:", "+",       "Волга",
         "-",       "Дон",   "-",      "Днепр", "-",       "Урал",    "END.",    "STYLE 2",
         "#",       "QWST:", "Гора?",  "END.",  "GOTHIC:", "-",       "Эльбрус", "+",
         "Казбек",  "-",     "Белуха", "-",     "Пик",     "END.",    "EXIT"});
    signIn(app, QStringLiteral("Ученик 5А"));
    click(app.control(Ctl::Button4));
    const auto radio = [&app](int n) {
        return static_cast<QRadioButton*>(app.control(layout::kRadioButtons[size_t(n - 1)]));
    };
    click(radio(ticked));
    QVERIFY(radio(ticked)->isChecked());
    click(app.control(Ctl::Button1));
    QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label10))->text(), QStringLiteral("2"));
    QCOMPARE(app.form1->session().state.style, 2);
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(radio(n)->isVisible());
        QVERIFY2(!radio(n)->isChecked(), qPrintable(radio(n)->objectName()));
    }
    const int other = ticked == 1 ? 2 : 1;
    click(radio(ticked));
    click(radio(other));
    QVERIFY(radio(other)->isChecked());
    QVERIFY(!radio(ticked)->isChecked());
}

void GuiTest::startScreenPicture() {
    AppRig app;
    const QImage bitmap(app.dir.path("start.bmp"));
    QVERIFY(!bitmap.isNull());
    // A black pixel of the picture and a coloured one, away from the frame and the button.
    QPoint black(-1, -1), coloured(-1, -1);
    for (int y = 10; y < 300 && (black.x() < 0 || coloured.x() < 0); ++y)
        for (int x = 10; x < 600; ++x)
            (bitmap.pixelColor(x, y) == Qt::black ? black : coloured) = QPoint(x, y);
    QVERIFY(black.x() >= 0 && coloured.x() >= 0);
    const QImage shown = app.form1->grab().toImage();
    QCOMPARE(pixel(shown, black.x(), black.y()), kWindow);
    QCOMPARE(pixel(shown, coloured.x(), coloured.y()), bitmap.pixelColor(coloured));
    // The red frame along the four edges, half the pen inside the window.
    for (QPoint p : {QPoint(0, 200), QPoint(2, 200), QPoint(300, 0), QPoint(300, 2),
                     QPoint(687, 200), QPoint(685, 200), QPoint(300, 445), QPoint(300, 443)})
        QCOMPARE(pixel(shown, p.x(), p.y()), kRed);

    // After the start, and after a restart, no picture.
    signIn(app, QStringLiteral("Pupil"));
    click(app.control(Ctl::Button4));
    QCOMPARE(pixel(app.form1->grab().toImage(), coloured.x(), coloured.y()), kWindow);
}

void GuiTest::matchingBoardPaint() {
    AppRig app;
    onMatchingQuestion(app);
    // A pair in one row: its line runs across the row's middle, red and 6 wide.
    QWidget* left = app.control(Ctl::soo_1);
    QWidget* right = app.control(Ctl::var_1);
    const int row = middleOf(left);
    QCOMPARE(middleOf(right), row);
    click(left);
    click(right);
    QImage shown = app.form1->grab().toImage();
    // Without smoothing, a line 6 wide covers the rows from 2 above its middle to 3 below, one 4
    // wide from 1 above to 2 below.
    const int x = 340;
    QCOMPARE(pixel(shown, x, row - 3), kWindow);
    for (int y = row - 2; y <= row + 3; ++y)
        QCOMPARE(pixel(shown, x, y), kRed);
    QCOMPARE(pixel(shown, x, row + 4), kWindow);
    // The line's round end reaches under the transparent right item.
    QCOMPARE(pixel(shown, right->x(), row), kRed);
    QVERIFY(!left->isEnabled() && !right->isEnabled());

    // A second left item picked, the pointer in the item rows: the rubber band, green edged
    // with red, and the pair line under the band's pen, green and 4 wide.
    QWidget* second = app.control(Ctl::soo_3);
    click(second);
    const int bandRow = middleOf(second);
    pointerTo(app, QPoint(380, bandRow));
    shown = app.form1->grab().toImage();
    QCOMPARE(pixel(shown, x, bandRow - 3), kWindow);
    QCOMPARE(pixel(shown, x, bandRow - 2), kRed);
    for (int y = bandRow - 1; y <= bandRow + 2; ++y)
        QCOMPARE(pixel(shown, x, y), kGreen);
    QCOMPARE(pixel(shown, x, bandRow + 3), kRed);
    QCOMPARE(pixel(shown, x, bandRow + 4), kWindow);
    QCOMPARE(pixel(shown, x, row - 2), kWindow);
    for (int y = row - 1; y <= row + 2; ++y)
        QCOMPARE(pixel(shown, x, y), kGreen);
    QCOMPARE(pixel(shown, x, row + 3), kWindow);

    // The pointer up on the question panel: no band, the pair line red 6 again.
    pointerTo(app, QPoint(100, 150));
    shown = app.form1->grab().toImage();
    QCOMPARE(pixel(shown, x, bandRow), kWindow);
    QCOMPARE(pixel(shown, x, row + 3), kRed);
}

void GuiTest::screenFollowsTheBand() {
    AppRig app;
    onMatchingQuestion(app);
    // What the screen shows once the repaints asked for are done, as the window system
    // composed it.
    auto onScreen = [&app](int x, int y) {
        if (!QTest::qWaitFor([&app] { return !app.form1->timer(Ctl::inval).isActive(); }))
            return QColor(); // the repaint never came
        QCoreApplication::processEvents();
        return app.form1->screen()->grabWindow(app.form1->winId()).toImage().pixelColor(x, y);
    };
    QWidget* left = app.control(Ctl::soo_3);
    click(left);
    const int row = middleOf(left);
    QCOMPARE(onScreen(340, row), kWindow);
    pointerTo(app, QPoint(380, row));
    QCOMPARE(onScreen(340, row), kGreen);
    // The right item's hand pointer, the left items' arrow, right after the click.
    QCOMPARE(app.control(Ctl::var_1)->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!app.control(Ctl::soo_1)->testAttribute(Qt::WA_SetCursor));
    pointerTo(app, QPoint(380, 100));
    QCOMPARE(onScreen(340, row), kWindow);
    pointerTo(app, QPoint(380, row));
    QCOMPARE(onScreen(340, row), kGreen);
    click(app.control(Ctl::var_3));
    QCOMPARE(onScreen(340, row), kRed);
    QCOMPARE(app.control(Ctl::soo_1)->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!app.control(Ctl::var_1)->testAttribute(Qt::WA_SetCursor));
}

void GuiTest::pointerTrackingThroughTheWindow() {
    AppRig app;
    // The start screen during the intro: the disabled start button reports nothing, the
    // window's own surface does.
    pointerTo(app, QPoint(30, 300));
    QCOMPARE(recordedPointer(app), QPoint(30, 300));
    pointerTo(app, centreIn(app.control(Ctl::Button4)));
    QCOMPARE(recordedPointer(app), QPoint(30, 300));

    // A check-box question: the check boxes and the text rows report nothing; the panel, the
    // question number and the forward button report window positions.
    app.dir.writeLines(
        "QWST.TVX", {"STYLE 1", "#",     "QWST:", "Текст", "END.",    "GOTHIC:", "+",    "a",
                     "-",       "b",     "+",     "c",     "-",       "d",       "END.", "STYLE 3",
                     "#",       "QWST:", "q",     "END.",  "GOTHIC:", "A",       "B",    "C",
                     "D",       "a",     "b",     "c",     "d",       "END.",    "EXIT"});
    signIn(app, QStringLiteral("Pupil"));
    click(app.control(Ctl::Button4));
    QWidget* panel = app.control(Ctl::Panel1);
    for (Ctl c :
         {Ctl::Panel1, Ctl::Label9, Ctl::Label10, Ctl::Button1, Ctl::Label21, Ctl::ProgressBar1}) {
        const QPoint p = centreIn(app.control(c));
        pointerTo(app, p);
        QCOMPARE(recordedPointer(app), p);
    }
    const QPoint onPanel = panel->geometry().topLeft() + QPoint(600, 150);
    pointerTo(app, onPanel);
    for (Ctl c : {Ctl::Label1, Ctl::CheckBox2}) {
        pointerTo(app, centreIn(app.control(c)));
        QCOMPARE(recordedPointer(app), onPanel);
    }
    // A press on a check box dragged off it stays with the check box.
    QTest::mousePress(app.form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      centreIn(app.control(Ctl::CheckBox2)));
    QTest::mouseMove(app.form1->windowHandle(), QPoint(350, 30));
    QTest::mouseMove(app.form1->windowHandle(), QPoint(350, 20));
    QTest::mouseRelease(app.form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(350, 20));
    QCOMPARE(recordedPointer(app), onPanel);

    // On the matching question a disabled item passes the move to the window.
    click(app.control(Ctl::Button1));
    QWidget* picked = itemShowing(app, layout::kLeftItems, QStringLiteral("B"));
    click(picked);
    QVERIFY(!picked->isEnabled());
    pointerTo(app, centreIn(picked));
    QCOMPARE(recordedPointer(app), centreIn(picked));
    QWidget* enabled = itemShowing(app, layout::kRightItems, QStringLiteral("d"));
    pointerTo(app, centreIn(enabled) + QPoint(0, 3));
    QCOMPARE(recordedPointer(app), centreIn(enabled) + QPoint(0, 3));

    // A press on the panel dragged into the item rows and beyond the window keeps reporting
    // through the panel: the band follows.
    QWindow* window = app.form1->windowHandle();
    pointerTo(app, onPanel);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onPanel);
    for (QPoint p : {QPoint(350, 250), QPoint(700, 300), QPoint(-40, 330)}) {
        QTest::mouseMove(window, p);
        QCOMPARE(recordedPointer(app), p);
    }
    QCOMPARE(app.form1->paintPlan().lineCount, 6); // the frame and the band
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 330));
    QVERIFY(app.form1->session().state.linking); // the drag clicked nothing
}

void GuiTest::renderedQuestionIsTheWindowAtIt_data() {
    QTest::addColumn<int>("question");
    QTest::newRow("first: no press") << 0;
    QTest::newRow("second") << 1;
    QTest::newRow("last of ten") << 9;
}

void GuiTest::renderedQuestionIsTheWindowAtIt() {
    QFETCH(int, question);
    // The pupil's way to the question through the window.
    AppRig app;
    app.form1->skipIntro();
    signIn(app, QStringLiteral("Ученик"));
    click(app.control(Ctl::Button4));
    for (int i = 0; i < question; ++i)
        click(app.control(Ctl::Button1));
    QCOMPARE(app.form1->session().state.question_no, question + 1);
    const QImage program = restingPicture(app);

    // The same test in a folder of its own, taken there a slice at a time with no time to spare
    // in any slice: the window, the sign-in and the start are a slice each, then one press a
    // slice.
    WorkDir dir;
    copySample(dir);
    QuestionRender render(dir.folderPath(), question);
    int slices = 1;
    while (!render.advance(QDeadlineTimer(0))) {
        ++slices;
        QVERIFY2(slices <= 3 + question, "a slice did not get on");
    }
    QCOMPARE(slices, 3 + question);
    QVERIFY(render.done());
    QCOMPARE(render.picture().error, QString());
    QCOMPARE(render.picture().shownNumber, question + 1);
    QCOMPARE(render.picture().image.size(), program.size());
    QCOMPARE(render.picture().image.convertToFormat(QImage::Format_RGB32), program);
    QVERIFY(AppRig::closeBoxes().isEmpty());
    // The whole way at once draws the same.
    QCOMPARE(renderQuestion(dir.folderPath(), question).image.convertToFormat(QImage::Format_RGB32),
             program);
}

void GuiTest::renderTakesTheFailureInPlaceOfABox_data() {
    QTest::addColumn<QString>("missing");
    QTest::newRow("question file: the start fails") << QStringLiteral("QWST.TVX");
    QTest::newRow("results log: the sign-in fails") << QStringLiteral("PROFILE.pro");
}

void GuiTest::renderTakesTheFailureInPlaceOfABox() {
    QFETCH(QString, missing);
    const QByteArray name = missing.toLatin1();
    // The pupil's way through the window in a folder without the file: the program's error
    // boxes, each closed before the next step.
    AppRig app;
    app.dir.remove(name.constData());
    app.form1->skipIntro();
    typeText(app.form2->edit(), QStringLiteral("Ученик"));
    click(app.form2->okButton());
    int boxes = AppRig::closeBoxes().size();
    click(app.control(Ctl::Button4));
    boxes += AppRig::closeBoxes().size();
    QVERIFY(boxes > 0);
    QString failure = app.form1->gate().lastFailure();
    QVERIFY(!failure.isEmpty());
    const QImage program = restingPicture(app);

    // Taken a slice at a time: no box comes up between the slices, and the picture holds the
    // program's last failure.
    WorkDir dir;
    copySample(dir);
    dir.remove(name.constData());
    QuestionRender render(dir.folderPath(), 3);
    while (!render.advance(QDeadlineTimer(0)))
        QVERIFY2(AppRig::closeBoxes().isEmpty(), "an error box came up between the slices");
    QVERIFY2(AppRig::closeBoxes().isEmpty(), "the render left an error box up");
    const QuestionPicture& picture = render.picture();
    QCOMPARE(picture.error, failure.replace(app.dir.folderPath(), dir.folderPath()));
    // The window as the failure left it: no press after it.
    QCOMPARE(picture.shownNumber, app.form1->session().state.question_no);
    QCOMPARE(picture.image.convertToFormat(QImage::Format_RGB32), program);
}

QTEST_MAIN(GuiTest)
#include "tst_gui.moc"
