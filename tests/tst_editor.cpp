#include "AppRig.h"
#include "Cp1251.h"
#include "EditorWindow.h"
#include "LogLines.h"
#include "PreviewPane.h"
#include "PupilTry.h"
#include "QuestionForm.h"
#include "QuestionList.h"
#include "StepDriver.h"
#include "TestFile.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

QString assets(const char* name) {
    return QDir(QString::fromLocal8Bit(qgetenv("ASSETS_DIR"))).filePath(QString::fromLatin1(name));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A copy of the sample test in `dir`, under the name the program reads; its path.
QString sampleCopy(const WorkDir& dir) {
    const QString path = dir.path("QWST.TVX");
    writeAll(path, assetBytes("QWST.TVX"));
    return path;
}

QStringList linesOf(const QByteArray& cp1251Bytes) {
    QStringList lines = cp1251::decode(Bytes(cp1251Bytes.constData(), size_t(cp1251Bytes.size())))
                            .split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString fromCp1251(const Bytes& b) {
    return cp1251::decode(b);
}

// Every file under `folder` with its bytes, to tell that nothing there changed.
QMap<QString, QByteArray> filesIn(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.insert(it.filePath(), readAll(it.filePath()));
    }
    return out;
}

// A row of a list chosen from the keyboard, through the window.
void chooseRow(QListWidget* list, int row) {
    list->setFocus(Qt::OtherFocusReason);
    QWindow* w = list->window()->windowHandle();
    QTest::keyClick(w, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        QTest::keyClick(w, Qt::Key_Down);
    QCOMPARE(list->currentRow(), row);
}
void key(QWidget* window, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), k, mods);
}
void type(QWidget* window, const QString& text) {
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_unknown, QString(ch),
                            Qt::NoModifier);
}

// The boxes on screen: their texts, and they are closed.
QStringList takeBoxes() {
    const QStringList texts = AppRig::closeBoxes();
    QCoreApplication::processEvents();
    return texts;
}

// The box on screen, left open; none when there is none.
QMessageBox* shownBox() {
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

struct Editor {
    // Within the test screen, so that every input lands where it is aimed; or at the size the
    // editor opens at, as the teacher first sees it.
    enum class Size { WithinScreen, AsOpened };
    explicit Editor(Size size = Size::WithinScreen) {
        if (size == Size::WithinScreen)
            window.resize(790, 790);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    ~Editor() { takeBoxes(); }
    QStringList listTexts() const {
        QStringList out;
        for (int i = 0; i < window.list()->count(); ++i)
            out << window.list()->item(i)->text();
        return out;
    }
    EditorWindow window;
};

} // namespace

class EditorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editSaveUndo();
    void stallingFileFindingAtItsQuestion();
    void listCommandsKeepEveryQuestion();
    void fourStylesWrittenFromANewTest();
    void previewIsTheProgramsWindow();
    void giftOpensWithLeftOutListed();
    void badInputLeavesEditorAsItWas_data();
    void badInputLeavesEditorAsItWas();
    void failedSaveKeepsFileAndWork();
    void unsavedChangesAskedFirst();
    void tryAsPupilBringsBackItsLog();

private:
    QTemporaryDir settingsDir_;
};

void EditorTest::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // The recent files the editor remembers go to settings of the test's own.
    QVERIFY(settingsDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    installFontSubstitutes();
    // Qt's own buttons and dialogs in Russian, as the editor's start puts them.
    QVERIFY(installRussianQtTexts());
}

void EditorTest::editSaveUndo() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    const QByteArray original = assetBytes("QWST.TVX");
    Editor e;
    QVERIFY(e.window.openFile(path));
    QWidget* w = &e.window;

    // Question 2 (several right options): option 4 gets a new text and becomes right.
    chooseRow(e.window.list(), 1);
    QCOMPARE(e.window.form()->current(), 1);
    QLineEdit* option4 = e.window.form()->optionEdit(Style::SeveralRight, 3);
    click(option4);
    key(w, Qt::Key_A, Qt::ControlModifier);
    type(w, QStringLiteral("Чёрное море"));
    click(e.window.form()->severalRight(3));
    key(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(takeBoxes().isEmpty());

    QStringList expected = linesOf(original);
    QCOMPARE(expected[28], QStringLiteral("-"));
    QCOMPARE(expected[29], QStringLiteral("Красное море"));
    expected[28] = QStringLiteral("+");
    expected[29] = QStringLiteral("Чёрное море");
    QCOMPARE(linesOf(readAll(path)), expected);
    QCOMPARE(readAll(path), cp1251Text(expected));

    // Undo, as often as it takes, brings back the file as it was, byte for byte.
    for (int i = 0; i < 2; ++i)
        key(w, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(e.window.document().isModified());
    key(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(readAll(path), original);
    // And redo brings the change back.
    key(w, Qt::Key_Y, Qt::ControlModifier);
    key(w, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(cp1251::decode(e.window.document().question(1).options[3].text),
             QStringLiteral("Чёрное море"));
    QVERIFY(e.window.document().question(1).options[3].right);
}

void EditorTest::stallingFileFindingAtItsQuestion() {
    WorkDir dir;
    // An empty line between questions 2 and 3 where a style line belongs: the test stalls there.
    // Question 3 has no style line of its own; it takes question 2's when the test gets there.
    QStringList lines = utf8Lines(
        {"STYLE 2", "#",    "QWST:",   "Один", "END.", "GOTHIC:", "+",       "a",    "-",
         "b",       "-",    "c",       "-",    "d",    "END.",    "STYLE 2", "#",    "QWST:",
         "Два",     "END.", "GOTHIC:", "+",    "a",    "-",       "b",       "-",    "c",
         "-",       "d",    "END.",    "",     "#",    "QWST:",   "Между",   "END.", "GOTHIC:",
         "-",       "e",    "+",       "f",    "-",    "g",       "-",       "h",    "END.",
         "STYLE 4", "#",    "QWST:",   "Три",  "END.", "GOTHIC:", "ОТВЕТ",   "END.", "EXIT"});
    const QString path = dir.path("STALL.TVX");
    writeAll(path, cp1251Text(lines));
    Editor e;
    QVERIFY(e.window.openFile(path));
    QVERIFY(e.window.lastCheck().errors > 0);
    const EditorFinding& first = e.window.lastCheck().findings.front();
    QCOMPARE(first.severity, Finding::Severity::Error);
    QVERIFY2(first.text.contains(QStringLiteral("строка 31")), qPrintable(first.text));
    // The finding lies after question 2 and stops the test there.
    QCOMPARE(first.place.question, 1);
    // Every question is there, those the pupil never reaches as well, and the teacher is told.
    QCOMPARE(e.window.document().count(), 4);
    QCOMPARE(e.window.document().question(2).style, Style::OneRight);
    QCOMPARE(e.window.document().question(2).options[1].right, true);
    const auto notes =
        e.window.remarksList()->findItems(QStringLiteral("ученик не увидит: 2"), Qt::MatchContains);
    QCOMPARE(notes.size(), 1);

    // On the findings' tab, a click on the finding selects its question.
    QTabBar* tabs = e.window.findChild<QTabWidget*>()->tabBar();
    QTest::mouseClick(e.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      tabs->mapTo(&e.window, tabs->tabRect(0).center()));
    QVERIFY(e.window.findingsList()->isVisible());
    chooseRow(e.window.findingsList(), 0);
    QTest::keyClick(e.window.windowHandle(), Qt::Key_Return);
    QCOMPARE(e.window.list()->currentRow(), 1);
    QCOMPARE(e.window.form()->current(), 1);

    // The form writes every keyword line itself: whatever the teacher types into a field, a
    // keyword line cannot gain a blank.
    chooseRow(e.window.list(), 0);
    click(e.window.form()->textEdit());
    key(&e.window, Qt::Key_End, Qt::ControlModifier);
    type(&e.window, QStringLiteral(" "));
    e.window.checkNow();
    const QStringList written = linesOf(e.window.fileBytes());
    QCOMPARE(written.mid(0, 6), utf8Lines({"STYLE 2", "#", "QWST:", "Один ", "END.", "GOTHIC:"}));
    // Saved after the edit, the file keeps the questions past the stall, each with its style.
    const qsizetype between = written.indexOf(QStringLiteral("Между"));
    QVERIFY(between > 3);
    QCOMPARE(written.mid(between - 3, 3), utf8Lines({"STYLE 2", "#", "QWST:"}));
    QVERIFY(written.contains(QStringLiteral("Три")));
}

void EditorTest::listCommandsKeepEveryQuestion() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    const QByteArray original = assetBytes("QWST.TVX");
    // The sample's questions as blocks of lines, each from its style line; then "EXIT".
    QList<QStringList> blocks;
    const QStringList lines = linesOf(original);
    for (const QString& line : lines.mid(0, lines.size() - 1)) {
        if (line.startsWith(QStringLiteral("STYLE ")))
            blocks.append(QStringList());
        blocks.last() << line;
    }
    QCOMPARE(lines.last(), QStringLiteral("EXIT"));
    QCOMPARE(blocks.size(), 10);

    Editor e;
    QVERIFY(e.window.openFile(path));
    QWidget* w = &e.window;
    const QStringList listBefore = e.listTexts();
    // Question 1 copied; the copy moved down one place and made a question of several right
    // options; question 5 deleted: each from the keyboard.
    chooseRow(e.window.list(), 0);
    key(w, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(e.window.list()->currentRow(), 1);
    key(w, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(e.window.list()->currentRow(), 2);
    e.window.form()->styleBox()->setFocus(Qt::OtherFocusReason);
    key(w, Qt::Key_Up);
    QCOMPARE(e.window.document().question(2).style, Style::SeveralRight);
    chooseRow(e.window.list(), 5);
    key(w, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(e.window.document().count(), 10);

    QStringList copy = blocks[0];
    copy[0] = QStringLiteral("STYLE 1");
    const QList<QStringList> order{blocks[0], blocks[1], copy,      blocks[2], blocks[3],
                                   blocks[5], blocks[6], blocks[7], blocks[8], blocks[9]};
    QStringList expected;
    for (const QStringList& b : order)
        expected << b;
    expected << QStringLiteral("EXIT");
    key(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(linesOf(readAll(path)), expected);

    // Four undos give back the test as opened, byte for byte; four redos the edited one.
    for (int i = 0; i < 4; ++i)
        key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(e.listTexts(), listBefore);
    QCOMPARE(e.window.fileBytes(), original);
    for (int i = 0; i < 4; ++i)
        key(w, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(linesOf(e.window.fileBytes()), expected);
    QVERIFY(!e.window.document().isModified());
}

void EditorTest::fourStylesWrittenFromANewTest() {
    WorkDir dir;
    Editor e;
    QWidget* w = &e.window;
    QuestionForm* form = e.window.form();
    auto fill = [w](QWidget* field, const char* text) {
        click(field);
        key(w, Qt::Key_A, Qt::ControlModifier);
        type(w, QString::fromUtf8(text));
    };
    auto fillAll = [&](auto fieldOf, std::initializer_list<const char*> texts) {
        int i = 0;
        for (const char* t : texts)
            fill(fieldOf(i++), t);
    };
    // A new test starts with one question of one right option.
    QCOMPARE(e.window.document().count(), 1);
    fill(form->textEdit(), "Столица России?");
    fillAll([form](int i) { return form->optionEdit(Style::OneRight, i); },
            {"Москва", "Казань", "Омск", "Тула"});
    click(form->oneRight(0));
    // Each new question comes after the selected one, with the keyboard in its text.
    key(w, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(e.window.list()->currentRow(), 1);
    type(w, QStringLiteral("Чётные числа?"));
    fillAll([form](int i) { return form->optionEdit(Style::SeveralRight, i); },
            {"2", "3", "4", "5"});
    click(form->severalRight(0));
    click(form->severalRight(2));
    key(w, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    type(w, QStringLiteral("Страна и столица."));
    fillAll([form](int i) { return form->leftEdit(i); }, {"Франция", "Италия", "Испания", "Чили"});
    fillAll([form](int i) { return form->rightEdit(i); }, {"Париж", "Рим", "Мадрид", "Сантьяго"});
    key(w, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
    type(w, QStringLiteral("Самое глубокое озеро?"));
    fill(form->answerEdit(), "байкал");
    QCOMPARE(form->answerEdit()->text(), QStringLiteral("БАЙКАЛ"));
    e.window.checkNow();
    QCOMPARE(e.window.lastCheck().errors, 0);
    QCOMPARE(e.window.lastCheck().warnings, 0);

    const QString path = dir.path("QWST.TVX");
    bool saved = false;
    e.window.saveTo(path, [&saved](bool ok) { saved = ok; });
    QVERIFY(saved);
    // One block a question, each written whole by the editor.
    const QStringList expected =
        utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+", "Москва",
                   "-", "Казань", "-", "Омск", "-", "Тула", "END."}) +
        utf8Lines({"STYLE 1", "#", "QWST:", "Чётные числа?", "END.", "GOTHIC:", "+", "2", "-", "3",
                   "+", "4", "-", "5", "END."}) +
        utf8Lines({"STYLE 3", "#", "QWST:", "Страна и столица.", "END.", "GOTHIC:", "Франция",
                   "Италия", "Испания", "Чили", "Париж", "Рим", "Мадрид", "Сантьяго", "END."}) +
        utf8Lines({"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "END.", "GOTHIC:", "БАЙКАЛ",
                   "END.", "EXIT"});
    QCOMPARE(linesOf(readAll(path)), expected);
    QCOMPARE(readAll(path), cp1251Text(expected));
    // The program's own routines take the saved file to its end: four questions, 16 points.
    const TestCheck onDisk = checkFileBytes(readAll(path));
    QCOMPARE(onDisk.errors, 0);
    QCOMPARE(onDisk.questionCount, 4);
    QCOMPARE(onDisk.maxPoints, 16);
}

void EditorTest::previewIsTheProgramsWindow() {
    // The program in its own working folder, taken to question 2 as the pupil gets there.
    AppRig app;
    app.form1->skipIntro();
    typeText(app.form2->edit(), QStringLiteral("Ученик"));
    click(app.form2->okButton());
    QTest::mouseClick(app.form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      app.control(Ctl::Button4)->geometry().center());
    QTest::mouseClick(app.form1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      app.control(Ctl::Button1)->geometry().center());
    QCOMPARE(app.form1->session().state.question_no, 2);
    // The pointer off the button, as the preview has no pointer.
    QTest::mouseMove(app.form1->windowHandle(), QPoint(5, 5));
    app.control(Ctl::Button1)->clearFocus();
    const QImage program = app.form1->grab().toImage();

    Editor e(Editor::Size::AsOpened);
    QVERIFY(e.window.openFile(assets("QWST.TVX")));
    chooseRow(e.window.list(), 1);
    e.window.checkNow();
    const QImage preview = e.window.preview()->image();
    QCOMPARE(preview.size(), program.size());
    QCOMPARE(preview.convertToFormat(QImage::Format_RGB32),
             program.convertToFormat(QImage::Format_RGB32));
    // And the editor's window shows it whole, as painted afresh.
    auto* picture = e.window.findChild<QLabel*>(QStringLiteral("previewPicture"));
    QVERIFY(picture != nullptr);
    const QImage editorScreen = e.window.grab().toImage();
    const QRect shown(picture->mapTo(&e.window, QPoint(0, 0)), program.size());
    QVERIFY2(editorScreen.rect().contains(shown), "the preview lies outside the editor's window");
    QCOMPARE(editorScreen.copy(shown).convertToFormat(QImage::Format_RGB32),
             program.convertToFormat(QImage::Format_RGB32));
    // And the preview follows an edit of that question.
    click(e.window.form()->textEdit());
    type(&e.window, QStringLiteral("Новое начало "));
    e.window.checkNow();
    QVERIFY(e.window.preview()->image() != preview);
}

void EditorTest::giftOpensWithLeftOutListed() {
    WorkDir dir;
    const QString path = dir.path("bank.gift");
    writeAll(path, QStringLiteral("// банк\n"
                                  "::q1:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n"
                                  "\n"
                                  "::q2:: Земля круглая. {T}\n"
                                  "\n"
                                  "::q3:: 2+2= {=4 ~3 ~5}\n")
                       .toUtf8());
    Editor e;
    QVERIFY(e.window.openFile(path));
    QCOMPARE(e.window.document().count(), 1);
    QStringList remarks;
    for (int i = 0; i < e.window.remarksList()->count(); ++i)
        remarks << e.window.remarksList()->item(i)->text();
    const QString all = remarks.join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("строка 4 (пропущен)")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("строка 6 (пропущен)")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("взято 1 из 3")), qPrintable(all));
    // A converted test has no question file yet: saving asks where, and writes nothing by itself.
    QCOMPARE(e.window.filePath(), path);
    QCOMPARE(readAll(path).left(11), QByteArray("// банк"));
}

void EditorTest::badInputLeavesEditorAsItWas_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("папка");
    QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("не обычный файл");
    QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("не обычный файл");
    QTest::newRow("binary") << QStringLiteral("binary") << QStringLiteral("не текстовый");
    QTest::newRow("huge") << QStringLiteral("huge") << QStringLiteral("больше 4 МБ");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("файла нет");
    QTest::newRow("not a test") << QStringLiteral("text") << QStringLiteral("не тест");
}

void EditorTest::badInputLeavesEditorAsItWas() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    WorkDir dir;
    QString path = dir.path("input");
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("binary")) {
        writeAll(path, QByteArray("STYLE 1\r\n\x00\x01\x02garbage", 20));
    } else if (kind == QLatin1String("huge")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(5 * 1024 * 1024));
    } else if (kind == QLatin1String("text")) {
        writeAll(path, "dear pupils,\r\nthe test is tomorrow\r\n");
    }

    const QString sample = sampleCopy(dir);
    Editor e;
    QVERIFY(e.window.openFile(sample));
    chooseRow(e.window.list(), 2);
    const QStringList before = e.listTexts();

    QVERIFY(!e.window.openFile(path));
    const QStringList boxes = takeBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(message), qPrintable(boxes[0]));
    QCOMPARE(e.listTexts(), before);
    QCOMPARE(e.window.filePath(), sample);
    QCOMPARE(e.window.list()->currentRow(), 2);
    QVERIFY(!e.window.document().isModified());
}

void EditorTest::failedSaveKeepsFileAndWork() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    const QByteArray original = assetBytes("QWST.TVX");
    Editor e;
    QVERIFY(e.window.openFile(path));
    chooseRow(e.window.list(), 0);
    click(e.window.form()->textEdit());
    key(&e.window, Qt::Key_Home, Qt::ControlModifier);
    type(&e.window, QStringLiteral("Внимание! "));
    QVERIFY(e.window.document().isModified());

    // A folder where the file's folder should be, and a device under the file's name: neither
    // can take the test.
    writeAll(dir.path("plain"), "x");
    for (const QString& target :
         {dir.path("plain") + QStringLiteral("/QWST.TVX"), QStringLiteral("/dev/full")}) {
        QSignalSpy saved(&e.window.document(), &EditorDocument::changed);
        bool result = true;
        e.window.saveTo(target, [&result](bool ok) { result = ok; });
        QVERIFY(!result);
        const QStringList boxes = takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("не сохранён")) ||
                     boxes[0].contains(QStringLiteral("Не удалось записать")),
                 qPrintable(boxes[0]));
        QVERIFY(e.window.document().isModified());
        QVERIFY(cp1251::decode(e.window.document().question(0).text[0])
                    .startsWith(QStringLiteral("Внимание! ")));
    }
    QCOMPARE(readAll(path), original);
    QCOMPARE(readAll(dir.path("plain")), QByteArray("x"));
}

void EditorTest::unsavedChangesAskedFirst() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    Editor e;
    QVERIFY(e.window.openFile(path));
    chooseRow(e.window.list(), 0);
    click(e.window.form()->textEdit());
    type(&e.window, QStringLiteral("Внимание! "));
    const QStringList changed = e.listTexts();

    // A new test asks first, in Russian; "Отмена" keeps the work as it is.
    key(&e.window, Qt::Key_N, Qt::ControlModifier);
    QMessageBox* box = shownBox();
    QVERIFY(box != nullptr);
    QVERIFY2(box->text().contains(QStringLiteral("несохранённые изменения")),
             qPrintable(box->text()));
    QCOMPARE(box->button(QMessageBox::Save)->text(), QStringLiteral("Сохранить"));
    QCOMPARE(box->button(QMessageBox::Cancel)->text(), QStringLiteral("Отмена"));
    click(box->button(QMessageBox::Cancel));
    QVERIFY(shownBox() == nullptr);
    QCOMPARE(e.listTexts(), changed);
    QCOMPARE(e.window.filePath(), path);
    QVERIFY(e.window.document().isModified());

    // Letting the changes go starts the new test; the file on disk never saw them. The window
    // system gives the editor the keyboard back once the box is gone.
    e.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.window));
    key(&e.window, Qt::Key_N, Qt::ControlModifier);
    box = shownBox();
    QVERIFY(box != nullptr);
    click(box->button(QMessageBox::Discard));
    QCOMPARE(e.window.document().count(), 1);
    QVERIFY(e.window.filePath().isEmpty());
    QCOMPARE(readAll(path), assetBytes("QWST.TVX"));
}

void EditorTest::tryAsPupilBringsBackItsLog() {
    // The teacher's folder: the test, the pictures and a results log of earlier pupils.
    WorkDir dir;
    for (const char* name : {"QWST.TVX", "start.bmp", "then.bmp"})
        QVERIFY(QFile::copy(assets(name), dir.path(name)));
    writeAll(dir.path("PROFILE.pro"), cp1251Text({QStringLiteral("Имя ученика: Петров")}));
    const QMap<QString, QByteArray> before = filesIn(dir.folderPath());

    Editor e;
    QVERIFY(e.window.openFile(dir.path("QWST.TVX")));
    // A program that plays the pupil in place of knowledge_check: it signs in, presses
    // "Вперед" to the end and "Выход", through the program's own code.
    e.window.pupilTry()->setProgram(QStringLiteral(PUPIL_TRY_PROGRAM_PATH));
    QSignalSpy ended(e.window.pupilTry(), &PupilTry::finished);
    key(&e.window, Qt::Key_F5);
    QVERIFY(e.window.pupilTry()->running());
    QVERIFY2(ended.wait(60000), "the try did not end");
    QCOMPARE(e.window.pupilTry()->process()->exitStatus(), QProcess::NormalExit);
    QCOMPARE(e.window.pupilTry()->process()->exitCode(), 0);

    // The log the try wrote: the name line, one header for every question in the order of
    // the test, and the grade of a test left without answers.
    const QStringList log = e.window.pupilTry()->logLines();
    QVERIFY2(!log.isEmpty(), "no log lines");
    QCOMPARE(log.first(),
             fromCp1251(loglines::nameLine(cp1251::encode(QStringLiteral("Пробный ученик")))));
    QStringList headers;
    for (const QString& line : log)
        if (loglines::readQuestionHeader(cp1251::encode(line)))
            headers << line;
    QStringList expectedHeaders;
    for (int q = 0; q < e.window.document().count(); ++q)
        expectedHeaders << fromCp1251(loglines::questionHeader(
            q + 1, static_cast<int>(e.window.document().question(q).style)));
    QCOMPARE(headers, expectedHeaders);
    QCOMPARE(log.last(), fromCp1251(loglines::gradeLine(2)));

    // The editor shows them on its try tab, with the grade.
    auto* shown = e.window.findChild<QListWidget*>(QStringLiteral("tryLog"));
    QVERIFY(shown != nullptr);
    QVERIFY(shown->isVisible());
    QStringList shownTexts;
    for (int i = 0; i < shown->count(); ++i)
        shownTexts << shown->item(i)->text();
    for (const QString& line : log)
        QVERIFY2(shownTexts.contains(line), qPrintable(line));
    QVERIFY2(shownTexts.contains(QStringLiteral("Итог пробы — Оценка: 2")),
             qPrintable(shownTexts.join(QLatin1Char('\n'))));

    // The teacher's folder got nothing: no file more, no byte changed.
    QCOMPARE(filesIn(dir.folderPath()), before);
}

QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
