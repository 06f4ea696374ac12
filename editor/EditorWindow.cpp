/*
 * Joins the edited test to what the teacher sees: the question list, the form, the findings, the
 * preview and a trial run as a pupil. Edits go to doc_, whose signals refresh the list and restart
 * checkTimer_; when that fires, the test is checked, on a thread if no result can be reused, and
 * the preview is drawn in slices on the event loop. checkSerial_ ties a result to the state it was
 * computed from, and a thread's result with an old number is dropped. Dialogs here are opened
 * without waiting, so the steps that follow an answer are passed along as callbacks.
 */
#include "EditorWindow.h"

#include "Cp1251.h"
#include "GiftWriter.h"
#include "MoodleXmlWriter.h"
#include "PreviewPane.h"
#include "PreviewRenderer.h"
#include "PupilTry.h"
#include "QuestionFileWriter.h"
#include "QuestionForm.h"
#include "QuestionList.h"
#include "Session.h"
#include "TestFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pause after the last change before the test is checked and the preview drawn again.
constexpr int kCheckPauseMs = 300;
// The longest slice of the way to a question's preview, between two looks at the teacher's keys.
constexpr int kPreviewSliceMs = 8;
// Paths beyond this number drop off the old end of the list in rememberRecent.
constexpr int kRecentFiles = 8;
// Shared by rememberRecent, workFolder and fillRecentMenu; under another key the lists already
// stored would no longer be found.
constexpr const char* kRecentKey = "recentFiles";
// The one question file the program reads, in its own folder.
constexpr const char* kProgramFile = files::kQuestions;

// `path` with `suffix` added when its file name has none.
QString withSuffix(const QString& path, const char* suffix) {
    // The suffix is whatever follows the last dot: "test" becomes "test.TVX", while "test.v2"
    // counts as having one and stays as it is. An empty path stays empty, so it does not turn into
    // a file named ".TVX".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + QLatin1String(suffix);
}

// With no default in the switch, a compiler can warn when a style is added without a name. A value
// outside the four cases gives an empty string.
QString styleName(Style style) {
    switch (style) {
    case Style::SeveralRight:
        return EditorWindow::tr("несколько верных");
    case Style::OneRight:
        return EditorWindow::tr("один верный");
    case Style::Matching:
        return EditorWindow::tr("соединение");
    case Style::TypedAnswer:
        return EditorWindow::tr("ввод ответа");
    }
    return {};
}

// The whole text of a question, every row, for the list's tooltip: the list shows the first row
// as far as it fits.
QString fullText(const Question& question) {
    QStringList rows;
    for (const Bytes& row : question.text)
        rows << cp1251::decode(row);
    return rows.join(QLatin1Char('\n'));
}

// Questions count from 0 in the code and from 1 on screen: q = 0 with one right answer and no text
// reads "1. [один верный] (без текста)".
QString listText(int q, const Question& question) {
    // A question may have no text rows, so row 0 is read only after the test for empty.
    const QString first = question.text.empty() ? QString() : cp1251::decode(question.text[0]);
    // The question's text goes in last. Put in earlier, a "%2" or "%3" typed by the teacher would
    // be taken for a placeholder by the next arg.
    return QStringLiteral("%1. [%2] %3")
        .arg(q + 1)
        .arg(styleName(question.style))
        .arg(first.isEmpty() ? EditorWindow::tr("(без текста)") : first);
}

// Opens a standard box without a loop of its own; `then` gets the button pressed.
void askBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault,
            std::function<void(QMessageBox::StandardButton)> then) {
    // The box lives on the heap and deletes itself on closing, because this function returns while
    // it is still on screen. For the same reason whatever `then` needs must be captured by value.
    auto* box = new QMessageBox(icon, title, text, buttons, parent);
    box->setDefaultButton(byDefault);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The parent is the receiver, so the connection goes with it and `then` is not called on a
    // window already destroyed.
    QObject::connect(box, &QMessageBox::finished, parent,
                     [box, then](int) { then(box->standardButton(box->clickedButton())); });
    box->open();
}

} // namespace

EditorWindow::EditorWindow(QWidget* parent)
    : QMainWindow(parent)
    , try_(std::make_unique<PupilTry>()) {
    // Widgets and actions must both exist before the document's signals are connected and newTest
    // runs: the handlers use list_, form_ and the named actions without testing for null.
    buildWidgets();
    buildActions();
    checkTimer_.setSingleShot(true);
    checkTimer_.setInterval(kCheckPauseMs);
    connect(&checkTimer_, &QTimer::timeout, this, &EditorWindow::checkAfterPause);
    connect(&previewTick_, &QTimer::timeout, this, &EditorWindow::advancePreview);
    connect(&doc_, &EditorDocument::changed, this, [this] {
        // What is being checked or drawn is of the test as it was.
        ++checkSerial_;
        stopPreview();
        // Starting a timer that already runs begins its pause again: keystrokes 100 ms apart lead
        // to one check, 300 ms after the last of them.
        checkTimer_.start();
        updateTitle();
        updateActions();
    });
    connect(&doc_, &EditorDocument::questionChanged, this, &EditorWindow::refreshListRow);
    connect(&doc_, &EditorDocument::listChanged, this, &EditorWindow::refreshList);
    connect(try_.get(), &PupilTry::finished, this, [this] {
        auto* out = tabs_->findChild<QListWidget*>(QStringLiteral("tryLog"));
        out->clear();
        // An error does not hide the log: the rows the trial did leave are listed below it.
        if (!try_->error().isEmpty())
            out->addItem(tr("Проба не удалась: %1").arg(try_->error()));
        out->addItem(tr("Журнал результатов пробы:"));
        out->addItems(try_->logLines());
        out->addItem(try_->grade().isEmpty() ? tr("Оценки нет: тест не пройден до конца.")
                                             : tr("Итог пробы — %1").arg(try_->grade()));
        tabs_->setCurrentWidget(out);
        statusBar()->showMessage(tr("Проба окончена"), 5000);
    });
    newTest();
    // Roomy where the screen allows, within it where it is small: every part has a small
    // minimum, the preview is drawn smaller where there is no room, and the window fits a
    // school's 1024 by 768 screen, task bar included.
    QSize size(1440, 960);
    // There may be no primary screen, and then the full size stands. Otherwise width and height
    // are limited separately: a free area of 1024 by 728 gives a window of 1024 by 728.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
}

EditorWindow::~EditorWindow() {
    // The widgets refer to the document and the timer, which go before the base class deletes
    // its children: they go first, with nothing more to tell them.
    disconnect(&doc_, nullptr, nullptr, nullptr);
    checkTimer_.stop();
    stopPreview();
    // The finished handler works on this window, so it is cut off first. The thread is then waited
    // for, since destroying a running QThread ends the program, and deleted here because the
    // handler that would have done it no longer runs.
    if (checkThread_) {
        disconnect(checkThread_, nullptr, this, nullptr);
        checkThread_->wait();
        delete checkThread_;
    }
    // Taking the central widget passes its ownership to the caller, so the columns are destroyed
    // here, while doc_ is still alive.
    delete takeCentralWidget();
}

void EditorWindow::buildWidgets() {
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("columns"));
    // A divider dragged as far as it goes leaves each column at its minimum, never gone.
    split->setChildrenCollapsible(false);

    auto* left = new QWidget(split);
    auto* leftBox = new QVBoxLayout(left);
    leftBox->addWidget(new QLabel(tr("Вопросы теста:"), left));
    list_ = new QuestionList(left);
    list_->setObjectName(QStringLiteral("questions"));
    list_->setMinimumWidth(150);
    // Rows of one height: the list lays out thousands of questions without measuring each.
    list_->setUniformItemSizes(true);
    // A first line longer than the list is wide ends in "…"; the tooltip holds the whole text,
    // and the list can be widened by its divider.
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftBox->addWidget(list_, 1);
    auto* buttons = new QGridLayout;
    auto* add = new QToolButton(left);
    add->setText(tr("Добавить"));
    add->setPopupMode(QToolButton::InstantPopup);
    auto* addMenu = new QMenu(add);
    // Relies on the styles being numbered 1 to 4 without gaps. A fifth style needs this bound
    // raised, and the one in buildActions too.
    for (int s = 1; s <= 4; ++s) {
        const auto style = static_cast<Style>(s);
        addMenu->addAction(tr("Вопрос: %1").arg(styleName(style)), this,
                           [this, style] { addQuestion(style); });
    }
    add->setMenu(addMenu);
    buttons->addWidget(add, 0, 0);
    // Captures the locals by reference, so it can be called only while this method runs. The slots
    // handed to it outlive the method and capture just `this`.
    auto button = [&](const QString& text, int row, int col, auto slot) {
        auto* b = new QPushButton(text, left);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b, row, col);
        return b;
    };
    // Two buttons a row keep the column narrow: with the form and the pupil's window at its real
    // size, the editor still fits a screen 1366 pixels wide.
    button(tr("Копия"), 0, 1, [this] { duplicateQuestion(); });
    button(tr("Удалить"), 1, 0, [this] { deleteQuestion(); });
    button(tr("Вверх"), 2, 0, [this] { moveCurrent(-1); });
    button(tr("Вниз"), 2, 1, [this] { moveCurrent(+1); });
    leftBox->addLayout(buttons);
    // Choosing a question leaves checkSerial_ alone: when the pause ends, checkAfterPause can see
    // that the last check still holds and draw the preview without checking again. The old
    // picture's run is stopped at once, as it is of another question.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        form_->show(row);
        updateActions();
        stopPreview();
        checkTimer_.start();
    });
    // The request goes to the document, as the menu's moves do, and the rows are filled again from
    // listChanged. The order of questions is thus kept in one place.
    connect(list_, &QuestionList::moveRequested, &doc_, &EditorDocument::move);

    form_ = new QuestionForm(doc_, split);
    form_->setMinimumWidth(360);

    auto* right = new QWidget(split);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    preview_ = new PreviewPane(right);
    rightBox->addWidget(preview_, 3);
    tabs_ = new QTabWidget(right);
    findings_ = new QListWidget(tabs_);
    findings_->setObjectName(QStringLiteral("findings"));
    findings_->setWordWrap(true);
    // What activates an item differs between platforms: a double click, a single click or Enter.
    // Both signals are taken so that one click is enough everywhere; where both come, the same
    // place is selected twice.
    connect(findings_, &QListWidget::itemActivated, this, &EditorWindow::selectFinding);
    connect(findings_, &QListWidget::itemClicked, this, &EditorWindow::selectFinding);
    remarks_ = new QListWidget(tabs_);
    remarks_->setObjectName(QStringLiteral("remarks"));
    remarks_->setWordWrap(true);
    // A remark about a question takes the teacher to it.
    connect(remarks_, &QListWidget::itemActivated, this, &EditorWindow::selectRemark);
    connect(remarks_, &QListWidget::itemClicked, this, &EditorWindow::selectRemark);
    // No member points to this list: tryLog() and the handler of the trial's end find it by its
    // object name, so the name must be the same in all three places.
    auto* tryLog = new QListWidget(tabs_);
    tryLog->setObjectName(QStringLiteral("tryLog"));
    tabs_->addTab(findings_, tr("Проверка"));
    tabs_->addTab(remarks_, tr("При открытии"));
    tabs_->addTab(tryLog, tr("Проба ученика"));
    rightBox->addWidget(tabs_, 2);

    right->setMinimumWidth(220);
    // Where the screen is wide enough, the preview column holds the pupil's window (688 pixels)
    // at its real size; else the picture is drawn smaller.
    split->setSizes({230, 470, 720});
    // The indices follow the order in which the columns were created in the splitter: 0 the list,
    // 1 the form, 2 the preview with its tabs. The sizes above add up to 1420, which leaves 20 of
    // the 1440 pixels wanted in the constructor for dividers and edges.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 3);
    setCentralWidget(split);
    summary_ = new QLabel(this);
    statusBar()->addPermanentWidget(summary_, 1);
}

void EditorWindow::buildActions() {
    // The object name is the key by which action() finds it later. Renaming one here without its
    // use in updateActions would leave a null pointer there.
    auto make = [this](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = menuBar()->addMenu(tr("&Файл"));
    file->addAction(make("new", tr("&Новый тест"), QKeySequence::New,
                         [this] { whenChangesSettled([this] { newTest(); }); }));
    file->addAction(make("open", tr("&Открыть…"), QKeySequence::Open, [this] { askOpen(); }));
    recentMenu_ = file->addMenu(tr("&Недавние"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &EditorWindow::fillRecentMenu);
    // An empty path means the test's own file, or a question for the name when it has none.
    file->addAction(make("save", tr("&Сохранить"), QKeySequence::Save, [this] { saveTo({}); }));
    file->addAction(make("saveAs", tr("Сохранить &как…"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { askSaveAs(); }));
    file->addAction(make("exportGift", tr("&Экспорт в GIFT…"), QKeySequence(tr("Ctrl+E")),
                         [this] { askExport(FileFormat::Gift); }));
    file->addAction(make("exportMoodle", tr("Экспорт в &Moodle XML…"),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                         [this] { askExport(FileFormat::MoodleXml); }));
    file->addSeparator();
    file->addAction(make("quit", tr("В&ыход"), QKeySequence::Quit, [this] { close(); }));

    QMenu* edit = menuBar()->addMenu(tr("&Правка"));
    // "Отменить: правка поля «вариант 2», вопрос 3": the step is named after what it undoes.
    auto stepAction = [this](const char* name, const QString& text, bool isUndo) {
        QUndoStack* stack = &doc_.undoStack();
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        // Reads both the text and the state from the stack afresh, so it does not matter which of
        // the signals below comes first or that several come for one step.
        auto follow = [a, stack, text, isUndo] {
            const QString step = isUndo ? stack->undoText() : stack->redoText();
            // Both values go in with one arg call, which does not look for placeholders in what it
            // has put in; a step's name may hold a percent sign.
            a->setText(step.isEmpty() ? text : tr("%1: %2").arg(text, step));
            a->setEnabled(isUndo ? stack->canUndo() : stack->canRedo());
        };
        connect(stack, &QUndoStack::indexChanged, a, follow);
        connect(stack, &QUndoStack::undoTextChanged, a, follow);
        connect(stack, &QUndoStack::redoTextChanged, a, follow);
        connect(a, &QAction::triggered, stack, isUndo ? &QUndoStack::undo : &QUndoStack::redo);
        // No signal has come yet, so the first text and state are set by hand.
        follow();
        return a;
    };
    QAction* undo = stepAction("undo", tr("&Отменить"), true);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = stepAction("redo", tr("&Повторить"), false);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QMenu* add = edit->addMenu(tr("&Добавить вопрос"));
    for (int s = 1; s <= 4; ++s) {
        const auto style = static_cast<Style>(s);
        QAction* a = add->addAction(tr("%1: %2").arg(s).arg(styleName(style)), this,
                                    [this, style] { addQuestion(style); });
        a->setObjectName(QStringLiteral("add%1").arg(s));
        // The digit keys have consecutive codes: s = 3 gives Ctrl+Alt+3.
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | (Qt::Key_0 + s)));
    }
    edit->addAction(make("duplicate", tr("&Копия вопроса"), QKeySequence(Qt::CTRL | Qt::Key_D),
                         [this] { duplicateQuestion(); }));
    edit->addAction(make("delete", tr("&Удалить вопрос"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                         [this] { deleteQuestion(); }));
    edit->addAction(make("moveUp", tr("Переместить &вверх"), QKeySequence(Qt::CTRL | Qt::Key_Up),
                         [this] { moveCurrent(-1); }));
    edit->addAction(make("moveDown", tr("Переместить в&низ"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                         [this] { moveCurrent(+1); }));

    QMenu* test = menuBar()->addMenu(tr("&Тест"));
    test->addAction(make("tryAsPupil", tr("&Пройти как ученик"), QKeySequence(Qt::Key_F5),
                         [this] { tryAsPupil(); }));
    test->addAction(make("checkNow", tr("Проверить &сейчас"), QKeySequence(Qt::Key_F7),
                         [this] { checkNow(); }));
    // Must stay last: findChildren sees the actions made so far, at any depth under the window.
    // One created below this would miss both the window-wide shortcut and its place in the
    // window's own list of actions.
    for (QAction* a : findChildren<QAction*>())
        a->setShortcutContext(Qt::WindowShortcut);
    addActions(findChildren<QAction*>());
}

// Gives null for an unknown name, and updateActions does not test for that.
QAction* EditorWindow::action(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

// A row's number is the question's index, because refreshList adds one row per question in order.
// It is -1 when nothing is selected.
int EditorWindow::currentQuestion() const {
    return list_->currentRow();
}

void EditorWindow::refreshList(int current) {
    // Clearing and filling would emit currentRowChanged on the way and send the form through rows
    // that are about to go. With the signals blocked, the form and the actions are brought up to
    // date by hand below.
    const QSignalBlocker block(list_);
    list_->clear();
    for (int q = 0; q < doc_.count(); ++q) {
        auto* item = new QListWidgetItem(listText(q, doc_.question(q)), list_);
        item->setToolTip(fullText(doc_.question(q)));
    }
    list_->setCurrentRow(current);
    form_->show(current);
    updateActions();
}

void EditorWindow::refreshListRow(int q) {
    if (QListWidgetItem* item = list_->item(q)) {
        const QString text = listText(q, doc_.question(q));
        // Only a row whose text changed is touched: a keystroke in an option leaves it be.
        if (item->text() != text)
            item->setText(text);
        const QString tip = fullText(doc_.question(q));
        if (item->toolTip() != tip)
            item->setToolTip(tip);
    }
    // A change can reach a question that is not on show, as when undo takes back an edit made in
    // question 5 while question 2 is open. That question is brought up so the teacher sees what
    // changed; signals are blocked, so the form is told directly.
    if (q != list_->currentRow()) {
        const QSignalBlocker block(list_);
        list_->setCurrentRow(q);
        form_->show(q);
    }
}

// Checks and draws before it returns, unlike checkAfterPause: saveTo reads check_ on its next
// line, and a result that came later would let errors through unasked.
void EditorWindow::checkNow() {
    checkTimer_.stop();
    stopPreview();
    ++checkSerial_; // a check still running beside the editor comes too late
    // Until the teacher changes something, the file on disk is what the pupil would get. Its
    // check is kept with the bytes it is of: choosing another question does not walk it again.
    if (doc_.isUnchanged() && !doc_.originalBytes().isEmpty()) {
        if (checkedBytes_ != doc_.originalBytes()) {
            bytesCheck_ = checkFileBytes(doc_.originalBytes());
            checkedBytes_ = doc_.originalBytes();
        }
        check_ = checkOfBytes();
    } else {
        check_ = checkTest(doc_.entries());
    }
    // These two are set together with check_: while checkedSerial_ equals checkSerial_,
    // checkedFile_ holds the bytes of the test as it is now, and checkAfterPause can draw from
    // them.
    checkedSerial_ = checkSerial_;
    checkedFile_ = fileBytes();
    showFindings();
    const int q = currentQuestion();
    if (q < 0) {
        preview_->clear(tr("Нет вопроса для просмотра."));
        return;
    }
    preview_->showShot(renderQuestion(checkedFile_, q, picturesFolder(path_)), q);
}

TestCheck EditorWindow::checkOfBytes() const {
    // Works on a copy: bytesCheck_ is kept for later calls, and findings added to it directly
    // would pile up with each call.
    TestCheck check = bytesCheck_;
    check.addFormFindings(doc_.entries());
    // The added findings stand at the end, so they are sorted in by question. Question numbers -1,
    // 0, 2 followed by an added 0 become -1, 0, 0, 2: findings on the whole file come first, and a
    // stable sort keeps the added one after the earlier one of the same question.
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const EditorFinding& a, const EditorFinding& b) {
                         return a.place.question < b.place.question;
                     });
    return check;
}

void EditorWindow::checkAfterPause() {
    // The finished handler below also calls this directly, perhaps with the timer still running;
    // stopping it saves a second check of the same state.
    checkTimer_.stop();
    if (checkedSerial_ == checkSerial_ && !checkedFile_.isEmpty()) {
        // Nothing changed since the last check: another question chosen needs its preview only.
        startPreview(checkedFile_);
        return;
    }
    // The bytes are empty for a test that was not read from a question file, and such a test is
    // checked from its entries.
    const bool fromFile = doc_.isUnchanged() && !doc_.originalBytes().isEmpty();
    // The walk of these very bytes is already known, for instance after undo has led back to the
    // opened test. Only the findings from the entries are added again, which needs no thread.
    if (fromFile && checkedBytes_ == doc_.originalBytes()) {
        check_ = checkOfBytes();
        showFindings();
        startPreview(doc_.originalBytes());
        return;
    }
    if (checkThread_) {
        // One check at a time; the test as it is now is checked when this one is back.
        checkAgain_ = true;
        return;
    }
    // The walk of a big test takes longer than a frame: it runs beside the editor, on a copy of
    // the test, and the teacher types on. A change made meanwhile makes its result stale.
    struct Result {
        TestCheck check;
        QByteArray bytes;
    };
    // Owned by both lambdas, so it lives as long as either needs it. The worker fills it and the
    // window reads it after the thread has finished, so no lock is needed.
    auto result = std::make_shared<Result>();
    // The run takes a number of its own. If it is 7 and a key pressed meanwhile makes the counter
    // 8, the result of run 7 is dropped.
    const quint64 serial = ++checkSerial_;
    // checkThread_ also serves as the sign that a check is running. The entries and bytes are
    // copied here, on the window's thread; the worker must not touch doc_ or a widget, which go on
    // changing beside it.
    checkThread_ = QThread::create(
        [result, fromFile, entries = doc_.entries(), original = doc_.originalBytes()] {
            if (fromFile) {
                result->bytes = original;
                result->check = checkFileBytes(original);
                return;
            }
            TestModel test;
            for (const EditedQuestion& e : entries)
                test.questions.push_back(e.question);
            result->bytes = writeQuestionFile(test);
            result->check = checkTest(entries);
        });
    // With the window as receiver this runs on the window's thread, where members and widgets may
    // be used.
    connect(checkThread_, &QThread::finished, this, [this, result, serial, fromFile] {
        checkThread_->deleteLater();
        // Cleared before the call at the end, which would otherwise take the finished thread for a
        // running one and put the check off again.
        checkThread_ = nullptr;
        if (serial == checkSerial_) {
            if (fromFile) {
                // checkOfBytes builds its answer from bytesCheck_, so that is stored first.
                bytesCheck_ = result->check;
                checkedBytes_ = result->bytes;
                check_ = checkOfBytes();
            } else {
                check_ = result->check;
            }
            checkedSerial_ = serial;
            checkedFile_ = result->bytes;
            showFindings();
            startPreview(result->bytes);
        }
        // Done for a stale result as well, since this is how the newer state gets its check. When
        // no second check was asked for, a change has left the timer running and checkNow has
        // already checked for itself.
        if (checkAgain_) {
            checkAgain_ = false;
            checkAfterPause();
        }
    });
    checkThread_->start();
}

void EditorWindow::startPreview(const QByteArray& bytes) {
    stopPreview();
    const int q = currentQuestion();
    if (q < 0) {
        preview_->clear(tr("Нет вопроса для просмотра."));
        return;
    }
    previewRun_ = std::make_unique<PreviewRun>(bytes, q, picturesFolder(path_));
    // A timer of zero fires each time the event loop has nothing else waiting, so keys and
    // redrawing come in between the slices.
    previewTick_.start(0);
}

void EditorWindow::advancePreview() {
    // While the drawing is unfinished advance returns false and the timer simply fires again, each
    // time with 8 ms to spend.
    if (!previewRun_ || !previewRun_->advance(QDeadlineTimer(kPreviewSliceMs))) {
        if (!previewRun_)
            previewTick_.stop();
        return;
    }
    // The shot and the question's number come from the run, so both must be read before
    // stopPreview destroys it.
    preview_->showShot(previewRun_->shot(), previewRun_->question());
    stopPreview();
}

// May be called with no run under way; stopping an idle timer and resetting an empty pointer do
// nothing.
void EditorWindow::stopPreview() {
    previewTick_.stop();
    previewRun_.reset();
}

// The choice between the original bytes and newly written ones is also made in checkNow,
// checkAfterPause and writeFile. They must agree, or the test checked and shown would differ from
// the one saved.
QByteArray EditorWindow::fileBytes() const {
    return doc_.isUnchanged() && !doc_.originalBytes().isEmpty() ? doc_.originalBytes()
                                                                 : writeQuestionFile(doc_.test());
}

void EditorWindow::showFindings() {
    findings_->clear();
    for (const EditorFinding& f : check_.findings) {
        const bool error = f.severity == Finding::Severity::Error;
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 — %2: %3")
                .arg(TestCheck::placeName(f.place), TestCheck::severityName(f.severity), f.text),
            findings_);
        item->setForeground(error ? QColor(0xb0, 0, 0) : QColor(0x80, 0x60, 0));
        // Question, field and index, in the order in which selectFinding reads them back.
        item->setData(Qt::UserRole, QVariantList{f.place.question, static_cast<int>(f.place.field),
                                                 f.place.index});
    }
    // This row carries no place, so a click on it ends at the size test in selectFinding.
    if (check_.findings.empty())
        findings_->addItem(tr("Ошибок нет: тест пройдёт так, как задуман."));
    summary_->setText(check_.summary());
}

void EditorWindow::selectFinding(QListWidgetItem* item) {
    const QVariantList data = item->data(Qt::UserRole).toList();
    if (data.size() != 3)
        return;
    const Place place{data[0].toInt(), static_cast<Place::Field>(data[1].toInt()), data[2].toInt()};
    // Findings on the whole file have question -1. The upper bound matters too: after a deletion
    // the old findings stay listed until the next check and may name a question that is gone.
    if (place.question < 0 || place.question >= doc_.count())
        return;
    // The row comes first: its signal makes the form show that question, and then the field can be
    // selected in it.
    list_->setCurrentRow(place.question);
    form_->select(place);
}

void EditorWindow::selectRemark(QListWidgetItem* item) {
    const QVariant question = item->data(Qt::UserRole);
    // Notes and export messages are added as plain text without a question number, and a click on
    // them does nothing.
    if (!question.isValid())
        return;
    const int q = question.toInt();
    // The number was stored when the test was opened, and questions may have been deleted since.
    if (q < 0 || q >= doc_.count())
        return;
    list_->setCurrentRow(q);
    list_->scrollToItem(list_->item(q));
}

QListWidget* EditorWindow::tryLog() const {
    return tabs_->findChild<QListWidget*>(QStringLiteral("tryLog"));
}

void EditorWindow::updateTitle() {
    const QString name = path_.isEmpty() ? tr("Новый тест") : QFileInfo(path_).fileName();
    // Qt shows "[*]" as the mark of unsaved changes while windowModified is set, and as nothing
    // otherwise.
    setWindowTitle(tr("%1[*] — Редактор тестов").arg(name));
    setWindowModified(doc_.isModified());
}

void EditorWindow::updateActions() {
    const int q = currentQuestion();
    action("duplicate")->setEnabled(q >= 0);
    action("delete")->setEnabled(q >= 0);
    action("moveUp")->setEnabled(q > 0);
    // With three questions and q = 2, 2 + 1 is not below 3, so the last one cannot go down. With
    // no selection q is -1 and the four actions are off.
    action("moveDown")->setEnabled(q >= 0 && q + 1 < doc_.count());
}

void EditorWindow::addQuestion(Style style) {
    // With nothing selected this is -1 + 1 = 0, so the question goes to the top.
    const int at = currentQuestion() + 1;
    doc_.insert(at, {EditorDocument::blank(style), {}}, tr("Новый вопрос"));
    form_->select({at, Place::Field::Text, 0});
}

void EditorWindow::duplicateQuestion() {
    const int q = currentQuestion();
    // The whole entry is copied, so the notes on characters that could not be encoded go with the
    // copy.
    if (q >= 0)
        doc_.insert(q + 1, doc_.entry(q), tr("Копия вопроса"));
}

void EditorWindow::deleteQuestion() {
    const int q = currentQuestion();
    if (q >= 0)
        doc_.remove(q);
}

void EditorWindow::moveCurrent(int by) {
    const int q = currentQuestion();
    doc_.move(q, q + by);
}

// Drops the test in hand without asking; the menu reaches this through whenChangesSettled.
void EditorWindow::newTest() {
    TestModel test;
    test.questions.push_back(EditorDocument::blank(Style::OneRight));
    // Cleared before the reset, since the document's changed signal draws the title from path_.
    path_.clear();
    format_ = FileFormat::QuestionFile;
    remarks_->clear();
    tryLog()->clear();
    doc_.reset(test);
    checkNow();
    // The keyboard in the question's text, ready to type.
    form_->select({0, Place::Field::Text, 0});
}

void EditorWindow::showError(const QString& title, const QString& text) {
    askBox(this, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok,
           [](QMessageBox::StandardButton) {});
}

// Replaces the test without asking, so the menu settles unsaved changes first. When reading fails
// it returns before touching a member, and the test in hand stays open.
bool EditorWindow::openFile(const QString& path) {
    OpenedTest opened = openTest(path);
    if (!opened.ok()) {
        showError(tr("Файл не открыт"), opened.error);
        return false;
    }
    path_ = QFileInfo(path).absoluteFilePath();
    format_ = opened.format;
    remarks_->clear();
    // The try of another test says nothing about this one.
    tryLog()->clear();
    remarks_->addItems(opened.notes);
    for (const Remark& r : opened.remarks) {
        const QString kind = r.kind == Remark::Kind::LeftOut   ? tr("пропущен")
                             : r.kind == Remark::Kind::Changed ? tr("изменён")
                                                               : tr("заметка");
        QString text = tr("строка %1 (%2): %3").arg(r.line).arg(kind, r.text);
        // A remark may name no question of the opened test; it is then listed without a link.
        const bool inTest = r.question >= 0 && r.question < int(opened.test.questions.size());
        // With r.question = 2 and r.line = 14 the row reads "Вопрос 3, строка 14 (…): …".
        if (inTest)
            text = tr("Вопрос %1, %2").arg(r.question + 1).arg(text);
        auto* item = new QListWidgetItem(text, remarks_);
        if (inTest) {
            item->setData(Qt::UserRole, r.question);
            item->setToolTip(tr("Щелчок открывает вопрос %1").arg(r.question + 1));
            item->setForeground(palette().color(QPalette::Link));
        }
    }
    doc_.reset(opened.test, opened.questionBytes);
    // The check made while opening is kept with its bytes, so checkNow finds them equal and does
    // not walk the file again. Both must be set before that call.
    bytesCheck_ = std::move(opened.fileCheck);
    checkedBytes_ = opened.questionBytes;
    rememberRecent(path_);
    if (remarks_->count() > 0)
        tabs_->setCurrentWidget(remarks_);
    checkNow();
    statusBar()->showMessage(tr("Открыт %1").arg(path_), 5000);
    return true;
}

// Runs `then` at once when nothing is unsaved, otherwise after Discard or after a save that
// succeeded. The caller must put everything that depends on the answer into `then`, as this
// returns while the box is open.
void EditorWindow::whenChangesSettled(std::function<void()> then) {
    if (!doc_.isModified()) {
        then();
        return;
    }
    askBox(this, QMessageBox::Question, tr("Несохранённые изменения"),
           tr("В тесте есть несохранённые изменения. Сохранить их?"),
           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save,
           [this, then](QMessageBox::StandardButton b) {
               // Cancel matches neither branch: `then` is dropped and the test stays open as it
               // was. A save may lead to more questions, about the name or about errors, so its
               // outcome comes back through a callback.
               if (b == QMessageBox::Discard)
                   then();
               else if (b == QMessageBox::Save)
                   saveTo({}, [then](bool saved) {
                       if (saved)
                           then();
                   });
           });
}

void EditorWindow::askOpen() {
    whenChangesSettled([this] {
        auto* dialog = new QFileDialog(this, tr("Открыть тест"),
                                       path_.isEmpty() ? QString() : QFileInfo(path_).path(),
                                       tr("Тесты (*.TVX *.tvx *.gift *.txt *.xml);;Все файлы (*)"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        connect(dialog, &QFileDialog::fileSelected, this,
                [this](const QString& p) { openFile(p); });
        dialog->open();
    });
}

void EditorWindow::saveTo(const QString& path, std::function<void(bool)> done) {
    // A test that came in through the converter has no question file of its own yet.
    const QString target =
        !path.isEmpty() ? path : (format_ == FileFormat::QuestionFile ? path_ : QString());
    // The dialog calls saveTo again with the chosen path, so that save goes through the same
    // check.
    if (target.isEmpty()) {
        askSaveAs(std::move(done));
        return;
    }
    // The last check on the timer may be 300 ms or more behind the teacher's typing, so the test
    // is checked anew. Warnings do not hold the save up; errors do.
    checkNow();
    if (check_.errors == 0) {
        writeFile(target, std::move(done));
        return;
    }
    // At most ten errors are named, to keep the box on the screen: with 13 of them, ten rows are
    // followed by "… и ещё 3".
    QStringList named;
    for (const EditorFinding& f : check_.findings)
        if (f.severity == Finding::Severity::Error && named.size() < 10)
            named << QStringLiteral("• %1: %2").arg(TestCheck::placeName(f.place), f.text);
    if (check_.errors > named.size())
        named << tr("… и ещё %1").arg(check_.errors - named.size());
    // Cancel is the default, so Enter does not save a test with errors. Cancelling reports false,
    // which keeps whenChangesSettled from going on to close or replace the test.
    askBox(this, QMessageBox::Warning, tr("В тесте есть ошибки"),
           tr("Проверка нашла ошибок: %1. С ними тест пройдёт не так, как задуман:\n\n%2\n\n"
              "Сохранить всё равно?")
               .arg(check_.errors)
               .arg(named.join(QLatin1Char('\n'))),
           QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel,
           [this, target, done](QMessageBox::StandardButton b) {
               if (b == QMessageBox::Save)
                   writeFile(target, done);
               else if (done)
                   done(false);
           });
}

void EditorWindow::writeFile(const QString& path, std::function<void(bool)> done) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // An unchanged test read from this very file goes back byte for byte.
    const bool unchanged = doc_.isUnchanged() && !doc_.originalBytes().isEmpty();
    const QByteArray bytes = unchanged ? doc_.originalBytes() : writeQuestionFile(doc_.test());
    const QString failure = saveWhole(absolute, bytes);
    // On failure path_, format_ and the document's saved state are left alone, so the test still
    // counts as unsaved.
    if (!failure.isEmpty()) {
        showError(tr("Тест не сохранён"),
                  tr("Не удалось записать «%1»: %2.\nФайл на диске остался прежним, изменения "
                     "в редакторе сохранены.")
                      .arg(absolute, failure));
        if (done)
            done(false);
        return;
    }
    path_ = absolute;
    // A test brought in from another format is a question file from here on, and the next plain
    // save goes to path_ without a dialog.
    format_ = FileFormat::QuestionFile;
    // The document gets the bytes just written, so they become the ones kept and written back
    // while the test stays unchanged.
    doc_.markSaved(bytes);
    rememberRecent(path_);
    // Called by hand because saving under a new name can change the title even when the test
    // itself had no changes.
    updateTitle();
    statusBar()->showMessage(tr("Сохранено: %1").arg(path_), 5000);
    // The comparison minds upper and lower case, so the same name in other letters brings the
    // notice too.
    if (QFileInfo(path_).fileName() != QLatin1String(kProgramFile) && !toldProgramFile_) {
        // Once a session: the teacher may keep drafts under other names on purpose.
        toldProgramFile_ = true;
        askBox(this, QMessageBox::Information, tr("Программа не увидит этот файл"),
               tr("Тест сохранён как «%1».\n\nПрограмма читает только файл %2 в своей "
                  "папке. Чтобы ученики прошли этот тест, сохраните его под именем %2 в "
                  "папку программы.")
                   .arg(QFileInfo(path_).fileName(), QLatin1String(kProgramFile)),
               QMessageBox::Ok, QMessageBox::Ok, [](QMessageBox::StandardButton) {});
    }
    if (done)
        done(true);
}

void EditorWindow::askSaveAs(std::function<void(bool)> done) {
    // The name the program reads, in the test's folder (a new test: the folder of the file
    // opened last); a question file keeps its own name.
    const QString folder = workFolder();
    const QString suggested = format_ == FileFormat::QuestionFile && !path_.isEmpty()
                                  ? path_
                                  : QDir(folder).filePath(QLatin1String(kProgramFile));
    auto* dialog = new QFileDialog(
        this, tr("Сохранить тест (программа читает только %1)").arg(QLatin1String(kProgramFile)),
        suggested, tr("Файл вопросов (*.TVX *.tvx);;Все файлы (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("TVX"));
    dialog->selectFile(suggested);
    // The dialog reports finished both for a chosen file and for a cancelled one; the flag tells
    // them apart and relies on fileSelected coming first. Without it `done` would hear false
    // besides the save's own answer. It is shared because both lambdas outlive this method.
    auto chosen = std::make_shared<bool>(false);
    connect(dialog, &QFileDialog::fileSelected, this, [this, done, chosen](const QString& p) {
        *chosen = true;
        // A name typed without an extension, whatever dialog the system gave, gets the one the
        // program reads.
        saveTo(withSuffix(p, "TVX"), done);
    });
    connect(dialog, &QFileDialog::finished, this, [done, chosen](int) {
        if (!*chosen && done)
            done(false);
    });
    dialog->open();
}

bool EditorWindow::exportGift(const QString& given) {
    return exportBank(given, FileFormat::Gift);
}

bool EditorWindow::exportMoodleXml(const QString& given) {
    return exportBank(given, FileFormat::MoodleXml);
}

// An export is not a save: path_, format_ and the unsaved state stay as they are, and a later save
// still goes to the question file.
bool EditorWindow::exportBank(const QString& given, FileFormat format) {
    const bool gift = format == FileFormat::Gift;
    const QString path = withSuffix(given, gift ? "gift" : "xml");
    const QString name = formatName(format);
    std::vector<Remark> remarks;
    QByteArray bytes;
    int written = 0;
    if (gift) {
        GiftExport out = writeGift(doc_.test());
        remarks = std::move(out.remarks);
        bytes = std::move(out.utf8);
        written = out.written;
    } else {
        MoodleExport out = writeMoodleXml(doc_.test());
        remarks = std::move(out.remarks);
        bytes = std::move(out.utf8);
        written = out.written;
    }
    // Listed before the tests for failure, so that the reasons are there to read when no question
    // could be written.
    for (const Remark& r : remarks)
        remarks_->addItem(tr("экспорт в %1: %2").arg(name, r.text));
    // Stops before the disk is touched, so a file already at that path is not replaced by an empty
    // one.
    if (written == 0) {
        showError(tr("%1 не записан").arg(name),
                  tr("Ни один вопрос не переводится в %1.").arg(name));
        return false;
    }
    const QString failure = saveWhole(path, bytes);
    if (!failure.isEmpty()) {
        showError(tr("%1 не записан").arg(name),
                  tr("Не удалось записать «%1»: %2").arg(path, failure));
        return false;
    }
    statusBar()->showMessage(tr("Записан %1: %2 (вопросов: %3)").arg(name, path).arg(written),
                             5000);
    return true;
}

void EditorWindow::askExport(FileFormat format) {
    const bool gift = format == FileFormat::Gift;
    const QString suffix = gift ? QStringLiteral("gift") : QStringLiteral("xml");
    // Beside the test, under its name: "QWST.gift", "QWST.xml".
    const QFileInfo test(path_.isEmpty() ? QDir(workFolder()).filePath(QLatin1String(kProgramFile))
                                         : path_);
    // The base name runs up to the last dot: "a.b.TVX" suggests "a.b.gift".
    const QString suggested =
        test.dir().filePath(test.completeBaseName() + QLatin1Char('.') + suffix);
    auto* dialog = new QFileDialog(this, tr("Экспорт в %1").arg(formatName(format)), suggested,
                                   gift ? tr("GIFT (*.gift *.txt);;Все файлы (*)")
                                        : tr("Moodle XML (*.xml);;Все файлы (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggested);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, format](const QString& p) { exportBank(p, format); });
    dialog->open();
}

void EditorWindow::tryAsPupil() {
    QListWidget* out = tryLog();
    out->clear();
    const QString pictures = picturesFolder(path_);
    // The trial gets the test as it stands in the editor, saved or not. Without a pictures folder
    // start is not called, so the message below names the missing pictures instead of asking try_
    // for an error.
    if (pictures.isEmpty() || !try_->start(fileBytes(), pictures)) {
        out->addItem(tr("Проба не запущена: %1")
                         .arg(pictures.isEmpty() ? tr("нет картинок программы") : try_->error()));
    } else {
        // This text stays until the trial ends; the finished handler set up in the constructor
        // then replaces it with the log and the grade.
        out->addItem(tr("Программа запущена на копии теста в %1. Пройдите тест и нажмите "
                        "«Выход»: здесь появятся строки журнала и оценка.")
                         .arg(try_->folder()));
    }
    tabs_->setCurrentWidget(out);
}

// Tries the test's own folder, then that of the latest remembered file, then the home folder. The
// remembered one is tested for existence, since it may have been deleted or be on a drive no
// longer attached.
QString EditorWindow::workFolder() const {
    if (!path_.isEmpty())
        return QFileInfo(path_).absolutePath();
    const QStringList recent = QSettings().value(QString::fromLatin1(kRecentKey)).toStringList();
    if (!recent.isEmpty() && QFileInfo(recent.first()).absoluteDir().exists())
        return QFileInfo(recent.first()).absolutePath();
    return QDir::homePath();
}

void EditorWindow::rememberRecent(const QString& path) {
    QSettings settings;
    QStringList recent = settings.value(QString::fromLatin1(kRecentKey)).toStringList();
    // Removing before adding moves a known path to the front: A, B, C with B used again becomes B,
    // A, C. Paths are compared as text, so callers pass absolute ones to keep one file from
    // appearing twice.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentFiles)
        recent.removeLast();
    settings.setValue(QString::fromLatin1(kRecentKey), recent);
}

void EditorWindow::fillRecentMenu() {
    // Filled anew whenever the menu is about to open, because opening and saving change the stored
    // list in between.
    recentMenu_->clear();
    const QStringList recent = QSettings().value(QString::fromLatin1(kRecentKey)).toStringList();
    for (const QString& path : recent)
        recentMenu_->addAction(
            path, this, [this, path] { whenChangesSettled([this, path] { openFile(path); }); });
    if (recent.isEmpty())
        recentMenu_->addAction(tr("(пусто)"))->setEnabled(false);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // After Discard the document is still modified. Without closing_ the second close would put
    // the same question again and the window could not be left.
    if (closing_ || !doc_.isModified()) {
        event->accept();
        return;
    }
    // The answer comes after this method has returned, so this attempt is refused; once the
    // changes are settled, the callback closes the window again.
    event->ignore();
    whenChangesSettled([this] {
        closing_ = true;
        close();
    });
}
