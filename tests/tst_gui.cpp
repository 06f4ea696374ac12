#include "AppRig.h"
#include "CaptionLabel.h"
#include "Cp1251.h"
#include "StepDriver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <set>

namespace {

void click(QWidget* w) {
    QVERIFY2(w->isVisible() && w->isEnabled(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton);
}

QString logOf(const AppRig& app) {
    return cp1251::decode(app.dir.read("PROFILE.pro"));
}

// Through the intro and the sign-in, to the start screen.
void signIn(AppRig& app, const QString& name) {
    app.tick(Ctl::Timer2, 45);
    QVERIFY(app.form2->isVisible());
    typeText(app.form2->edit(), name);
    click(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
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
        // Pairs are made by clicks on the items; here they are put in place directly.
        s.state.picked_pairs = s.state.key_pairs;
        s.state.pair_count = 4;
        break;
    case 4:
        QCOMPARE(app.form1->focusWidget(), app.control(Ctl::ed_text));
        typeText(app.control(Ctl::ed_text), cp1251::decode(s.state.right_text).toLower());
        break;
    }
}

} // namespace

class GuiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }
    void cleanup() { AppRig::closeBoxes(); }

    void sampleTestFromSignInToExit();
    void introHandOverOnTheFortyFifthTick();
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
    QCOMPARE(static_cast<CaptionLabel*>(app.control(Ctl::Label19))->text(), QString("5"));
    QVERIFY(app.control(Ctl::Button2)->isVisible()); // the sample settings offer a restart
    QVERIFY(AppRig::closeBoxes().isEmpty());
    // Until the exit the file holds only whole 128-byte buffers.
    const std::string before = app.dir.read("PROFILE.pro");
    QCOMPARE(before.size() % 128, size_t(0));
    click(app.control(Ctl::Button3));
    QVERIFY(!app.form1->isVisible());
    const QString log = logOf(app);
    QVERIFY(app.dir.read("PROFILE.pro").starts_with(before));
    QVERIFY(log.startsWith("Имя ученика: Иванов 5А\r\n  Вопрос №1   Тип:"));
    QVERIFY(log.endsWith("\r\n Оценка: 5\r\n"));
    QCOMPARE(log.count("  Вопрос №"), questions);
    QVERIFY(!log.contains("неверно") && !log.contains("Неверно"));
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
    typeText(app.form2->edit(), " ");
    click(app.form2->okButton());
    QCOMPARE(app.form1->pos(), topLeft);
    QCOMPARE(app.form1->width(), 688);
    QCOMPARE(cp1251::decode(app.form1->studentName()), QString(" "));
}

void GuiTest::signInDialogIgnoresEnterAndEscape() {
    AppRig app;
    app.tick(Ctl::Timer2, 45);
    click(app.form2->okButton()); // empty: nothing happens
    QVERIFY(app.form2->isVisible());
    QVERIFY(!app.form1->isVisible());
    app.form2->edit()->setFocus(); // the click on OK took the focus
    typeText(app.form2->edit(), "Petrov");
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

void GuiTest::signInWithoutResultsLog() {
    AppRig app;
    app.dir.remove("PROFILE.pro");
    app.tick(Ctl::Timer2, 45);
    typeText(app.form2->edit(), "Petrov");
    click(app.form2->okButton());
    QCOMPARE(AppRig::closeBoxes(), QStringList{"File not found."});
    QVERIFY(!QFile::exists(app.dir.path("PROFILE.pro")));
    QVERIFY(app.form2->isVisible());
    QVERIFY(app.form1->isVisible());

    // The pupil goes on from the main window: checks fail at their header, and the exit
    // button fails on the log.
    click(app.control(Ctl::Button4));
    click(app.control(Ctl::Button1));
    QCOMPARE(AppRig::closeBoxes(), QStringList{"I/O error 105."});
    click(app.control(Ctl::Button3));
    QCOMPARE(AppRig::closeBoxes(), QStringList{"I/O error 103."});
    QVERIFY(app.form1->isVisible());
    click(app.control(Ctl::Button3));
    QCOMPARE(AppRig::closeBoxes(), QStringList{"I/O error 103."});
    QVERIFY(app.form1->isVisible());

    // Once the file exists, OK signs in.
    app.dir.write("PROFILE.pro", "");
    click(app.form2->okButton());
    QVERIFY(!app.form2->isVisible());
    app.form1->closeLogOnExit();
    QCOMPARE(logOf(app), QString("Имя ученика: Petrov\r\n"));
}

void GuiTest::startUpFailures_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is removed
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("startPictureLoaded");
    QTest::newRow("start.bmp missing")
        << "start.bmp" << QByteArray() << "Cannot open file" << false;
    QTest::newRow("start.bmp not a bitmap")
        << "start.bmp" << QByteArray("GIF89a") << "Bitmap image is not valid." << false;
    QTest::newRow("then.bmp missing") << "then.bmp" << QByteArray() << "Cannot open file" << true;
    QTest::newRow("then.bmp not a bitmap")
        << "then.bmp" << QByteArray("BM") << "Bitmap image is not valid." << true;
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
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is needed to make a clip");
    AppRig app(false);
    QProcess make;
    make.start(ffmpeg, {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=3", "-c:v", "wmv2", "-c:a", "wmav2", "-f",
                        "asf", app.dir.path("Venom.wmv")});
    QVERIFY(make.waitForFinished(60000));
    QCOMPARE(make.exitCode(), 0);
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
    signIn(app, "Sidorov");
    click(app.control(Ctl::Button4));
    click(app.control(Ctl::Button1));
    QCOMPARE(logOf(app), QString());
    app.form1->close(); // as the window system closes it
    const QString log = logOf(app);
    QVERIFY(log.startsWith("Имя ученика: Sidorov\r\n  Вопрос №1"));
    QVERIFY(log.endsWith("ответил неверно\r\n") || log.endsWith("Ответил неверно\r\n") ||
            log.endsWith("Неверно\r\n") || log.endsWith("верно\r\n"));
}

void GuiTest::typedTextStaysOneLine() {
    AppRig app;
    auto* edit = static_cast<QLineEdit*>(app.control(Ctl::ed_text));
    edit->clear();
    edit->insert(QStringLiteral("ответ один\nвторая строка"));
    QCOMPARE(edit->text(), QString("ОТВЕТ ОДИН"));
    edit->clear();
    edit->insert(QStringLiteral("中 ✓ €x"));
    QCOMPARE(app.form1->model()[Ctl::ed_text].caption, Bytes("? ? \x88X"));
    app.tick(Ctl::Timer2, 45);
    app.form2->edit()->insert(QStringLiteral("Петров\r\n5Б"));
    QCOMPARE(app.form2->edit()->text(), QString("Петров"));
}

void GuiTest::ampersandsFollowTheMnemonicRule() {
    AppRig app;
    app.dir.writeLines("QWST.TVX", {"STYLE 1", "#", "QWST:", "Чай && &кофе", "END.", "GOTHIC:", "+",
                                    "&Да", "END.", "EXIT"});
    signIn(app, "A");
    click(app.control(Ctl::Button4));
    auto* row = static_cast<CaptionLabel*>(app.control(Ctl::Label1));
    QCOMPARE(row->text(), QString("Чай && &кофе"));
    // Shown as "Чай & кофе": the single "&" is not drawn, "&&" is one "&".
    QCOMPARE(row->width(), row->fontMetrics().horizontalAdvance("Чай & кофе"));
    QCOMPARE(static_cast<QCheckBox*>(app.control(Ctl::CheckBox1))->text(), QString("&Да"));
}

void GuiTest::hugeQuestionLine() {
    AppRig app;
    const std::string huge(6 * 1024 * 1024, '\xC0');
    app.dir.write("QWST.TVX", "STYLE 1\r\n#\r\nQWST:\r\n" + huge + "\r\nEND.\r\nGOTHIC:\r\n+\r\n" +
                                  huge + "\r\nEND.\r\nEXIT\r\n");
    signIn(app, "A");
    click(app.control(Ctl::Button4));
    auto* row = static_cast<CaptionLabel*>(app.control(Ctl::Label1));
    QCOMPARE(app.form1->model()[Ctl::Label1].caption, huge);
    QCOMPARE(row->text().size(), qsizetype(CaptionLabel::kMaxShownChars));
    QCOMPARE(row->width(), row->textSize(row->text()).width());
    QVERIFY(!row->grab().isNull()); // painting it does not stall
    click(app.control(Ctl::Button1));
    QVERIFY(app.control(Ctl::Label12)->isVisible());
}

QTEST_MAIN(GuiTest)
#include "tst_gui.moc"
