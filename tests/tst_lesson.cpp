// A lesson over the network, with the real server (`qwst-serve`, a process of its own on
// loopback) and the pupil's window in this process, driven by clicks as the window system
// delivers them.
#include "CaptionLabel.h"
#include "ChoiceLines.h"
#include "Fakes.h"
#include "LessonRig.h"
#include "PairSelection.h"
#include "RemoteAttempt.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <signal.h>

namespace {

QWidget* itemShowing(LessonClient& client, const std::array<Ctl, 4>& column,
                     const QString& caption) {
    for (Ctl c : column)
        if (static_cast<CaptionLabel*>(client.form1()->control(c))->text() == caption)
            return client.form1()->control(c);
    return nullptr;
}

void makePair(LessonClient& client, const QString& left, const QString& right) {
    QWidget* l = itemShowing(client, layout::kLeftItems, left);
    QWidget* r = itemShowing(client, layout::kRightItems, right);
    QVERIFY2(l && r, qPrintable(left + QLatin1Char(' ') + right));
    int before = client.changesApplied();
    click(l);
    QTRY_VERIFY_WITH_TIMEOUT(client.changesApplied() > before, kWaitMs);
    before = client.changesApplied();
    click(r);
    QTRY_VERIFY_WITH_TIMEOUT(client.changesApplied() > before, kWaitMs);
}

// The example's first two questions: options 1 and 2 ticked, then the right city.
void firstTwoQuestions(LessonClient& client) {
    clickAnswered(client, Ctl::Button4);
    click(client.form1()->control(Ctl::CheckBox1));
    click(client.form1()->control(Ctl::CheckBox2));
    clickAnswered(client, Ctl::Button1);
    click(client.form1()->control(Ctl::RadioButton2));
    clickAnswered(client, Ctl::Button1);
}

// The rest of the example: the pairs, the typed answer, "Выход".
void lastTwoQuestions(LessonClient& client) {
    makePair(client, QStringLiteral("Италия"), QStringLiteral("Рим"));
    makePair(client, QStringLiteral("Франция"), QStringLiteral("Париж"));
    makePair(client, QStringLiteral("Испания"), QStringLiteral("Берлин"));
    clickAnswered(client, Ctl::Button1);
    typeText(client.form1()->control(Ctl::ed_text), QStringLiteral("москва"));
    clickAnswered(client, Ctl::Button1);
    QCOMPARE(static_cast<CaptionLabel*>(client.form1()->control(Ctl::Label19))->text(),
             QStringLiteral("4"));
    QSignalSpy closed(client.form1(), &QObject::destroyed);
    click(client.form1()->control(Ctl::Button3));
    QTRY_VERIFY_WITH_TIMEOUT(!client.form1()->isVisible(), kWaitMs);
}

// The window's picture with the countdown's controls blacked out: the teacher's computer's
// countdown runs by its clock, the local rig's not at all.
QImage screenOf(MainWindow& form1) {
    QImage image = form1.grab().toImage();
    QPainter painter(&image);
    for (Ctl c : layout::kTimeDisplay)
        painter.fillRect(form1.control(c)->geometry(), Qt::black);
    return image;
}

// The example test with every "+" and "-" mark turned round and another right typed answer.
std::vector<const char*> marksTurned() {
    std::vector<const char*> lines = withTypedAnswer("ПАРИЖ");
    for (const char*& line : lines) {
        if (std::string_view(line) == "+")
            line = "-";
        else if (std::string_view(line) == "-")
            line = "+";
    }
    return lines;
}

// Everything the teacher's computer sends a pupil's window while the example is taken, up to
// the last forward click (whose answer is the results screen).
QList<QByteArray> sentWhileTaking(const std::vector<const char*>& test) {
    WorkDir cls;
    cls.writeLines("QWST.TVX", test);
    ScriptedRandom random;
    random.values = {3, 1, 2, 0, 1, 3, 2, 0};
    RemoteAttempt attempt(cls.folderPath(), QStringLiteral("pc1"), &random);
    QList<QByteArray> sent;
    if (const QString failure = attempt.open(); !failure.isEmpty()) {
        sent << failure.toUtf8();
        return sent;
    }
    attempt.begin();
    const auto take = [&](const QString& error) {
        sent << error.toUtf8();
        for (const QByteArray& payload : attempt.changes(false))
            sent << payload;
    };
    for (const QByteArray& payload : attempt.changes(true))
        sent << payload;
    take(attempt.introDone());
    take(attempt.signIn(cp1251::fromUtf8("Ученик 5А")));
    take(attempt.click(Ctl::Button4));
    attempt.checked(Ctl::CheckBox1, true);
    attempt.checked(Ctl::CheckBox2, true);
    take(attempt.click(Ctl::Button1));
    attempt.checked(Ctl::RadioButton2, true);
    take(attempt.click(Ctl::Button1));
    // Each left item paired with the right item two places down.
    for (int i = 0; i < 4; ++i) {
        take(attempt.click(layout::kLeftItems[static_cast<size_t>(i)]));
        take(attempt.click(layout::kRightItems[static_cast<size_t>((i + 2) % 4)]));
    }
    take(attempt.click(Ctl::Button1));
    attempt.typed(cp1251::fromUtf8("МОСКВА"));
    return sent;
}

} // namespace

class LessonTest : public QObject {
    Q_OBJECT
private slots:
    void exampleTakenThroughTheWindow();
    void sameScreensAsALocalRun();
    void nothingSentDependsOnTheKey();
    void pupilBackAfterABreak();
    void wrongCodeWritesNothing();
    void secondConnectionRefused();
    void serverEndedAndStartedAgain();
    void changedCertificateRefused();
    void clipComesFromTheServer();
    void typedAnswerBoxEmptiedForTheNext();
};

void LessonTest::exampleTakenThroughTheWindow() {
    ClassFolder cls;
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto client = pupil(cls, server.port());
    signInThrough(*client, QStringLiteral("Ученик 5А"));
    firstTwoQuestions(*client);
    lastTwoQuestions(*client);
    QCOMPARE(cls.log("pc1"), WorkDir::crlf(kExampleLog));
    // Beside the log, what was chosen in each checked question, tied to the log's attempt.
    QFile side(cls.dir.path(QStringLiteral("pc1/choices.txt")));
    QVERIFY(side.open(QIODevice::ReadOnly));
    const std::vector<choices::Attempt> chosen = choices::read(side.readAll().toStdString());
    QCOMPARE(chosen.size(), size_t{1});
    QCOMPARE(chosen[0].logOffset, 0LL);
    QCOMPARE(chosen[0].name, cp1251::fromUtf8("Ученик 5А"));
    QCOMPARE(chosen[0].questions.size(), size_t{4});
    QCOMPARE(chosen[0].questions[0].items, (std::vector<Bytes>{"2", cp1251::fromUtf8("3")}));
    QCOMPARE(chosen[0].questions[1].items, std::vector<Bytes>{cp1251::fromUtf8("Москва")});
    QCOMPARE(chosen[0].questions[3].items, std::vector<Bytes>{cp1251::fromUtf8("МОСКВА")});
    // The pupil's side wrote its record of the certificate, nothing else.
    QCOMPARE(filesUnder(cls.pupilHome.path()), QStringList{QStringLiteral("servers")});
}

void LessonTest::sameScreensAsALocalRun() {
    // The same steps in the connected window and in a local one, each alone on the screen; the
    // matching board's items come in an order of each side's own draw, so its pairs are made by
    // caption and its lines checked against each window's own items.
    using Step = std::function<void(Ctl, bool)>;
    const auto take = [](MainWindow& form1, const Step& press,
                         const std::function<void(const QString&, const QString&)>& pair,
                         QList<QImage>& screens, QList<Segment>& lines) {
        screens << screenOf(form1); // the start screen
        press(Ctl::Button4, true);
        screens << screenOf(form1); // several right
        press(Ctl::CheckBox1, false);
        press(Ctl::CheckBox2, false);
        screens << screenOf(form1);
        press(Ctl::Button1, true);
        press(Ctl::RadioButton2, false);
        screens << screenOf(form1); // one right
        press(Ctl::Button1, true);
        const std::pair<QString, QString> pairs[] = {
            {QStringLiteral("Италия"), QStringLiteral("Рим")},
            {QStringLiteral("Франция"), QStringLiteral("Париж")}};
        for (const auto& [left, right] : pairs) {
            pair(left, right);
            // The line this window's own items give: from two pixels right of the left item
            // to two pixels left of the right one, each at its middle.
            const auto item = [&form1](const std::array<Ctl, 4>& column, const QString& caption) {
                for (Ctl c : column)
                    if (static_cast<CaptionLabel*>(form1.control(c))->text() == caption)
                        return form1.model()[c];
                return ControlState{};
            };
            const ControlState l = item(layout::kLeftItems, left);
            const ControlState r = item(layout::kRightItems, right);
            lines << Segment{l.left + l.width + 2, l.top + halfHeight(l.height), r.left - 2,
                             r.top + halfHeight(r.height)};
        }
        const TestState& board = form1.session().state;
        for (size_t i = 0; i < 2; ++i)
            lines << board.pair_lines[i];
        press(Ctl::Button1, true);
        screens << screenOf(form1); // a typed answer
        typeText(form1.control(Ctl::ed_text), QStringLiteral("москва"));
        screens << screenOf(form1);
        press(Ctl::Button1, true);
        screens << screenOf(form1); // the results
    };

    QList<QImage> remoteScreens;
    QList<Segment> remoteLines;
    {
        ClassFolder cls;
        Server server(cls.dir.folderPath(), cls.keys.path());
        auto client = pupil(cls, server.port());
        MainWindow* form1 = windowOf(*client);
        QVERIFY(form1 != nullptr);
        remoteScreens << form1->grab().toImage(); // the intro
        signInThrough(*client, QStringLiteral("Ученик 5А"));
        take(
            *form1,
            [&](Ctl c, bool answered) {
                if (answered)
                    clickAnswered(*client, c);
                else
                    click(form1->control(c));
            },
            [&](const QString& l, const QString& r) { makePair(*client, l, r); }, remoteScreens,
            remoteLines);
    }
    QList<QImage> localScreens;
    QList<Segment> localLines;
    {
        AppRig local;
        local.dir.writeLines("QWST.TVX", withTypedAnswer("МОСКВА"));
        localScreens << local.form1->grab().toImage();
        signIn(local, QStringLiteral("Ученик 5А"));
        const auto showing = [&](const std::array<Ctl, 4>& column, const QString& caption) {
            for (Ctl c : column)
                if (static_cast<CaptionLabel*>(local.control(c))->text() == caption)
                    return local.control(c);
            return static_cast<QWidget*>(nullptr);
        };
        take(
            *local.form1, [&](Ctl c, bool) { click(local.control(c)); },
            [&](const QString& l, const QString& r) {
                click(showing(layout::kLeftItems, l));
                click(showing(layout::kRightItems, r));
            },
            localScreens, localLines);
    }
    QCOMPARE(remoteScreens.size(), 8);
    for (qsizetype i = 0; i < remoteScreens.size(); ++i)
        QVERIFY2(remoteScreens[i] == localScreens[i], qPrintable(QString::number(i)));
    // Each line from the left item's right edge to the right item's left edge, as measured on
    // the pupil's side (each side's items stand in an order of its own draw).
    for (qsizetype i = 0; i < 2; ++i) {
        QCOMPARE(remoteLines[i + 2], remoteLines[i]);
        QCOMPARE(localLines[i + 2], localLines[i]);
    }
}

void LessonTest::nothingSentDependsOnTheKey() {
    const QList<QByteArray> right = sentWhileTaking(withTypedAnswer("МОСКВА"));
    const QList<QByteArray> turned = sentWhileTaking(marksTurned());
    QVERIFY(right.size() > 20);
    QCOMPARE(turned, right);
    // What the check is worth: the test with the marks turned round is another test.
    QVERIFY(WorkDir::crlf(marksTurned()) != WorkDir::crlf(withTypedAnswer("МОСКВА")));
}

void LessonTest::pupilBackAfterABreak() {
    ClassFolder cls;
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto client = pupil(cls, server.port());
    signInThrough(*client, QStringLiteral("Ученик 5А"));
    firstTwoQuestions(*client);
    const QString question =
        static_cast<CaptionLabel*>(client->form1()->control(Ctl::Label1))->text();
    const auto timeLeft = [](MainWindow& form1) {
        return static_cast<CaptionLabel*>(form1.control(Ctl::Label22))->text().toInt();
    };
    const int leftBefore = timeLeft(*client->form1());
    QElapsedTimer away;
    away.start();
    // The pupil's program ends without a word, as a killed one does.
    client.reset();
    QTest::qWait(2500);
    auto again = pupil(cls, server.port());
    MainWindow* form1 = windowOf(*again);
    QVERIFY(form1 != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(again->changesApplied() > 0, kWaitMs);
    // Straight back to the same question: no intro, no sign-in.
    QVERIFY(form1->isVisible());
    QVERIFY(!again->windows()->form2->isVisible());
    QCOMPARE(static_cast<CaptionLabel*>(form1->control(Ctl::Label1))->text(), question);
    // The countdown went on at the teacher's computer meanwhile, by the time away.
    const int awaySeconds = static_cast<int>(away.elapsed() / 1000);
    QVERIFY2(timeLeft(*form1) <= leftBefore - 2 && timeLeft(*form1) >= leftBefore - awaySeconds - 2,
             qPrintable(QStringLiteral("%1 then %2 after %3 s")
                            .arg(leftBefore)
                            .arg(timeLeft(*form1))
                            .arg(awaySeconds)));
    QCOMPARE(form1->session().state.question_no, 0); // the pupil's side holds no test state
    lastTwoQuestions(*again);
    QCOMPARE(cls.log("pc1"), WorkDir::crlf(kExampleLog));
}

void LessonTest::wrongCodeWritesNothing() {
    ClassFolder cls;
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto client = pupil(cls, server.port(), QStringLiteral("pc1"), QStringLiteral("111111"));
    QSignalSpy refused(client.get(), &LessonClient::codeRefused);
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, kWaitMs);
    QVERIFY(refused.at(0).at(0).toString().contains(QStringLiteral("Неверный код урока")));
    QVERIFY(client->windows() == nullptr);
    QVERIFY(!QFileInfo::exists(cls.dir.path("pc1")));
    // Nor on the pupil's side: not even the record of the certificate.
    QCOMPARE(filesUnder(cls.pupilHome.path()), QStringList());
    // Another try with the right code goes in.
    client->setCode(kCode);
    client->connectToServer();
    QTRY_VERIFY_WITH_TIMEOUT(client->windows() != nullptr, kWaitMs);
}

void LessonTest::secondConnectionRefused() {
    ClassFolder cls;
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto first = pupil(cls, server.port());
    signInThrough(*first, QStringLiteral("Ученик 5А"));
    auto second = pupil(cls, server.port());
    QSignalSpy refused(second.get(), &LessonClient::refused);
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, kWaitMs);
    QVERIFY2(refused.at(0).at(0).toString().contains(QStringLiteral("«pc1»")),
             qPrintable(refused.at(0).at(0).toString()));
    QVERIFY(second->windows() == nullptr);
    // The first goes on undisturbed.
    clickAnswered(*first, Ctl::Button4);
}

void LessonTest::serverEndedAndStartedAgain() {
    ClassFolder cls;
    auto server = std::make_unique<Server>(cls.dir.folderPath(), cls.keys.path());
    const quint16 port = server->port();
    auto client = pupil(cls, port);
    signInThrough(*client, QStringLiteral("Ученик 5А"));
    firstTwoQuestions(*client);
    QCOMPARE(server->terminate(), 0);
    // Every checked question is in the log.
    const std::vector<const char*> firstTwo(kExampleLog.begin(), kExampleLog.begin() + 8);
    QCOMPARE(cls.log("pc1").substr(0, WorkDir::crlf(firstTwo).size()), WorkDir::crlf(firstTwo));
    QTRY_VERIFY_WITH_TIMEOUT(client->lostNotice() != nullptr && client->lostNotice()->isVisible(),
                             kWaitMs);
    // Started again on the same port, it takes new attempts; this window's attempt is gone, so
    // the pupil's program starts over.
    QSignalSpy startOver(client.get(), &LessonClient::startOver);
    server = std::make_unique<Server>(cls.dir.folderPath(), cls.keys.path(), port);
    QTRY_COMPARE_WITH_TIMEOUT(startOver.count(), 1, kWaitMs);
    auto other = pupil(cls, port, QStringLiteral("pc2"));
    signInThrough(*other, QStringLiteral("Ученик 5Б"));
}

void LessonTest::changedCertificateRefused() {
    ClassFolder cls;
    {
        Server first(cls.dir.folderPath(), cls.keys.path());
        auto client = pupil(cls, first.port());
        QTRY_VERIFY_WITH_TIMEOUT(client->windows() != nullptr, kWaitMs);
    }
    // Another server under the same name: a certificate of its own.
    QTemporaryDir otherKeys;
    Server second(cls.dir.folderPath(), otherKeys.path());
    auto client = pupil(cls, second.port(), QStringLiteral("pc2"));
    QSignalSpy refused(client.get(), &LessonClient::refused);
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, kWaitMs);
    const QString text = refused.at(0).at(0).toString();
    QVERIFY2(text.contains(QStringLiteral("не тот сертификат")), qPrintable(text));
    QVERIFY(client->windows() == nullptr);
    // The code never went to it: nothing was opened for the computer.
    QVERIFY(!QFileInfo::exists(cls.dir.path("pc2")));
}

void LessonTest::clipComesFromTheServer() {
    if (ffmpegPath().isEmpty())
        QSKIP("no ffmpeg to make a clip with");
    ClassFolder cls;
    QCOMPARE(makeClip(cls.dir.path("Venom.wmv"), QStringLiteral("160x120"), 2), QString());
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto client = pupil(cls, server.port());
    MainWindow* form1 = windowOf(*client);
    QVERIFY(form1 != nullptr);
    // The intro plays the clip from memory: the window as wide as the intro, the player going.
    QVERIFY(form1->player() != nullptr);
    QCOMPARE(form1->width(), layout::kIntroWidth);
    QTRY_COMPARE_WITH_TIMEOUT(form1->player()->playbackState(), QMediaPlayer::PlayingState,
                              kWaitMs);
    QCOMPARE(form1->player()->error(), QMediaPlayer::NoError);
    QCOMPARE(form1->gate().failures(), 0);
    QCOMPARE(filesUnder(cls.pupilHome.path()), QStringList{QStringLiteral("servers")});
}

void LessonTest::typedAnswerBoxEmptiedForTheNext() {
    const std::vector<const char*> typedTwice{
        "STYLE 4", "#", "QWST:", "Столица Японии?",  "END.", "GOTHIC:", "ТОКИО", "END.",
        "STYLE 4", "#", "QWST:", "Столица Франции?", "END.", "GOTHIC:", "ПАРИЖ", "END.",
        "EXIT"};
    ClassFolder cls(typedTwice);
    Server server(cls.dir.folderPath(), cls.keys.path());
    auto client = pupil(cls, server.port());
    signInThrough(*client, QStringLiteral("Ученик 5А"));
    clickAnswered(*client, Ctl::Button4);
    auto* box = static_cast<QLineEdit*>(client->form1()->control(Ctl::ed_text));
    typeText(box, QStringLiteral("токио"));
    clickAnswered(*client, Ctl::Button1);
    // The second typed question starts with an empty box, as the program's own does.
    QCOMPARE(box->text(), QString());
}

QTEST_MAIN(LessonTest)
#include "tst_lesson.moc"
