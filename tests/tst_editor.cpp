#include "AppRig.h"
#include "Cp1251.h"
#include "EditorWindow.h"
#include "Examples.h"
#include "FileFormat.h"
#include "GiftReader.h"
#include "LogLines.h"
#include "MoodleXmlReader.h"
#include "PreviewPane.h"
#include "PreviewRenderer.h"
#include "PupilTry.h"
#include "QtTexts.h"
#include "QuestionFileReader.h"
#include "QuestionForm.h"
#include "QuestionList.h"
#include "StepDriver.h"
#include "TestFile.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// The window of type W on screen, left open; none when there is none.
template <class W> W* shown() {
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// The box on screen, left open; none when there is none.
QMessageBox* shownBox() {
    return shown<QMessageBox>();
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
    // Checks the test at once, expects no finding, and saves it to `path`.
    void saveClean(const QString& path) {
        window.checkNow();
        QCOMPARE(window.lastCheck().errors, 0);
        QCOMPARE(window.lastCheck().warnings, 0);
        bool saved = false;
        window.saveTo(path, [&saved](bool ok) { saved = ok; });
        QVERIFY(saved);
    }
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
    void findingsInTeachersTerms_data();
    void findingsInTeachersTerms();
    void everyCharacterOutsideTheCodePageNamed();
    void listCommandsKeepEveryQuestion();
    void fourStylesWrittenFromANewTest();
    void previewIsTheProgramsWindow();
    void previewWithoutPicturesSaysWhy_data();
    void previewWithoutPicturesSaysWhy();
    void bankOpensWithLeftOutListed_data();
    void bankOpensWithLeftOutListed();
    void badInputLeavesEditorAsItWas_data();
    void badInputLeavesEditorAsItWas();
    void failedSaveKeepsFileAndWork_data();
    void failedSaveKeepsFileAndWork();
    void unsavedChangesAskedFirst();
    void tryAsPupilBringsBackItsLog();
    void fitsASchoolScreen_data();
    void fitsASchoolScreen();
    void dividerKeepsFormAndListShowsWholeLine();
    void marksTakeKeysAndLoseNoTyping_data();
    void marksTakeKeysAndLoseNoTyping();
    void sixQuestionsTypedByKeyboardAlone();
    void undoStepsStayApartAndEndsDoNotMove();
    void unchangedFileKeepsItsBytes_data();
    void unchangedFileKeepsItsBytes();
    void saveDialogsSuggestTheProgramsNames();
    void remarkTakesTeacherToItsQuestion();
    void checkAndPreviewFollowAfterPause();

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
    // In the teacher's terms: the question the test keeps checking, no line of the file.
    QVERIFY2(first.text.contains(QStringLiteral("снова проверять вопрос 2")) &&
                 !first.text.contains(QRegularExpression(QStringLiteral("строк\\S* \\d"))),
             qPrintable(first.text));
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

void EditorTest::findingsInTeachersTerms_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("edited"); // the check of the edited test, else of the file as it is
    QTest::addColumn<QStringList>("expected");

    const QStringList example = exampleTestLines();
    const auto with = [&example](std::initializer_list<std::pair<int, const char*>> changes) {
        QStringList lines = example;
        for (const auto& [line, text] : changes)
            lines[line - 1] = QString::fromUtf8(text);
        return lines;
    };
    // A question as the editor writes a new one: one empty text row, four empty options.
    const QStringList emptyQuestion =
        utf8Lines({"STYLE 2", "#", "QWST:", "", "END.", "GOTHIC:", "-", "", "-", "", "-", "", "-",
                   "", "END."});

    QTest::newRow("two + in a one-right question")
        << cp1251Text(with({{27, "+"}})) << false
        << utf8Lines({"Вопрос 2, вариант 2 — в вопросе 2 с одним верным ответом «+» стоит у "
                      "нескольких вариантов (вопрос 2, варианты 2 и 3)"});
    QTest::newRow("a fault past a stall")
        << cp1251Text(with({{16, "STYLE 2 "}, {53, "Токио"}})) << false
        << utf8Lines({"Вопрос 4, ответ — тест останавливается раньше (вопрос 2, тип), сюда ученик "
                      "не дойдёт: ответ «Токио»"});
    QTest::newRow("three options on the first question")
        << cp1251Text(example.mid(0, 12) + example.mid(14)) << false
        << utf8Lines({"Вопрос 1 — в вопросе 1 вариантов 3 из 4: флажки 4 (без подписи из теста) "
                      "останутся на экране"});
    QTest::newRow("text that runs on into the options")
        << cp1251Text(with({{5, "END. "}})) << false
        << utf8Lines({"Вопрос 1, текст, строка 2 — строка «END. » не закрывает текст вопроса",
                      "ученик увидит ответы (вопрос 1, строки текста 4–8) как текст вопроса"});
    QTest::newRow("left items repeat")
        << cp1251Text(with({{40, "Франция"}})) << true
        << utf8Lines({"Вопрос 3, левый пункт 3 — левый пункт «Франция» повторяется (вопрос 3, "
                      "левые пункты 1 и 3)"});
    QTest::newRow("lines after EXIT")
        << cp1251Text(example + utf8Lines({"", "STYLE 1"})) << false
        << utf8Lines({"Вопрос 4 — после «EXIT» есть строки, программа их не читает (конец файла)"});
    QTest::newRow("option of blanks")
        << cp1251Text(with({{12, " "}})) << true
        << utf8Lines({"Вопрос 1, вариант 3 — пустой вариант 3 в вопросе 1 (в строке « » одни "
                      "пробелы): ученик увидит пустую строку"});
    // One finding for a new question, whatever its empty fields would each give.
    QTest::newRow("a new question")
        << cp1251Text(example.mid(0, 54) + emptyQuestion + QStringList{QStringLiteral("EXIT")})
        << true
        << utf8Lines({"Вопрос 5, текст, строка 1 — заполните вопрос: впишите текст и варианты "
                      "ответа"});
}

// Each character that code page 1251 cannot hold is named, once, however many a field holds
// and on whichever row of the text it stands.
void EditorTest::everyCharacterOutsideTheCodePageNamed() {
    EditorDocument doc;
    TestModel test;
    test.questions.resize(1);
    doc.reset(test);
    doc.setField(0, Place::Field::Option, 1, QStringLiteral("x ≤ y ≤ z, √2"));
    doc.setText(0, QStringLiteral("Сравните ≠\nи ∞ тоже ≠"));
    TestCheck check;
    check.addFormFindings(doc.entries());
    QStringList shown;
    for (const EditorFinding& f : check.findings)
        shown << TestCheck::placeName(f.place) + QStringLiteral(" — ") + f.text;
    QCOMPARE(shown,
             QStringList(
                 {QStringLiteral("Вопрос 1, текст, строка 1 — знаки «≠» (U+2260), «∞» (U+221E) не "
                                 "записываются в кодировке Windows-1251: в файл пойдёт "
                                 "«?» вместо каждого"),
                  QStringLiteral("Вопрос 1, вариант 2 — знаки «≤» (U+2264), «√» (U+221A) "
                                 "не записываются в кодировке Windows-1251: в файл "
                                 "пойдёт «?» вместо каждого")}));
    // One character left: the finding speaks of one.
    doc.setField(0, Place::Field::Option, 1, QStringLiteral("x ≤ y"));
    TestCheck one;
    one.addFormFindings(doc.entries());
    QCOMPARE(one.findings.back().text,
             QStringLiteral("знак «≤» (U+2264) не записывается в кодировке Windows-1251: в файл "
                            "пойдёт «?»"));
}

// Findings name questions, fields and options, never a line of the file nor a control of the
// pupil's window: the teacher sees the test as the editor shows it.
void EditorTest::findingsInTeachersTerms() {
    QFETCH(QByteArray, file);
    QFETCH(bool, edited);
    QFETCH(QStringList, expected);
    std::vector<EditedQuestion> entries;
    for (const Question& q : questionsOf(checkQuestionBytes(file)).questions)
        entries.push_back({q, {}});
    const TestCheck check = edited ? checkTest(entries) : checkFileBytes(file);
    QStringList shown;
    for (const EditorFinding& f : check.findings) {
        if (f.severity == Finding::Severity::Note)
            continue;
        shown << TestCheck::placeName(f.place) + QStringLiteral(" — ") + f.text;
        QVERIFY2(!f.text.contains(QRegularExpression(QStringLiteral("строк\\S* \\d"))) &&
                     !f.text.contains(QRegularExpression(
                         QStringLiteral("CheckBox|RadioButton|Label\\d|Button\\d|ed_text"))),
                 qPrintable(f.text));
    }
    const QString all = shown.join(QLatin1Char('\n'));
    for (const QString& words : expected)
        QVERIFY2(all.contains(words), qPrintable(all + QStringLiteral("\n  expected: ") + words));
    // A new question gives one finding, and nothing else in the test is at fault.
    if (QTest::currentDataTag() == QByteArrayLiteral("a new question"))
        QCOMPARE(shown.size(), 1);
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
    const QString path = dir.path("QWST.TVX");
    e.saveClean(path);
    if (QTest::currentTestFailed())
        return;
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
    // Wide enough for the pupil's window at its real size.
    e.window.resize(1440, 960);
    QVERIFY(e.window.openFile(assets("QWST.TVX")));
    chooseRow(e.window.list(), 1);
    e.window.checkNow();
    const QImage preview = e.window.preview()->image();
    QCOMPARE(preview.size(), program.size());
    QCOMPARE(preview.convertToFormat(QImage::Format_RGB32),
             program.convertToFormat(QImage::Format_RGB32));
    // And the editor's window shows it whole, as painted afresh.
    PreviewPicture* picture = e.window.preview()->picture();
    QCOMPARE(picture->pictureRect().size(), program.size());
    const QImage editorScreen = e.window.grab().toImage();
    const QRect shown(picture->mapTo(&e.window, picture->pictureRect().topLeft()), program.size());
    QVERIFY2(editorScreen.rect().contains(shown), "the preview lies outside the editor's window");
    QCOMPARE(editorScreen.copy(shown).convertToFormat(QImage::Format_RGB32),
             program.convertToFormat(QImage::Format_RGB32));
    // And the preview follows an edit of that question.
    click(e.window.form()->textEdit());
    type(&e.window, QStringLiteral("Новое начало "));
    e.window.checkNow();
    QVERIFY(e.window.preview()->image() != preview);
}

void EditorTest::previewWithoutPicturesSaysWhy_data() {
    QTest::addColumn<QStringList>("picturesThere");
    QTest::addColumn<bool>("folderGiven");
    QTest::newRow("no folder found") << QStringList() << false;
    QTest::newRow("then.bmp missing") << QStringList{QStringLiteral("start.bmp")} << true;
    QTest::newRow("start.bmp missing") << QStringList{QStringLiteral("then.bmp")} << true;
}

void EditorTest::previewWithoutPicturesSaysWhy() {
    QFETCH(QStringList, picturesThere);
    QFETCH(bool, folderGiven);
    WorkDir pictures;
    for (const QString& name : picturesThere)
        QVERIFY(QFile::copy(assets(name.toLatin1().constData()), pictures.path(name)));
    const QString folder = folderGiven ? pictures.folderPath() : QString();
    const QString why = QStringLiteral("нет картинок программы start.bmp и then.bmp: просмотр "
                                       "невозможен");
    // Sliced, the run is over at once, whatever the time given.
    PreviewRun run(assetBytes("QWST.TVX"), 1, folder);
    QVERIFY(run.advance(QDeadlineTimer(0)));
    QCOMPARE(run.shot().error, why);
    QVERIFY(run.shot().image.isNull());
    const PreviewShot whole = renderQuestion(assetBytes("QWST.TVX"), 1, folder);
    QCOMPARE(whole.error, why);
    QVERIFY(whole.image.isNull());
    QCOMPARE(whole.shownNumber, 0);
}

void EditorTest::badInputLeavesEditorAsItWas_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("папка");
    QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("не обычный файл");
    QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("не обычный файл");
    QTest::newRow("binary") << QStringLiteral("binary") << QStringLiteral("не текстовый");
    QTest::newRow("huge") << QStringLiteral("huge") << QStringLiteral("больше 4 МБ");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("нет такого файла");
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

void EditorTest::failedSaveKeepsFileAndWork_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file where its folder should be") << QStringLiteral("folder");
    QTest::newRow("a device under the file's name") << QStringLiteral("device");
}

void EditorTest::failedSaveKeepsFileAndWork() {
    QFETCH(QString, kind);
    WorkDir dir;
    // A file where the test's folder should be, or a device of the test's own that takes no
    // byte (as /dev/full): neither can take the test.
    writeAll(dir.path("plain"), "x");
    QString target = dir.path("plain") + QStringLiteral("/QWST.TVX");
    if (kind == QLatin1String("device")) {
        target = dir.path("full");
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            QSKIP(qPrintable(QStringLiteral("no device node may be made here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    }
    const QString path = sampleCopy(dir);
    const QByteArray original = assetBytes("QWST.TVX");
    Editor e;
    QVERIFY(e.window.openFile(path));
    chooseRow(e.window.list(), 0);
    click(e.window.form()->textEdit());
    key(&e.window, Qt::Key_Home, Qt::ControlModifier);
    type(&e.window, QStringLiteral("Внимание! "));
    QVERIFY(e.window.document().isModified());

    {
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
    // The device is still a device: nothing took its place.
    if (kind == QLatin1String("device"))
        QVERIFY(!QFileInfo(target).isFile() && QFileInfo::exists(target));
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

    // Another test opened: the try of this one is no longer shown.
    WorkDir other;
    QVERIFY(e.window.openFile(sampleCopy(other)));
    QCOMPARE(shown->count(), 0);
}

namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

// `w`'s place in its window, when it lies whole inside every widget that holds it; else an
// empty rectangle.
QRect wholeInWindow(const QWidget* w, const QRect& inW) {
    const QRect r(w->mapTo(w->window(), inW.topLeft()), inW.size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!QRect(p->mapTo(w->window(), QPoint(0, 0)), p->size()).contains(r))
            return {};
    return r;
}

QAbstractButton* markOf(QuestionForm* form, Style style, int i) {
    return style == Style::SeveralRight ? static_cast<QAbstractButton*>(form->severalRight(i))
                                        : form->oneRight(i);
}

QList<bool> rights(const Question& q) {
    QList<bool> out;
    for (const Option& o : q.options)
        out << o.right;
    return out;
}

QFileDialog* shownFileDialog() {
    return shown<QFileDialog>();
}

QPushButton* buttonNamed(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

void EditorTest::fitsASchoolScreen_data() {
    QTest::addColumn<QSize>("size");
    // The room of a maximised window: the screen less a task bar of 30 pixels.
    QTest::newRow("1024 x 768") << QSize(1024, 738);
    QTest::newRow("1280 x 1024") << QSize(1280, 994);
    QTest::newRow("1366 x 768") << QSize(1366, 738);
}

void EditorTest::fitsASchoolScreen() {
    QFETCH(QSize, size);
    Editor e(Editor::Size::AsOpened);
    QVERIFY(e.window.openFile(assets("QWST.TVX")));
    // Every part of the window can be made that small.
    const QSize least = e.window.minimumSizeHint().expandedTo(e.window.minimumSize());
    QVERIFY2(least.width() <= 1024 && least.height() <= 738,
             qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
    e.window.resize(size);
    QTRY_COMPARE(e.window.size(), size);
    for (int row : {1, 2, 3}) {
        chooseRow(e.window.list(), row);
        e.window.checkNow();
        QCoreApplication::processEvents();
        // Every control of the list, the form, the findings and the preview lies whole in the
        // window, at no less than its least size.
        int controls = 0;
        for (QWidget* w : e.window.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                                 qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QListWidget*>(w) || qobject_cast<QTabBar*>(w);
            if (!control || !w->isVisible())
                continue;
            ++controls;
            QVERIFY2(!wholeInWindow(w, w->rect()).isEmpty(),
                     qPrintable(QStringLiteral("%1 «%2» is cut off")
                                    .arg(QString::fromLatin1(w->metaObject()->className()),
                                         w->objectName())));
            QVERIFY2(w->width() >= w->minimumSizeHint().width() || qobject_cast<QListWidget*>(w),
                     qPrintable(QString::fromLatin1(w->metaObject()->className())));
        }
        QVERIFY2(controls >= 10, qPrintable(QString::number(controls)));
        // The pupil's window whole: the program's picture, scaled as one where there is no room.
        const QImage real = e.window.preview()->image();
        QVERIFY(!real.isNull());
        PreviewPicture* picture = e.window.preview()->picture();
        const QRect shown = wholeInWindow(picture, picture->pictureRect());
        QVERIFY2(!shown.isEmpty(), "the preview is cut off");
        QVERIFY(shown.width() <= real.width() && shown.width() >= real.width() / 3);
        QVERIFY(std::abs(shown.width() * real.height() - shown.height() * real.width()) <=
                real.width() + real.height());
        const QImage expected =
            shown.size() == real.size()
                ? real
                : real.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(e.window.grab().toImage().copy(shown).convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
    }
}

void EditorTest::dividerKeepsFormAndListShowsWholeLine() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    Editor e(Editor::Size::AsOpened);
    e.window.resize(1024, 738);
    QVERIFY(e.window.openFile(path));
    QTRY_COMPARE(e.window.width(), 1024);
    // A first line longer than the list is wide.
    chooseRow(e.window.list(), 0);
    click(e.window.form()->textEdit());
    key(&e.window, Qt::Key_Home, Qt::ControlModifier);
    const QString line = QStringLiteral("Прочитайте внимательно: какой из городов, названных ниже, "
                                        "является столицей нашей страны? ");
    type(&e.window, line);
    const QString first = cp1251::decode(e.window.document().question(0).text[0]);
    QVERIFY(first.startsWith(line));
    QListWidgetItem* item = e.window.list()->item(0);
    QVERIFY(e.window.list()->fontMetrics().horizontalAdvance(item->text()) >
            e.window.list()->viewport()->width());
    QVERIFY2(item->toolTip().contains(first), qPrintable(item->toolTip()));

    // The divider between list and form dragged far to the right: the list widens, the form
    // keeps its room.
    auto* split = e.window.findChild<QSplitter*>(QStringLiteral("columns"));
    QVERIFY(split != nullptr);
    QSplitterHandle* handle = split->handle(1);
    const int listBefore = e.window.list()->width();
    const QPoint from = handle->mapTo(&e.window, handle->rect().center());
    const QPoint to(e.window.width() - 10, from.y());
    QWindow* win = e.window.windowHandle();
    QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, from);
    for (int x = from.x(); x < to.x(); x += 40)
        QTest::mouseMove(win, QPoint(x, from.y()));
    QTest::mouseMove(win, to);
    QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY2(e.window.list()->width() > listBefore + 100,
             qPrintable(QString::number(e.window.list()->width())));
    QuestionForm* form = e.window.form();
    QVERIFY(form->isVisible());
    QVERIFY2(form->width() >= 300 && form->width() >= form->minimumSizeHint().width(),
             qPrintable(QString::number(form->width())));
    QVERIFY(!wholeInWindow(form->textEdit(), form->textEdit()->rect()).isEmpty());
}

void EditorTest::marksTakeKeysAndLoseNoTyping_data() {
    QTest::addColumn<Style>("style");
    QTest::newRow("several right") << Style::SeveralRight;
    QTest::newRow("one right") << Style::OneRight;
}

void EditorTest::marksTakeKeysAndLoseNoTyping() {
    QFETCH(Style, style);
    Editor e;
    QWidget* w = &e.window;
    QuestionForm* form = e.window.form();
    key(w, Qt::Key(Qt::Key_0 + int(style)), Qt::ControlModifier | Qt::AltModifier);
    const int q = e.window.currentQuestion();
    QCOMPARE(q, 1);
    auto question = [&] { return e.window.document().question(q); };
    auto option = [&](int i) { return fromCp1251(question().options[size_t(i)].text); };
    QCOMPARE(focused(), form->textEdit());
    type(w, QStringLiteral("Столица?"));
    key(w, Qt::Key_Tab);
    QCOMPARE(focused(), form->optionEdit(style, 0));
    type(w, QStringLiteral("Мос"));
    key(w, Qt::Key_Tab);
    QCOMPARE(focused(), markOf(form, style, 0));
    // Letters typed while the mark has the keyboard go on the option's text.
    type(w, QStringLiteral("ква"));
    QCOMPARE(focused(), form->optionEdit(style, 0));
    QCOMPARE(option(0), QStringLiteral("Москва"));
    QCOMPARE(rights(question()), QList<bool>({false, false, false, false}));
    // Space sets the mark where the keyboard is; the arrows go to the mark below and back
    // without setting one.
    key(w, Qt::Key_Tab);
    key(w, Qt::Key_Space);
    QCOMPARE(rights(question()), QList<bool>({true, false, false, false}));
    key(w, Qt::Key_Down);
    QCOMPARE(focused(), markOf(form, style, 1));
    key(w, Qt::Key_Right);
    key(w, Qt::Key_End);
    key(w, Qt::Key_Up);
    QCOMPARE(focused(), markOf(form, style, 0));
    QCOMPARE(rights(question()), QList<bool>({true, false, false, false}));
    // Then the next option; Ctrl+Enter in its text sets its mark.
    key(w, Qt::Key_Tab);
    QCOMPARE(focused(), form->optionEdit(style, 1));
    type(w, QStringLiteral("Казань"));
    key(w, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(focused(), form->optionEdit(style, 1));
    QCOMPARE(option(1), QStringLiteral("Казань"));
    QCOMPARE(rights(question()), style == Style::SeveralRight
                                     ? QList<bool>({true, true, false, false})
                                     : QList<bool>({false, true, false, false}));
    QCOMPARE(markOf(form, style, 1)->isChecked(), true);
    // The form says how.
    bool told = false;
    for (QLabel* label : form->findChildren<QLabel*>())
        told =
            told || (label->isVisible() && label->text().contains(QStringLiteral("Ctrl+Enter")) &&
                     label->text().contains(QStringLiteral("Пробел")));
    QVERIFY(told);
}

void EditorTest::sixQuestionsTypedByKeyboardAlone() {
    WorkDir dir;
    Editor e;
    QWidget* w = &e.window;
    auto tab = [w](int times = 1) {
        for (int i = 0; i < times; ++i)
            key(w, Qt::Key_Tab);
    };
    auto text = [w](const char* t) { type(w, QString::fromUtf8(t)); };
    // A new test starts with the keyboard in its first question, one of one right option.
    text("Столица России?");
    key(w, Qt::Key_Return);
    text("Выберите один ответ.");
    tab();
    text("Москва");
    tab();
    key(w, Qt::Key_Space);
    tab();
    text("Казань");
    tab(2);
    text("Омск");
    tab(2);
    text("Тула");
    // Several right: one mark by Space on it, one by Ctrl+Enter from the text.
    key(w, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    text("Чётные числа?");
    tab();
    text("2");
    tab();
    key(w, Qt::Key_Space);
    tab();
    text("3");
    tab(2);
    text("4");
    key(w, Qt::Key_Return, Qt::ControlModifier);
    tab(2);
    text("5");
    // Matching: each item, then its partner.
    key(w, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    text("Страна и столица.");
    for (const char* t :
         {"Франция", "Париж", "Италия", "Рим", "Испания", "Мадрид", "Чили", "Сантьяго"}) {
        tab();
        text(t);
    }
    key(w, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
    text("Самое глубокое озеро?");
    tab();
    text("байкал");
    key(w, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    text("2 + 2 = ?");
    tab();
    text("3");
    tab(2);
    text("4");
    key(w, Qt::Key_Return, Qt::ControlModifier);
    tab(2);
    text("5");
    tab(2);
    text("22");
    key(w, Qt::Key_1, Qt::ControlModifier | Qt::AltModifier);
    text("Гласные буквы?");
    tab();
    text("А");
    tab();
    key(w, Qt::Key_Space);
    tab();
    text("Б");
    tab(2);
    text("О");
    tab();
    key(w, Qt::Key_Space);
    tab();
    text("Д");

    const QString path = dir.path("QWST.TVX");
    e.saveClean(path);
    if (QTest::currentTestFailed())
        return;
    const QStringList expected =
        utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "Выберите один ответ.", "END.",
                   "GOTHIC:", "+", "Москва", "-", "Казань", "-", "Омск", "-", "Тула", "END."}) +
        utf8Lines({"STYLE 1", "#", "QWST:", "Чётные числа?", "END.", "GOTHIC:", "+", "2", "-", "3",
                   "+", "4", "-", "5", "END."}) +
        utf8Lines({"STYLE 3", "#", "QWST:", "Страна и столица.", "END.", "GOTHIC:", "Франция",
                   "Италия", "Испания", "Чили", "Париж", "Рим", "Мадрид", "Сантьяго", "END."}) +
        utf8Lines({"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "END.", "GOTHIC:", "БАЙКАЛ",
                   "END."}) +
        utf8Lines({"STYLE 2", "#", "QWST:", "2 + 2 = ?", "END.", "GOTHIC:", "-", "3", "+", "4", "-",
                   "5", "-", "22", "END."}) +
        utf8Lines({"STYLE 1", "#", "QWST:", "Гласные буквы?", "END.", "GOTHIC:", "+", "А", "-", "Б",
                   "+", "О", "-", "Д", "END.", "EXIT"});
    QCOMPARE(linesOf(readAll(path)), expected);
}

void EditorTest::undoStepsStayApartAndEndsDoNotMove() {
    WorkDir dir;
    const QString path = sampleCopy(dir);
    Editor e;
    QVERIFY(e.window.openFile(path));
    QWidget* w = &e.window;
    QUndoStack& steps = e.window.document().undoStack();
    auto firstRow = [&](int q) { return fromCp1251(e.window.document().question(q).text[0]); };
    const QString first0 = firstRow(0);
    const QString first1 = firstRow(1);
    // The same field of two questions, one after the other: two steps, each named.
    for (int q : {0, 1}) {
        chooseRow(e.window.list(), q);
        click(e.window.form()->textEdit());
        key(w, Qt::Key_Home, Qt::ControlModifier);
        type(w, QStringLiteral("Н"));
        type(w, QStringLiteral("! "));
    }
    QCOMPARE(steps.count(), 2);
    QCOMPARE(e.window.action("undo")->text(),
             QStringLiteral("&Отменить: правка поля «текст вопроса», вопрос 2"));
    key(w, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(firstRow(1), first1);
    QCOMPARE(firstRow(0), QStringLiteral("Н! ") + first0);
    QCOMPARE(e.window.action("undo")->text(),
             QStringLiteral("&Отменить: правка поля «текст вопроса», вопрос 1"));
    QCOMPARE(e.window.action("redo")->text(),
             QStringLiteral("&Повторить: правка поля «текст вопроса», вопрос 2"));

    // "Вниз" on the last question and "Вверх" on the first move nothing and add no step.
    const QStringList before = e.listTexts();
    const int last = e.window.document().count() - 1;
    for (const auto& [row, button] :
         {std::pair{last, QStringLiteral("Вниз")}, std::pair{0, QStringLiteral("Вверх")}}) {
        chooseRow(e.window.list(), row);
        QPushButton* b = buttonNamed(w, button);
        QVERIFY(b != nullptr);
        click(b);
        QCOMPARE(e.listTexts(), before);
        QCOMPARE(e.window.list()->currentRow(), row);
        QCOMPARE(steps.count(), 2);
        QCOMPARE(steps.index(), 1);
    }
}

void EditorTest::unchangedFileKeepsItsBytes_data() {
    QTest::addColumn<bool>("editedAndUndone");
    QTest::newRow("opened and saved") << false;
    QTest::newRow("edited, undone, saved") << true;
}

void EditorTest::unchangedFileKeepsItsBytes() {
    QFETCH(bool, editedAndUndone);
    WorkDir dir;
    // The sample with bare line feeds, as a Linux editor leaves it: the program reads it, and
    // the editor would write CR LF.
    const QByteArray bare = assetBytes("QWST.TVX").replace("\r\n", "\n");
    const QString path = dir.path("QWST.TVX");
    writeAll(path, bare);
    Editor e;
    QVERIFY(e.window.openFile(path));
    QCOMPARE(e.window.lastCheck().errors, 0);
    QWidget* w = &e.window;
    if (editedAndUndone) {
        chooseRow(e.window.list(), 3);
        click(e.window.form()->textEdit());
        type(w, QStringLiteral("Новое "));
        QVERIFY(e.window.fileBytes() != bare);
        key(w, Qt::Key_Z, Qt::ControlModifier);
    }
    key(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(takeBoxes().isEmpty());
    QCOMPARE(readAll(path), bare);
    QVERIFY(!e.window.document().isModified());
}

void EditorTest::saveDialogsSuggestTheProgramsNames() {
    WorkDir dir;
    Editor e;
    QWidget* w = &e.window;
    // The file opened last gives a new test its folder.
    QVERIFY(e.window.openFile(sampleCopy(dir)));
    key(w, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(e.window.filePath().isEmpty());
    type(w, QStringLiteral("Столица?"));
    for (const char* option : {"Москва", "Казань", "Омск", "Тула"}) {
        key(w, Qt::Key_Tab);
        type(w, QString::fromUtf8(option));
        key(w, Qt::Key_Tab);
    }
    key(w, Qt::Key_Space);
    // "Сохранить как…" is Ctrl+Shift+S, shown in the file menu.
    QAction* saveAs = e.window.action("saveAs");
    QCOMPARE(saveAs->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QVERIFY(e.window.menuBar()->actions().first()->menu()->actions().contains(saveAs));

    // A new test: the dialog suggests the name the program reads; a name typed without an
    // extension gets it; the teacher is told once that the program will not see the file.
    auto saveThroughDialog = [&](Qt::KeyboardModifiers mods, const QString& suggested,
                                 const char* typed) {
        key(w, Qt::Key_S, mods);
        QFileDialog* dialog = shownFileDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->selectedFiles().value(0), suggested);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        if (typed) {
            QTest::keyClick(dialog->windowHandle(), Qt::Key_A, Qt::ControlModifier);
            type(dialog, QString::fromUtf8(typed));
        }
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        QTRY_VERIFY(shownFileDialog() == nullptr);
    };
    saveThroughDialog(Qt::ControlModifier, dir.path("QWST.TVX"), "черновик");
    QCOMPARE(e.window.filePath(), dir.path("черновик.TVX"));
    QVERIFY(readAll(dir.path("черновик.TVX")).startsWith("STYLE 2\r\n"));
    QStringList boxes = takeBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(QStringLiteral("читает только файл QWST.TVX")),
             qPrintable(boxes[0]));
    e.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    saveThroughDialog(Qt::ControlModifier | Qt::ShiftModifier, dir.path("черновик.TVX"), "второй");
    QCOMPARE(readAll(dir.path("второй.TVX")), readAll(dir.path("черновик.TVX")));
    QVERIFY(takeBoxes().isEmpty());

    // Export suggests the test's name with ".gift" and adds it to a name without one.
    e.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    key(w, Qt::Key_E, Qt::ControlModifier);
    QFileDialog* dialog = shownFileDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->selectedFiles().value(0), dir.path("второй.gift"));
    dialog->reject();
    QVERIFY(e.window.exportGift(dir.path("банк")));
    QVERIFY(readAll(dir.path("банк.gift")).contains("Москва"));
}

void EditorTest::bankOpensWithLeftOutListed_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bank");
    // The question that has only three options in the bank, so the editor pads it to four.
    QTest::addColumn<int>("padded");
    QTest::addColumn<QStringList>("remarks");
    // The bank's own format, which the test goes back out to.
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<QKeySequence>("exportKeys");
    QTest::addColumn<QString>("exportTitle");

    // In each bank a true-or-false question cannot come over.
    QTest::newRow("GIFT")
        << QStringLiteral("bank.gift")
        << QStringLiteral("// банк\n"
                          "::q1:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин}\n"
                          "\n"
                          "::q2:: Земля круглая. {T}\n"
                          "\n"
                          "::q3:: 2+2= {=4 ~3 ~5}\n")
               .toUtf8()
        << 1 << utf8Lines({"строка 4 (пропущен)", "Вопрос 2, строка 6 (изменён)", "взято 2 из 3"})
        << FileFormat::Gift << QKeySequence(Qt::CTRL | Qt::Key_E)
        << QStringLiteral("Экспорт в GIFT");
    QTest::newRow("Moodle XML")
        << QStringLiteral("bank.xml")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
                          "<question type=\"category\"><category><text>Гео</text></category>"
                          "</question>\n"
                          "<question type=\"multichoice\"><questiontext format=\"html\"><text>"
                          "<![CDATA[<p>Столица Франции?</p>]]></text></questiontext>"
                          "<answer fraction=\"100\"><text>Париж</text></answer>"
                          "<answer fraction=\"0\"><text>Рим</text></answer>"
                          "<answer fraction=\"0\"><text>Мадрид</text></answer></question>\n"
                          "<question type=\"truefalse\"><questiontext><text>Земля круглая."
                          "</text></questiontext></question>\n"
                          "<question type=\"shortanswer\"><questiontext><text>2+2=</text>"
                          "</questiontext><answer fraction=\"100\"><text>4</text></answer>"
                          "</question>\n</quiz>\n")
               .toUtf8()
        << 0
        << utf8Lines({"строка 5 (пропущен)", "верно/неверно", "Вопрос 1, строка 4 (изменён)",
                      "MOODLE XML переведён в вопросы программы: взято 2 из 3"})
        << FileFormat::MoodleXml << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)
        << QStringLiteral("Экспорт в Moodle XML");
}

void EditorTest::bankOpensWithLeftOutListed() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bank);
    QFETCH(int, padded);
    QFETCH(QStringList, remarks);
    QFETCH(FileFormat, format);
    QFETCH(QKeySequence, exportKeys);
    QFETCH(QString, exportTitle);
    WorkDir dir;
    const QString path = dir.path(name);
    writeAll(path, bank);
    Editor e;
    QVERIFY(e.window.openFile(path));
    // Two of the three questions come over, the one of three options padded to four.
    QCOMPARE(e.window.document().count(), 2);
    QCOMPARE(fromCp1251(e.window.document().question(padded).options[3].text),
             QStringLiteral("Нет верного ответа"));
    QStringList shown;
    for (int i = 0; i < e.window.remarksList()->count(); ++i)
        shown << e.window.remarksList()->item(i)->text();
    const QString all = shown.join(QLatin1Char('\n'));
    for (const QString& remark : remarks)
        QVERIFY2(all.contains(remark), qPrintable(all + QStringLiteral("\n  expected: ") + remark));
    // A converted test has no question file yet: the editor keeps the bank's name and writes
    // nothing by itself.
    QCOMPARE(e.window.filePath(), path);
    // The export to the bank's format is on the menu, and suggests the test's name.
    e.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&e.window));
    QTest::keySequence(e.window.windowHandle(), exportKeys);
    QFileDialog* dialog = shownFileDialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), exportTitle);
    QCOMPARE(dialog->selectedFiles().value(0), path);
    dialog->reject();
    // The test goes out in that format and reads back the same, the bank it came from untouched.
    if (format == FileFormat::Gift) {
        QVERIFY(e.window.exportGift(dir.path("экспорт")));
        QCOMPARE(readGift(readAll(dir.path("экспорт.gift"))).test, e.window.document().test());
    } else {
        QVERIFY(e.window.exportMoodleXml(dir.path("экспорт")));
        QCOMPARE(readMoodleXml(readAll(dir.path("экспорт.xml"))).test, e.window.document().test());
    }
    QCOMPARE(readAll(path), bank);
}

void EditorTest::remarkTakesTeacherToItsQuestion() {
    WorkDir dir;
    // A bank of five-option questions, as many teachers write them, and a question that cannot
    // come over.
    const QString path = dir.path("bank.gift");
    writeAll(path, QStringLiteral("::q1:: Столица Франции? {=Париж ~Рим ~Мадрид ~Берлин ~Осло}\n\n"
                                  "::q2:: Земля круглая. {T}\n\n"
                                  "::q3:: Столица Италии? {~Париж =Рим ~Мадрид ~Осло ~Прага}\n\n"
                                  "::q4:: Столица Испании? {~Рим =Мадрид ~Осло ~Берлин ~Вена}\n")
                       .toUtf8());
    Editor e;
    QVERIFY(e.window.openFile(path));
    // Every question with five options is in the test, fitted to four: the right one kept.
    QCOMPARE(e.window.document().count(), 3);
    QCOMPARE(fromCp1251(e.window.document().question(2).options[1].text), QStringLiteral("Мадрид"));
    QVERIFY(e.window.document().question(2).options[1].right);
    QListWidget* remarks = e.window.remarksList();
    QVERIFY(remarks->isVisible());
    QStringList texts;
    for (int i = 0; i < remarks->count(); ++i)
        texts << remarks->item(i)->text();
    auto itemAbout = [&](const QString& start) -> QListWidgetItem* {
        for (int i = 0; i < remarks->count(); ++i)
            if (remarks->item(i)->text().startsWith(start))
                return remarks->item(i);
        return nullptr;
    };
    QListWidgetItem* third = itemAbout(QStringLiteral("Вопрос 3, строка 7"));
    QVERIFY2(third != nullptr, qPrintable(texts.join(QLatin1Char('\n'))));
    QVERIFY2(third->text().contains(QStringLiteral("Вена")), qPrintable(third->text()));
    QListWidgetItem* leftOut = itemAbout(QStringLiteral("строка 3 (пропущен)"));
    QVERIFY2(leftOut != nullptr, qPrintable(texts.join(QLatin1Char('\n'))));
    auto clickItem = [&](QListWidgetItem* item) {
        remarks->scrollToItem(item);
        const QRect r = remarks->visualItemRect(item);
        QTest::mouseClick(e.window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          remarks->viewport()->mapTo(&e.window, r.center()));
    };
    chooseRow(e.window.list(), 0);
    // One click on the remark selects its question in the list and the form.
    clickItem(third);
    QCOMPARE(e.window.list()->currentRow(), 2);
    QCOMPARE(e.window.form()->current(), 2);
    // A remark about a question that did not come over leaves the selection be.
    clickItem(leftOut);
    QCOMPARE(e.window.list()->currentRow(), 2);
}

void EditorTest::checkAndPreviewFollowAfterPause() {
    WorkDir dir;
    Editor e;
    QVERIFY(e.window.openFile(sampleCopy(dir)));
    chooseRow(e.window.list(), 1);
    e.window.checkNow();
    const QImage before = e.window.preview()->image();
    const Place emptied{1, Place::Field::Option, 0};
    auto findingAt = [&](const Place& place) {
        for (const EditorFinding& f : e.window.lastCheck().findings)
            if (f.place == place)
                return true;
        return false;
    };
    QVERIFY(!findingAt(emptied));
    // The first option emptied from the keyboard; nothing more is done.
    click(e.window.form()->optionEdit(Style::SeveralRight, 0));
    key(&e.window, Qt::Key_A, Qt::ControlModifier);
    key(&e.window, Qt::Key_Backspace);
    QCOMPARE(e.window.document().question(1).options[0].text, Bytes());
    // After the pause the check finds it and the preview shows the edited question, the same
    // as a check made at once.
    QTRY_VERIFY(findingAt(emptied));
    QTRY_VERIFY(e.window.preview()->image() != before);
    const QImage later = e.window.preview()->image();
    const int errors = e.window.lastCheck().errors;
    e.window.checkNow();
    QCOMPARE(e.window.preview()->image(), later);
    QCOMPARE(e.window.lastCheck().errors, errors);
}

QTEST_MAIN(EditorTest)
#include "tst_editor.moc"
