#include "ClassModel.h"
#include "ClassTest.h"
#include "ClassWindow.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "LessonClient.h"
#include "LessonServer.h"
#include "LockFile.h"
#include "LogFixtures.h"
#include "LogLines.h"
#include "MainWindow.h"
#include "QtTexts.h"
#include "SignInDialog.h"
#include "WindowPair.h"
#include "WorkDir.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using logfixtures::bytes;
using logfixtures::gradeLine;
using logfixtures::nameLine;
using logfixtures::single;

QByteArray fourQuestions() {
    return QByteArray::fromStdString(WorkDir::crlf(kFourQuestions));
}

void write(const QString& path, const QByteArray& content) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

// A lab folder in a temporary folder: computer folders with their logs and their tests.
struct Lab {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString folder(const QString& computer) const { return dir.filePath(computer); }
    void computer(const QString& name, const QByteArray& log = {}) const {
        QDir().mkpath(folder(name));
        write(folder(name) + QStringLiteral("/PROFILE.pro"), log);
        write(folder(name) + QStringLiteral("/QWST.TVX"), fourQuestions());
    }
    // The lock of a program that runs on the computer: this test's own process on this host.
    void running(const QString& name) const {
        write(folder(name) + QLatin1Char('/') + QLatin1String(lockfile::kName),
              lockfile::format(lockfile::here(::getpid(), 1)));
    }
};

// A class of thirty computers in the states of a lesson: answering, finished and not yet
// signed in.
void thirtyComputers(const Lab& lab) {
    for (int i = 1; i <= 30; ++i) {
        const QString name = QStringLiteral("pc%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString pupil = QStringLiteral("Ученик %1 7А").arg(i);
        switch (i % 3) {
        case 0:
            lab.computer(name, nameLine(pupil) + single(1, true));
            lab.running(name);
            break;
        case 1:
            lab.computer(name, nameLine(pupil) + single(1, true) + single(2, false) + gradeLine(4));
            break;
        default:
            lab.computer(name);
            break;
        }
    }
}

LabWatch::Options noNotifications() {
    return {50, false};
}

QToolButton* toolButton(QWidget& window, const QString& text) {
    for (QToolButton* b : window.findChildren<QToolButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A click as the window system delivers it: at a widget's centre, through its window.
void click(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(top, widget->rect().center()));
}

// What the screen shows of a window, as composed after its last frame, against a fresh paint
// of it: a stale pixel would differ.
void compareScreen(QWidget* window) {
    bool same = false;
    for (int attempt = 0; attempt < 30 && !same; ++attempt) {
        if (attempt > 0)
            QTest::qWait(100);
        const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = window->screen()
                                 ->grabWindow(window->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        same = fresh == shown;
    }
    QVERIFY2(same, qPrintable(window->windowTitle()));
}

// The teacher presses "Тест для класса…" and picks `file` in the file dialog.
void chooseTest(ClassWindow& window, const QString& file) {
    QToolButton* button = toolButton(window, QStringLiteral("Тест для класса…"));
    QVERIFY(button != nullptr);
    click(button);
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->setDirectory(QFileInfo(file).path());
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view != nullptr);
    // The teacher clicks the file in the list.
    QModelIndex row;
    QTRY_VERIFY((row = view->model()->index(0, 0, view->rootIndex())).isValid() &&
                row.data().toString() == QFileInfo(file).fileName());
    QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                      view->viewport()->mapTo(dialog, view->visualRect(row).center()));
    QTRY_COMPARE(dialog->selectedFiles(), QStringList{file});
    QPushButton* open = nullptr;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (dialog->findChild<QDialogButtonBox*>()->buttonRole(b) == QDialogButtonBox::AcceptRole)
            open = b;
    QVERIFY(open != nullptr);
    QTRY_VERIFY(open->isEnabled());
    click(open);
    QTRY_VERIFY(window.findChild<QFileDialog*>() == nullptr);
}

// How long a step of a lesson over the loopback may take at most.
constexpr int kNetWaitMs = 15000;

// The example test with the sample's pictures and settings in the lab folder: what a lesson
// over the network serves each computer.
void exampleClass(const Lab& lab, const QString& assets) {
    write(lab.dir.filePath(QStringLiteral("QWST.TVX")), fourQuestions());
    for (const char* name : {"start.bmp", "then.bmp", "conf.cfg"})
        QVERIFY(QFile::copy(assets + QLatin1Char('/') + QLatin1String(name),
                            lab.dir.filePath(QLatin1String(name))));
}

// Types text key by key into the focused edit box, Cyrillic letters included.
void typeText(QWidget* edit, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(ch.toUpper().unicode()), QString(ch),
                            Qt::NoModifier);
}

// A pupil's program in this process, connecting to the lesson on the loopback as `computer`.
std::unique_ptr<LessonClient> pupil(quint16 port, const QString& code, const QString& servers,
                                    const QString& computer) {
    LessonClient::Options options;
    options.computer = computer;
    options.code = code;
    options.knownServersPath = servers;
    options.retryMs = 300;
    auto client = std::make_unique<LessonClient>(
        LessonClient::Target{QStringLiteral("127.0.0.1"), port, QStringLiteral("127.0.0.1")},
        options);
    client->connectToServer();
    return client;
}

// The pupil's intro, ticked by the test, and the sign-in through the pupil's dialog.
void signIn(LessonClient& client, const QString& name) {
    QTRY_VERIFY_WITH_TIMEOUT(client.form1() != nullptr, kNetWaitMs);
    MainWindow* form1 = client.form1();
    form1->timer(Ctl::Timer2).stop();
    for (int tick = 0; tick < 45; ++tick)
        form1->gate().run([form1] { form1->Timer2Timer(); });
    SignInDialog* form2 = client.windows()->form2.get();
    QTRY_VERIFY_WITH_TIMEOUT(form2->isVisible(), kNetWaitMs);
    typeText(form2->edit(), name);
    click(form2->okButton());
    QTRY_VERIFY_WITH_TIMEOUT(!form2->isVisible(), kNetWaitMs);
}

QString stateOf(ClassWindow& window, const QString& computer) {
    const int row = window.model().rowOf(computer);
    return row < 0 ? QString()
                   : window.table()->model()->index(row, ClassModel::State).data().toString();
}

// Whether nothing listens on the loopback's `port` any more: a connection is refused.
bool refusedAt(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    const bool ended = QTest::qWaitFor(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }, kNetWaitMs);
    return ended && socket.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

class ClassWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fitCounts_data();
    void fitCounts();
    void testRemarksStay_data();
    void testRemarksStay();
    void testFileModes_data();
    void testFileModes();
    void thirtyRowsFit();
    void longStatusGoesToTooltip();
    void longCellGoesToTooltip_data();
    void longCellGoesToTooltip();
    void detailsHeaders_data();
    void detailsHeaders();
    void fileDialogInRussian();
    void networkLesson_data();
    void networkLesson();
    void networkLessonPortTaken();

private:
    QString sample() const { return qEnvironmentVariable("ASSETS_DIR"); }
};

void ClassWindowTest::initTestCase() {
    QVERIFY(!sample().isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(screen.size(), QSize(1024, 768));
}

// What a bank came to, and how many questions fitting would bring in besides.
void ClassWindowTest::fitCounts_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("taken");
    QTest::addColumn<int>("fittable");
    const QByteArray threeFourFive = "::q1:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n\n"
                                     "::q2:: Столица Италии? {=Рим ~Париж ~Мадрид}\n\n"
                                     "::q3:: Столица Испании? {=Мадрид ~Рим ~Париж ~Берлин "
                                     "~Лиссабон}\n\n"
                                     "::q4:: Опишите Москву {}\n";
    QTest::newRow("three and five options, without fitting")
        << QStringLiteral("bank.gift") << threeFourFive << false << true << 4 << 1 << 2;
    QTest::newRow("three and five options, fitted")
        << QStringLiteral("bank.gift") << threeFourFive << true << true << 4 << 3 << 0;
    QTest::newRow("only three options: refused, fitting would take it")
        << QStringLiteral("three.gift")
        << QByteArray("::q:: Столица Италии? {=Рим ~Париж ~Мадрид}\n") << false << false << 1 << 0
        << 1;
    QTest::newRow("Aiken with five options")
        << QStringLiteral("bank.txt")
        << QByteArray("Столица Италии?\nA) Париж\nB) Рим\nC) Мадрид\nD) Берлин\nE) Осло\n"
                      "ANSWER: B\n")
        << false << false << 1 << 0 << 1;
    QTest::newRow("question file")
        << QStringLiteral("QWST.TVX") << fourQuestions() << false << true << 4 << 4 << 0;
}

void ClassWindowTest::fitCounts() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, fit);
    QFETCH(bool, placed);
    QFETCH(int, found);
    QFETCH(int, taken);
    QFETCH(int, fittable);
    QTemporaryDir lab;
    QTemporaryDir source;
    const QString file = source.filePath(fileName);
    write(file, content);
    ImportOptions import;
    import.fit = fit;
    const ClassTestResult r = putClassTest(file, lab.path(), sample(), import);
    QCOMPARE(r.placed, placed);
    QCOMPARE(r.found, found);
    QCOMPARE(r.taken, taken);
    QCOMPARE(r.leftOut(), found - taken);
    QCOMPARE(r.fittable, fittable);
    if (!placed)
        return;
    QFile test(lab.filePath(QStringLiteral("QWST.TVX")));
    QVERIFY(test.open(QIODevice::ReadOnly));
    QCOMPARE(checkQuestionBytes(test.readAll()).questionCount, taken);
}

// What "Тест для класса…" came to stays in a window of its own while the class window polls
// and the details show the chosen computer; from there the teacher puts the bank again, fitted.
void ClassWindowTest::testRemarksStay_data() {
    QTest::addColumn<bool>("chosen"); // a computer is chosen, its details shown
    QTest::addColumn<QByteArray>("bank");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("fittedCounts");
    QTest::addColumn<int>("fittedQuestions");
    QTest::newRow("three and five options left out, then fitted")
        << true
        << QByteArray("::q1:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n\n"
                      "::q2:: Столица Италии? {=Рим ~Париж ~Мадрид}\n\n"
                      "::q3:: Столица Испании? {=Мадрид ~Рим ~Париж ~Берлин ~Лиссабон}\n")
        << true << QStringLiteral("Вопросов в банке: 3, перенесено: 1, пропущено: 2.")
        << QStringLiteral("Вопросов в банке: 3, перенесено: 3, пропущено: 0.") << 3;
    QTest::newRow("every question left out: refused, then fitted")
        << true << QByteArray("::q1:: Столица Италии? {=Рим ~Париж ~Мадрид}\n") << false
        << QStringLiteral("Вопросов в банке: 1, перенесено: 0, пропущено: 1.")
        << QStringLiteral("Вопросов в банке: 1, перенесено: 1, пропущено: 0.") << 1;
    QTest::newRow("a fresh window, no computer chosen")
        << false
        << QByteArray("::q1:: Столица Испании? {=Мадрид ~Рим ~Париж ~Берлин ~Лиссабон}\n"
                      "\n::q2:: 2+2 {=4}\n")
        << true << QStringLiteral("Вопросов в банке: 2, перенесено: 1, пропущено: 1.")
        << QStringLiteral("Вопросов в банке: 2, перенесено: 2, пропущено: 0.") << 2;
}

void ClassWindowTest::testRemarksStay() {
    QFETCH(bool, chosen);
    QFETCH(QByteArray, bank);
    QFETCH(bool, placed);
    QFETCH(QString, counts);
    QFETCH(QString, fittedCounts);
    QFETCH(int, fittedQuestions);
    Lab lab;
    lab.computer(QStringLiteral("pc1"), nameLine(QStringLiteral("Иванов 7А")) + single(1, true));
    lab.computer(QStringLiteral("pc2"));
    const QByteArray old = fourQuestions();
    write(lab.dir.filePath(QStringLiteral("QWST.TVX")), old);
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("bank.gift"));
    write(file, bank);

    ClassWindow window(lab.path(), sample(), noNotifications());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The teacher looks at pc1, or at nothing yet, then puts the bank in.
    QTableView* table = window.table();
    if (chosen) {
        const QRect cell = table->visualRect(window.model().index(0, ClassModel::Pupil));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          table->viewport()->mapTo(&window, cell.center()));
        QTRY_COMPARE(table->currentIndex().row(), 0);
    }
    chooseTest(window, file);

    QDialog* remarks = nullptr;
    QTRY_VERIFY((remarks = window.testRemarks()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(remarks));
    // Not modal: the class window goes on taking the teacher's clicks.
    QVERIFY(!remarks->isModal());
    QCOMPARE(remarks->windowTitle(), placed ? QStringLiteral("Тест для класса: замечания")
                                            : QStringLiteral("Тест не положен"));
    QLabel* headline = remarks->findChild<QLabel*>(QStringLiteral("headline"));
    QVERIFY(headline != nullptr);
    QCOMPARE(headline->text(),
             placed ? QStringLiteral("Тест «bank.gift» положен в папку класса; компьютеры "
                                     "возьмут его при следующем запуске.")
                    : QStringLiteral("Тест «bank.gift» не положен в папку класса: компьютеры "
                                     "продолжают прежний тест."));
    QLabel* shownCounts = remarks->findChild<QLabel*>(QStringLiteral("questionCounts"));
    QVERIFY(shownCounts != nullptr);
    QCOMPARE(shownCounts->text(), counts);
    auto* text = remarks->findChild<QPlainTextEdit*>(QStringLiteral("remarks"));
    QVERIFY(text != nullptr);
    const QString said = text->toPlainText();
    QVERIFY2(said.contains(QStringLiteral("вариантов ответа")), qPrintable(said));
    QLabel* offer = remarks->findChild<QLabel*>(QStringLiteral("fitOffer"));
    QVERIFY(offer != nullptr && offer->isVisible());
    // The computer's details are refreshed over and over; the remarks stay where they are.
    window.watch().pollNow();
    QTest::qWait(200);
    QCOMPARE(window.testRemarks(), remarks);
    QVERIFY(remarks->isVisible());
    QCOMPARE(text->toPlainText(), said);
    if (chosen)
        QVERIFY2(window.details()->toPlainText().contains(QStringLiteral("Компьютер pc1")),
                 qPrintable(window.details()->toPlainText()));
    QVERIFY(!window.details()->toPlainText().contains(QStringLiteral("вариантов ответа")));
    compareScreen(remarks);
    QFile lab0(lab.dir.filePath(QStringLiteral("QWST.TVX")));
    QVERIFY(lab0.open(QIODevice::ReadOnly));
    const QByteArray put = lab0.readAll();
    lab0.close();
    QCOMPARE(put == old, !placed);

    // "Подогнать и положить": the bank again, every question fitted to four options.
    auto* fit = remarks->findChild<QPushButton*>(QStringLiteral("fitAndPut"));
    QVERIFY(fit != nullptr);
    QCOMPARE(fit->text(), QStringLiteral("Подогнать и положить"));
    click(fit);
    QTRY_VERIFY(window.testRemarks() != nullptr && window.testRemarks() != remarks);
    QDialog* fitted = window.testRemarks();
    QVERIFY(QTest::qWaitForWindowExposed(fitted));
    shownCounts = fitted->findChild<QLabel*>(QStringLiteral("questionCounts"));
    QVERIFY(shownCounts != nullptr);
    QCOMPARE(shownCounts->text(), fittedCounts);
    QVERIFY(fitted->findChild<QPushButton*>(QStringLiteral("fitAndPut")) == nullptr);
    headline = fitted->findChild<QLabel*>(QStringLiteral("headline"));
    QVERIFY(headline != nullptr);
    QCOMPARE(headline->text(), QStringLiteral("Тест «bank.gift» положен в папку класса, вопросы "
                                              "подогнаны к четырём вариантам; компьютеры возьмут "
                                              "его при следующем запуске."));
    QVERIFY(lab0.open(QIODevice::ReadOnly));
    const FileCheck check = checkQuestionBytes(lab0.readAll());
    QCOMPARE(check.questionCount, fittedQuestions);
    QCOMPARE(check.exitStatus(), FileCheck::Status::Clean);
    compareScreen(fitted);
    // "Закрыть" closes it.
    QPushButton* close = nullptr;
    for (QPushButton* b : fitted->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Закрыть"))
            close = b;
    QVERIFY(close != nullptr);
    click(close);
    QTRY_VERIFY(window.testRemarks() == nullptr);
}

// The files of a test put into the lab folder are read-only for the pupils, whatever the umask
// and the folder's own mode let a new file be.
void ClassWindowTest::testFileModes_data() {
    QTest::addColumn<bool>("oldTest"); // a group-writable test of an earlier lesson is there
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("question file into an empty folder")
        << false << QStringLiteral("QWST.TVX") << fourQuestions();
    QTest::newRow("bank over a group-writable test")
        << true << QStringLiteral("bank.gift")
        << QByteArray("::q:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n");
}

void ClassWindowTest::testFileModes() {
    QFETCH(bool, oldTest);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QTemporaryDir lab;
    const QByteArray folder = QFile::encodeName(lab.path());
    // A class folder the teachers share: group-writable, new files taking its group.
    QCOMPARE(::chmod(folder.constData(), 02775), 0);
    if (oldTest) {
        const QString old = lab.filePath(QStringLiteral("QWST.TVX"));
        write(old, "old");
        QCOMPARE(::chmod(QFile::encodeName(old).constData(), 0664), 0);
    }
    QTemporaryDir source;
    const QString file = source.filePath(fileName);
    write(file, content);
    const mode_t umaskBefore = ::umask(002);
    const ClassTestResult r = putClassTest(file, lab.path(), sample());
    ::umask(umaskBefore);
    QVERIFY2(r.placed, qPrintable(r.messages.join(QLatin1Char('\n'))));
    QCOMPARE(r.added.size(), 3);
    for (const char* name : {"QWST.TVX", "conf.cfg", "start.bmp", "then.bmp"}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(lab.filePath(QLatin1String(name))).constData(), &st), 0);
        QCOMPARE(QStringLiteral("%1 %2")
                     .arg(QLatin1String(name))
                     .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')),
                 QStringLiteral("%1 0644").arg(QLatin1String(name)));
    }
}

// On a screen of 1024 by 768 the window shows thirty computers, the counts above them and the
// status line under them, each row in its state's colour.
void ClassWindowTest::thirtyRowsFit() {
    Lab lab;
    thirtyComputers(lab);
    ClassWindow window(lab.path(), sample(), noNotifications());
    const QRect room = window.screen()->availableGeometry();
    const QSize size = window.sizeFor(room);
    QVERIFY(size.width() <= room.width() && size.height() <= room.height() - 24);
    QCOMPARE(window.size(), size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.model().rowCount(), 30);
    QTableView* table = window.table();
    const QRect viewport = table->viewport()->rect();
    for (int row = 0; row < 30; ++row) {
        const QRect cell = table->visualRect(window.model().index(row, ClassModel::State));
        QVERIFY2(viewport.contains(cell), qPrintable(QStringLiteral("row %1").arg(row)));
    }
    QStatusBar* status = window.statusBar();
    QVERIFY(status->isVisible());
    QVERIFY(window.rect().contains(status->geometry()));
    QVERIFY(window.status()->text().startsWith(QStringLiteral("компьютеров: 30")));
    // The counts: the model's line, at the top.
    QCOMPARE(window.counts()->text(), window.model().countsLine());
    QCOMPARE(window.counts()->text(),
             QStringLiteral("отвечают 10 · закончили 10 · нет ученика 10"));
    QVERIFY(window.counts()->mapTo(&window, QPoint(0, 0)).y() <
            table->mapTo(&window, QPoint(0, 0)).y());
    compareScreen(&window);
    // The last row on the screen in its state's colour, next to its state's word.
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    for (int row : {27, 28, 29}) {
        const QModelIndex state = window.model().index(row, ClassModel::State);
        const auto brush = state.data(Qt::BackgroundRole).value<QBrush>();
        QVERIFY(brush.style() != Qt::NoBrush);
        const QRect cell = table->visualRect(state);
        const QPoint at = table->viewport()->mapTo(&window, cell.bottomRight() - QPoint(3, 3));
        QCOMPARE(QColor(shown.pixel(at)).name(), brush.color().name());
        QVERIFY(!state.data().toString().isEmpty());
    }
}

// A status text longer than the line shows its start and the rest as a tooltip; the window
// keeps its width.
void ClassWindowTest::longStatusGoesToTooltip() {
    Lab lab;
    thirtyComputers(lab);
    // Folders without a log are named in the status line: a long list of them.
    for (int i = 0; i < 40; ++i)
        QDir().mkpath(lab.dir.filePath(QStringLiteral("копия-папки-ученика-%1").arg(i)));
    ClassWindow window(lab.path(), sample(), noNotifications());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int width = window.width();
    QLabel* status = window.status();
    QVERIFY(status->text().endsWith(QStringLiteral("…")));
    QVERIFY(status->toolTip().startsWith(status->text().chopped(1)));
    QVERIFY(status->toolTip().contains(QStringLiteral("копия-папки-ученика-39")));
    QVERIFY(window.rect().contains(status->geometry()));
    QCOMPARE(window.width(), width);
    // Narrower, it shows less of the text.
    const QString before = status->text();
    window.resize(width - 200, window.height());
    QTRY_VERIFY(status->text().size() < before.size());
}

// A cell too narrow for its text shows it whole as a tooltip where the model gives none.
void ClassWindowTest::longCellGoesToTooltip_data() {
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<QString>("tip");
    const QString longName =
        QStringLiteral("Константинопольская-Преображенская Анастасия Александровна 7А");
    QTest::newRow("long name") << longName << longName;
    QTest::newRow("short name") << QStringLiteral("Иванов 7А") << QString();
}

void ClassWindowTest::longCellGoesToTooltip() {
    QFETCH(QString, pupil);
    QFETCH(QString, tip);
    Lab lab;
    lab.computer(QStringLiteral("pc1"), nameLine(pupil) + single(1, true));
    ClassWindow window(lab.path(), sample(), noNotifications());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    const QRect cell = table->visualRect(window.model().index(0, ClassModel::Pupil));
    // The help event the window system's pointer resting on the cell brings.
    QHelpEvent rest(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(table->viewport(), &rest);
    if (tip.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
        return;
    }
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), tip);
    QToolTip::hideText();
}

// Each attempt under its own header, its name line under it, and an attempt still going
// says so.
void ClassWindowTest::detailsHeaders_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<qint64>("later"); // how long the log has been silent, ms
    QTest::addColumn<bool>("running"); // the pupil's program still runs
    QTest::addColumn<QStringList>("headers");
    const QByteArray ivanov = nameLine(QStringLiteral("Иванов 7А"));
    const QByteArray petrov = nameLine(QStringLiteral("Петров 7А"));
    QTest::newRow("going") << ivanov + single(1, true) << qint64(0) << true
                           << QStringList{
                                  QStringLiteral("── Попытка 1: Иванов 7А, баллов 4, идёт")};
    QTest::newRow("finished") << ivanov + single(1, true) + gradeLine(5) << qint64(0) << false
                              << QStringList{QStringLiteral(
                                     "── Попытка 1: Иванов 7А, баллов 4, оценка 5, закончена")};
    QTest::newRow("silent for a day: cut short")
        << ivanov + single(1, true) << qint64(24) * 3600 * 1000 << false
        << QStringList{QStringLiteral("── Попытка 1: Иванов 7А, баллов 4, без оценки")};
    QTest::newRow("signed in, no answer yet")
        << ivanov + single(1, true) + gradeLine(5) + petrov << qint64(0) << true
        << QStringList{QStringLiteral("── Попытка 1: Петров 7А, идёт, ответов ещё нет")};
    QTest::newRow("started again on the results screen")
        << ivanov + single(1, true) + gradeLine(5) + single(1, false) << qint64(0) << true
        << QStringList{QStringLiteral("── Попытка 1: Иванов 7А, баллов 4, оценка 5, закончена"),
                       QStringLiteral("── Попытка 2: Иванов 7А, баллов 0, идёт")};
}

void ClassWindowTest::detailsHeaders() {
    QFETCH(QByteArray, log);
    QFETCH(qint64, later);
    QFETCH(bool, running);
    QFETCH(QStringList, headers);
    Lab lab;
    lab.computer(QStringLiteral("pc1"), log);
    if (running)
        lab.running(QStringLiteral("pc1"));
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    ClassWindow window(lab.path(), sample(), noNotifications());
    window.model().setClock([&now] { return now; });
    window.watch().pollNow();
    now += later;
    window.model().tick();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* table = window.table();
    const QRect cell = table->visualRect(window.model().index(0, ClassModel::Pupil));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      table->viewport()->mapTo(&window, cell.center()));
    QTRY_COMPARE(table->currentIndex().row(), 0);
    const QStringList lines = window.details()->toPlainText().split(QLatin1Char('\n'));
    QStringList shown;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("──")))
            shown << l;
    QCOMPARE(shown, headers);
    // The pupil's name line right under the first header, the question checks under the
    // header of an attempt started again.
    const qsizetype first = lines.indexOf(headers.first());
    const QString pupil =
        headers.first().section(QStringLiteral(": "), 1).section(QLatin1Char(','), 0, 0);
    QVERIFY2(first + 1 < lines.size() &&
                 lines[first + 1] == cp1251::decode(loglines::nameLine(cp1251::encode(pupil))),
             qPrintable(lines.join(QLatin1Char('\n'))));
    for (qsizetype at = first + 2; at < lines.size(); ++at)
        if (lines[at].startsWith(QStringLiteral("──")))
            QVERIFY2(at + 1 < lines.size() &&
                         loglines::readQuestionHeader(cp1251::encode(lines[at + 1])).has_value(),
                     qPrintable(lines.join(QLatin1Char('\n'))));
}

// The file dialogs speak Russian, their kinds and dates included, and show a date whole.
void ClassWindowTest::fileDialogInRussian() {
    QVERIFY(installRussianQtTexts());
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
             QStringLiteral("Папка"));
    Lab lab;
    lab.computer(QStringLiteral("pc1"));
    QTemporaryDir tests;
    QVERIFY(QDir().mkpath(tests.filePath(QStringLiteral("8 класс"))));
    write(tests.filePath(QStringLiteral("bank.gift")), "::q:: 2+2 {=4}\n");
    ClassWindow window(lab.path(), sample(), noNotifications());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    click(toolButton(window, QStringLiteral("Тест для класса…")));
    QFileDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->setDirectory(tests.path());
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view != nullptr && view->isVisible());
    QAbstractItemModel* model = view->model();
    QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
    const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
    QStringList kinds;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex when = model->index(row, 3, view->rootIndex());
        QVERIFY2(date.match(when.data().toString()).hasMatch(), qPrintable(when.data().toString()));
        // The date is whole in its column.
        QVERIFY(view->fontMetrics().horizontalAdvance(when.data().toString()) + 8 <=
                view->visualRect(when).width());
        kinds << model->index(row, 2, view->rootIndex()).data().toString();
    }
    kinds.sort();
    QCOMPARE(kinds, (QStringList{QStringLiteral("Банк GIFT"), QStringLiteral("Папка")}));
    QCOMPARE(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Дата изменения"));
    QStringList buttons;
    for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
        buttons << b->text().remove(QLatin1Char('&'));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("Открыть"), QStringLiteral("Отмена")}));
    // The dialog fits the screen.
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
    compareScreen(dialog);
    dialog->reject();
}

// "Урок по сети" serves the lab folder from the window: the code in large digits beside the
// table, the rows telling which computers are connected, and an orderly end that leaves the
// port closed and every attempt's lock given up.
void ClassWindowTest::networkLesson_data() {
    QTest::addColumn<QString>("ending"); // how the teacher ends the lesson
    QTest::newRow("ended with the action") << QStringLiteral("end");
    QTest::newRow("kept at the question, then the window closed") << QStringLiteral("keep");
}

void ClassWindowTest::networkLesson() {
    QFETCH(QString, ending);
    Lab lab;
    exampleClass(lab, sample());
    QTemporaryDir keys;
    QTemporaryDir pupilHome;
    // No poll in the test's time: the rows follow the lesson's connections themselves.
    ClassWindow window(lab.path(), sample(), {600000, false});
    window.setLessonSetup({keys.path(), 0, false});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton* start = toolButton(window, QStringLiteral("Урок по сети"));
    QVERIFY(start != nullptr);
    QVERIFY(!window.lessonPanel()->isVisible());
    click(start);

    LessonServer* server = window.lesson();
    QVERIFY(server != nullptr);
    QVERIFY(window.lessonPanel()->isVisible());
    QCOMPARE(window.lessonCode()->text(), server->code());
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(server->code()).hasMatch());
    const quint16 port = server->port();
    QVERIFY(port != 0);
    const auto* portLine = window.lessonPanel()->findChild<QLabel*>(QStringLiteral("lessonPort"));
    QVERIFY(portLine != nullptr && portLine->isVisible());
    QCOMPARE(portLine->text(), QStringLiteral("Порт: %1").arg(port));
    const auto* howTo = window.lessonPanel()->findChild<QLabel*>(QStringLiteral("lessonHowTo"));
    QVERIFY(howTo != nullptr && howTo->isVisible());
    // As it reads: the word joiners that keep the key whole show nothing.
    QCOMPARE(QString(howTo->text()).remove(QChar(0x2060)),
             QStringLiteral("Ученики запускают программу с ключом --connect и вводят этот код."));
    // Large digits, beside the table.
    QVERIFY(window.lessonCode()->font().pointSizeF() >= 3 * window.table()->font().pointSizeF());
    QVERIFY(window.lessonCode()->mapTo(&window, QPoint(0, 0)).x() >=
            window.table()->mapTo(&window, QPoint(window.table()->width(), 0)).x());
    QCOMPARE(start->text(), QStringLiteral("Закончить урок по сети"));

    auto client = pupil(port, server->code(), pupilHome.filePath(QStringLiteral("servers")),
                        QStringLiteral("pc1"));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(window, QStringLiteral("pc1")), QStringLiteral("в сети"),
                              kNetWaitMs);
    QVERIFY(server->isConnected(QStringLiteral("pc1")));
    QCOMPARE(window.counts()->text(), QStringLiteral("в сети 1"));
    signIn(*client, QStringLiteral("Иванов 7А"));
    // The log's lines are the poll's to find, as on a share.
    window.watch().pollNow();
    QCOMPARE(window.model().text(window.model().rowOf(QStringLiteral("pc1")), ClassModel::Pupil),
             QStringLiteral("Иванов 7А"));
    QCOMPARE(stateOf(window, QStringLiteral("pc1")), QStringLiteral("в сети"));
    // The pupil's program goes away; its attempt waits on the teacher's computer.
    client.reset();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(window, QStringLiteral("pc1")), QStringLiteral("нет связи"),
                              kNetWaitMs);
    QCOMPARE(window.counts()->text(), QStringLiteral("нет связи 1"));
    const QString lock =
        lab.folder(QStringLiteral("pc1")) + QLatin1Char('/') + QLatin1String(lockfile::kName);
    QVERIFY(QFileInfo::exists(lock));

    // The second press asks first; the window goes on meanwhile.
    click(start);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = window.lessonBox()) != nullptr && box->isVisible());
    QVERIFY(box->isModal() && window.lesson() == server);
    if (ending == QLatin1String("end")) {
        click(box->findChild<QPushButton*>(QStringLiteral("endLesson")));
    } else {
        click(box->findChild<QPushButton*>(QStringLiteral("keepLesson")));
        QTRY_VERIFY(window.lessonBox() == nullptr);
        QCOMPARE(window.lesson(), server);
        QVERIFY(!refusedAt(port));
        window.close();
    }
    QVERIFY(window.lesson() == nullptr);
    QVERIFY(refusedAt(port));
    // The attempt's log written out and its lock given up: the row says what it says outside a
    // lesson.
    QVERIFY(!QFileInfo::exists(lock));
    QVERIFY(!window.lessonPanel()->isVisible());
    QCOMPARE(start->text(), QStringLiteral("Урок по сети"));
    QCOMPARE(stateOf(window, QStringLiteral("pc1")), QStringLiteral("прервано"));
}

// A port that cannot be had: the lesson does not start, and the window says why.
void ClassWindowTest::networkLessonPortTaken() {
    Lab lab;
    exampleClass(lab, sample());
    QTemporaryDir keys;
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::Any, 0));
    ClassWindow window(lab.path(), sample(), noNotifications());
    window.setLessonSetup({keys.path(), taken.serverPort(), false});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QToolButton* start = toolButton(window, QStringLiteral("Урок по сети"));
    QVERIFY(start != nullptr);
    click(start);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = window.lessonBox()) != nullptr && box->isVisible());
    QVERIFY2(
        box->text().startsWith(QStringLiteral("Нельзя открыть порт %1").arg(taken.serverPort())),
        qPrintable(box->text()));
    QVERIFY(window.lesson() == nullptr);
    QVERIFY(!window.lessonPanel()->isVisible());
    QCOMPARE(start->text(), QStringLiteral("Урок по сети"));
}

int main(int argc, char** argv) {
    // A screen of 1024 by 768, the smallest a classroom computer has, for the offscreen
    // windows; and Qt's own settings (the file dialog's) in a folder of the test's own.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const QString screens = scratch.filePath(QStringLiteral("screens.json"));
    {
        QFile f(screens);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(R"({"screens":[{"name":"classroom","x":0,"y":0,"width":1024,"height":768,)"
                R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    }
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    ClassWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classwindow.moc"
