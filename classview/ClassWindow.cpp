/*
 * Shows the class to the teacher: a table over the model, the chosen computer's details beside it,
 * a status line, and a panel with the code while a lesson server runs. LabWatch drives the model,
 * and the signals of both bring the counts, details and status up to date; actions that change the
 * lesson or the test ask for a look with pollNow() instead of editing rows. Dialogs open without
 * blocking and delete themselves when closed, so their answers arrive through signals. Every end
 * of a lesson goes through stopLesson(), which keeps the order in which the model, the signals and
 * the server are let go.
 */
#include "ClassWindow.h"

#include "ClassModel.h"
#include "ClassTest.h"
#include "Cp1251.h"
#include "IoError.h"
#include "LabReport.h"
#include "LessonServer.h"
#include "LogLines.h"
#include "ResultsLog.h"
#include "Session.h"
#include "TextReader.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The table has room for this many computers without scrolling where the screen allows: a
// classroom seldom has more.
constexpr int kRowsShown = 30;
// What a window manager adds around a window: the title bar above, a thin frame at the sides.
constexpr int kTitleRoom = 32;
constexpr int kFrameRoom = 8;

// A line of text that never widens its window: what does not fit ends in "…", and the whole
// text is then its tooltip.
class FittedLabel : public QLabel {
public:
    // The Ignored policy lets the layout give the label any width, however long its text is, and
    // plain text keeps characters such as "<" in a folder name from being read as markup.
    explicit FittedLabel(QWidget* parent)
        : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setFullText(const QString& text) {
        full_ = text;
        fit();
    }
    // A minimum width of zero lets the window shrink past the text, while the height stays the
    // label's own so that the line is not squashed.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Cuts the text from `full_` and not from what is shown, so that words come back when the
    // window grows again.
    void fit() {
        const QString shown =
            fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width()));
        // Setting a label's text makes its layout look at it again, so during a resize an
        // unchanged text is left alone.
        if (shown != text())
            setText(shown);
        setToolTip(shown == full_ ? QString() : full_);
    }
    QString full_;
};

// The Russian forms of a file dialog's columns, whatever the system's language: the size, the
// kind (a folder, or what a file of a test or a bank is by its ending) and the time of the last
// change as "31.12.2024 09:05".
QString sizeText(qint64 bytes) {
    // Small files show their exact count of bytes. From 1024 on the unit is a power of 1024 with
    // one decimal, so 1536 bytes become 1,5 of the first unit.
    if (bytes < 1024)
        return ClassWindow::tr("%1 байт").arg(bytes);
    return QLocale(QLocale::Russian, QLocale::Russia)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Goes by the last ending in any case, so "A.TVX" and "a.tvx" are the same kind. It is a label for
// the column only: putClassTest() makes its own guess at the format from the name and the bytes.
QString kindText(const QFileInfo& info) {
    if (info.isDir())
        return ClassWindow::tr("Папка");
    const QString ending = info.suffix().toLower();
    if (ending == QLatin1String("tvx"))
        return ClassWindow::tr("Файл вопросов");
    if (ending == QLatin1String("gift"))
        return ClassWindow::tr("Банк GIFT");
    if (ending == QLatin1String("xml"))
        return ClassWindow::tr("Файл XML");
    if (ending == QLatin1String("txt"))
        return ClassWindow::tr("Текст");
    return ClassWindow::tr("Файл");
}

QString timeText(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

// Stands between Qt's file system model and the dialog's view and replaces only the display text
// of columns 1 to 3. Names, icons and the other roles pass through untouched.
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        // With no source model yet, or one of another type, the cast gives null and the base class
        // answers instead.
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to the proxy, and the file system model understands only its own, so
        // it has to be mapped first.
        const QModelIndex at = mapToSource(index);
        const QFileInfo info = files->fileInfo(at);
        switch (index.column()) {
        case 1:
            return info.isDir() ? QString() : sizeText(info.size());
        case 2:
            return kindText(info);
        case 3:
            return timeText(files->lastModified(at));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

// `going` is asked first and overrides whatever ending the attempt holds, since one still under
// way has not ended. CutShort breaks out of the switch to the last return.
QString endName(Attempt::End end, bool going) {
    if (going)
        return ClassWindow::tr("идёт");
    switch (end) {
    case Attempt::End::Button:
        return ClassWindow::tr("закончена");
    case Attempt::End::Countdown:
        return ClassWindow::tr("закончилось время");
    case Attempt::End::CutShort:
        break;
    }
    return ClassWindow::tr("без оценки");
}

} // namespace

// The order of the steps matters. The widgets exist before the signals that fill them are
// connected, and watching starts only after that, so no change it reports is missed. Column widths
// and the window's size come last, because they measure the finished widgets and any rows found by
// then.
ClassWindow::ClassWindow(const QString& labFolder, const QString& sampleFolder,
                         LabWatch::Options watching, QWidget* parent)
    : QMainWindow(parent)
    , sampleFolder_(sampleFolder)
    , model_(std::make_unique<ClassModel>(labFolder))
    , watch_(std::make_unique<LabWatch>(*model_, watching))
    , openPage_([](const QUrl& page) { QDesktopServices::openUrl(page); }) {
    setWindowTitle(tr("Класс: %1").arg(labFolder));
    QToolBar* tools = addToolBar(tr("Команды"));
    tools->setMovable(false);
    tools->addAction(tr("Тест для класса…"), this, &ClassWindow::chooseTest);
    tools->addAction(tr("Отчёт…"), this, &ClassWindow::chooseReportFolder);
    lessonAction_ = tools->addAction(tr("Урок по сети"), this, &ClassWindow::pressLesson);
    tools->addSeparator();
    // The class at a glance, on the line of the commands, where it costs no row of the table.
    counts_ = new QLabel(tools);
    counts_->setTextFormat(Qt::PlainText);
    counts_->setContentsMargins(8, 0, 8, 0);
    tools->addWidget(counts_);

    // The table beside the details, so that it has the window's whole height for its rows.
    split_ = new QSplitter(Qt::Horizontal, this);
    table_ = new QTableView(split_);
    table_->setModel(model_.get());
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(ClassModel::Pupil, QHeaderView::Stretch);
    // Each row as high as its text and no higher: the rows' colours tell the states apart.
    const QFontMetrics metrics(table_->font());
    QHeaderView* rows = table_->verticalHeader();
    // A section cannot be made smaller than the header's minimum, which a style may set above the
    // height of the text; without this the next line could have no effect. A font 16 pixels high
    // then gives rows of 20.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(metrics.height() + 4);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // A cell cut short shows its whole text as a tooltip.
    table_->viewport()->installEventFilter(this);
    // Beside the table: the lesson's code while a lesson over the network runs, above the
    // chosen computer's details.
    auto* side = new QWidget(split_);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    lessonPanel_ = makeLessonPanel(side);
    lessonPanel_->hide();
    sideLayout->addWidget(lessonPanel_);
    details_ = new QPlainTextEdit(side);
    sideLayout->addWidget(details_, 1);
    details_->setReadOnly(true);
    details_->setPlaceholderText(tr("Выберите компьютер: здесь будут его попытки и "
                                    "строки журнала."));
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 2);
    split_->setChildrenCollapsible(false);
    setCentralWidget(split_);
    auto* status = new FittedLabel(this);
    status_ = status;
    statusBar()->addWidget(status_, 1);

    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ClassWindow::showDetails);
    connect(model_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Without a chosen row this is -1, which lies outside any changed range, so
                // nothing is redrawn. A change that starts right of the first column leaves the
                // details as they are, and with them the place the teacher has scrolled to.
                const int row = table_->currentIndex().row();
                if (row >= from.row() && row <= to.row() && from.column() == 0)
                    showDetails();
            });
    // A look can bring a computer with a longer name than those before it, so the first column is
    // measured again each time.
    connect(watch_.get(), &LabWatch::changed, this, [this] {
        table_->resizeColumnToContents(ClassModel::Computer);
        showStatus();
    });
    // The counts follow every change of a row's state, whatever brought it.
    connect(model_.get(), &QAbstractItemModel::dataChanged, this, &ClassWindow::showCounts);
    connect(model_.get(), &QAbstractItemModel::rowsInserted, this, &ClassWindow::showCounts);
    connect(model_.get(), &QAbstractItemModel::rowsRemoved, this, &ClassWindow::showCounts);
    connect(model_.get(), &QAbstractItemModel::modelReset, this, &ClassWindow::showCounts);
    watch_->start();
    // Wide enough for the longest text each column can take, so that no cell wraps or is cut
    // as the lesson goes on; the pupil's name takes the rest.
    const QStringList widest{QString(),
                             QString(),
                             ClassModel::tr("%1 из %2").arg(888).arg(888),
                             QStringLiteral("8888"),
                             QStringLiteral("8"),
                             QString(),
                             ClassModel::ago(0)};
    // The empty entries above belong to columns that are measured in other ways: the computer by
    // its contents, the pupil by stretching, the state by the widest word found here.
    int stateWidth = 0;
    // Relies on the states being numbered from 0 without gaps and on kRowStates keeping up with
    // them: a state past that count would not be measured and its word might be cut.
    for (int state = 0; state < ClassModel::kRowStates; ++state)
        stateWidth = std::max(stateWidth, metrics.horizontalAdvance(ClassModel::stateWord(
                                              static_cast<ClassModel::RowState>(state))));
    for (int c = 0; c < ClassModel::ColumnCount; ++c) {
        // The header stretches this column itself, so a width set here would not last.
        if (c == ClassModel::Pupil)
            continue;
        table_->resizeColumnToContents(c);
        const int text =
            (c == ClassModel::State ? stateWidth : metrics.horizontalAdvance(widest.value(c))) + 16;
        // Only ever widens: a column already 70 pixels wide for its heading stays so when its
        // longest text needs 56.
        table_->setColumnWidth(c, std::max(table_->columnWidth(c), text));
    }
    showStatus();
    showCounts();
    const QRect room = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(sizeFor(room));
    // The table takes what its columns need, with room for a long name; the details the rest.
    int tableWidth = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width() +
                     metrics.horizontalAdvance(QStringLiteral("Иванова-Петрова Александра 10А"));
    for (int c = 0; c < ClassModel::ColumnCount; ++c)
        if (c != ClassModel::Pupil)
            tableWidth += table_->columnWidth(c);
    // Uses the width set by the resize above. Where the columns alone need more than the window
    // has, say 1250 of 1200, the details get 1 instead of a negative size, and the splitter shares
    // out the space there is, keeping each side's minimum.
    split_->setSizes({tableWidth, std::max(1, width() - tableWidth)});
}

ClassWindow::~ClassWindow() {
    // Done here, while the model and the widgets still exist, and not left to the destruction of
    // members in whatever order they were declared. The `false` keeps a window that is going away
    // from updating its panel or starting a look.
    stopLesson(false);
}

// Builds the panel once, with the code, port and name left empty; startLesson() fills them each
// time. The labels stand from top to bottom in the order of the calls to `label`.
QWidget* ClassWindow::makeLessonPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("lessonPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    const auto label = [&](const QString& text, const char* objectName) {
        auto* l = new QLabel(text, panel);
        l->setObjectName(QLatin1String(objectName));
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
        return l;
    };
    QLabel* title = label(tr("Урок по сети: код урока"), "lessonTitle");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // Digits a class reads from across the room.
    lessonCode_ = label(QString(), "lessonCode");
    lessonCode_->setWordWrap(false);
    lessonCode_->setAlignment(Qt::AlignCenter);
    QFont large = lessonCode_->font();
    // Scales the font the label already has, so the code grows with the desktop's setting: 10
    // points become 40.
    large.setPointSizeF(large.pointSizeF() * 4);
    large.setBold(true);
    large.setLetterSpacing(QFont::PercentageSpacing, 130);
    large.setStyleHint(QFont::Monospace);
    lessonCode_->setFont(large);
    lessonPort_ = label(QString(), "lessonPort");
    lessonName_ = label(QString(), "lessonName");
    // The key stays whole on its line: word joiners, which show nothing, keep the line from
    // being broken after its hyphens.
    QLabel* howTo =
        label(tr("Ученики запускают программу с ключом --connect и вводят этот код.")
                  .replace(QStringLiteral("--connect"), QStringLiteral("-\u2060-\u2060connect")),
              "lessonHowTo");
    // A copied line would carry the invisible joiners with it, and the key pasted from it would no
    // longer be "--connect"; so this label alone cannot be selected.
    howTo->setTextInteractionFlags(Qt::NoTextInteraction);
    return panel;
}

// One command does both, and whether `lesson_` is set decides which. Starting happens at once,
// ending asks first.
void ClassWindow::pressLesson() {
    if (lesson_)
        askToEndLesson();
    else
        startLesson();
}

// Keeps the new server in a local variable until start() has succeeded. So `lesson_` is either
// empty or a started server, which is what pressLesson() and stopLesson() take it to mean.
void ClassWindow::startLesson() {
    if (lessonBox_)
        lessonBox_->close();
    LessonServer::Options options;
    options.classFolder = model_->labFolder();
    options.port = lessonSetup_.port;
    options.keysFolder = lessonSetup_.keysFolder;
    options.discovery = lessonSetup_.discovery;
    auto server = std::make_unique<LessonServer>(options);
    // An empty text means success; anything else is the reason, shown to the teacher as it is.
    if (const QString failure = server->start(); !failure.isEmpty()) {
        // The failed server is gone before the box opens, so it does not linger while the message
        // is being read.
        server.reset();
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Урок по сети не начат"), failure,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        lessonBox_ = box;
        box->open();
        return;
    }
    lesson_ = std::move(server);
    lessonCode_->setText(lesson_->code());
    lessonPort_->setText(tr("Порт: %1").arg(lesson_->port()));
    lessonName_->setText(tr("Компьютер учителя в сети: %1").arg(lesson_->name()));
    lessonPanel_->show();
    lessonAction_->setText(tr("Закончить урок по сети"));
    // The model's function keeps this bare pointer and does not own the server. It must therefore
    // be taken away from the model before the server is destroyed, as stopLesson() does.
    const LessonServer* running = lesson_.get();
    model_->setConnected(
        [running](const QString& computer) { return running->isConnected(computer); });
    // A computer that connects has its folder and its log by then: the poll finds its row.
    connect(lesson_.get(), &LessonServer::connectionsChanged, this, [this] { watch_->pollNow(); });
    // setConnected() only stores the function, so a look is asked for here to bring the rows in
    // line with it.
    watch_->pollNow();
}

// Stops nothing by itself: the lesson runs on behind the question until the button that ends it is
// clicked. A box that is still open is closed first, so questions do not pile up when the command
// is pressed again.
void ClassWindow::askToEndLesson() {
    if (lessonBox_)
        lessonBox_->close();
    auto* box = new QMessageBox(QMessageBox::Question, tr("Закончить урок по сети"),
                                tr("Закончить урок по сети?"), QMessageBox::NoButton, this);
    box->setInformativeText(tr("Каждая начатая попытка будет записана в журнал, программы "
                               "учеников потеряют связь с этим компьютером."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* end = box->addButton(tr("Закончить урок"), QMessageBox::AcceptRole);
    end->setObjectName(QStringLiteral("endLesson"));
    QPushButton* keep = box->addButton(tr("Продолжить урок"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keepLesson"));
    // Enter and Escape both keep the lesson. Ending it cuts off every connected pupil, so it takes
    // a click meant for that button.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // Tied to this button's click and not to the box closing, so that the box can also be closed
    // from code without ending the lesson.
    connect(end, &QPushButton::clicked, this, &ClassWindow::endLesson);
    lessonBox_ = box;
    box->open();
}

// Gives the button a slot without parameters. Connected straight to stopLesson(), the click would
// pass its `checked` flag, false for a plain button, as `showChange`, and the panel would stay on
// show.
void ClassWindow::endLesson() {
    stopLesson(true);
}

// Does nothing without a lesson, so the button, closing the window and the destructor can each
// call it, even one after another. With `showChange` false it ends the lesson but leaves the
// widgets alone.
void ClassWindow::stopLesson(bool showChange) {
    if (!lesson_)
        return;
    if (lessonBox_)
        lessonBox_->close();
    // First of all, because the model's function asks the server directly and any repaint or look
    // after the server has gone would call into a destroyed object.
    model_->setConnected({});
    // Connections that drop while the server stops would otherwise each set off a look in the
    // middle of the shutdown.
    lesson_->disconnect(this);
    // Every attempt's log written out and its lock given up before the server goes.
    lesson_->stop();
    lesson_.reset();
    if (!showChange)
        return;
    lessonPanel_->hide();
    lessonAction_->setText(tr("Урок по сети"));
    // By now the logs are complete and the locks released, so this look finds the rows as the
    // lesson left them.
    watch_->pollNow();
}

// Ends the lesson without asking. A closed window is not necessarily destroyed, so the panel and
// the command are put back as well, ready for it to be shown again.
void ClassWindow::closeEvent(QCloseEvent* event) {
    stopLesson(true);
    QMainWindow::closeEvent(event);
}

// Asks for the height of a full classroom's rows and takes less where the screen is lower. With a
// heading of 24, rows of 20 and a frame of 1, the table needs 24 + 600 + 2 = 626; with 70 around
// it that makes 696. A screen with 768 available allows 736, so 696 stands; one with 700 allows
// only 668.
QSize ClassWindow::sizeFor(const QRect& available) const {
    const int tableHeight = table_->horizontalHeader()->sizeHint().height() +
                            kRowsShown * table_->verticalHeader()->defaultSectionSize() +
                            2 * table_->frameWidth();
    // The commands above the table and the status line under it.
    const int around = sizeHint().height() - split_->sizeHint().height();
    const int height = std::min(around + tableHeight, available.height() - kTitleRoom);
    const int width = std::min(1200, available.width() - kFrameRoom);
    return {width, height};
}

// Sees every event of the table's viewport but acts on tooltips alone; the rest go on to the base
// class. Returning true at the end keeps the view from handling the same tooltip a second time.
bool ClassWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != table_->viewport() || event->type() != QEvent::ToolTip)
        return QMainWindow::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex at = table_->indexAt(help->pos());
    if (!at.isValid() || !at.data(Qt::ToolTipRole).toString().isEmpty())
        return QMainWindow::eventFilter(watched, event); // the model's own tooltip
    const QString text = at.data(Qt::DisplayRole).toString();
    // Leaves 8 pixels of the cell out of the reckoning, so in a column of 100 a text 95 wide
    // already counts as cut, because only 92 are left for it.
    const int room = table_->visualRect(at).width() - 8;
    if (QFontMetrics(table_->font()).horizontalAdvance(text) > room)
        QToolTip::showText(help->globalPos(), text, table_->viewport());
    else
        QToolTip::hideText();
    return true;
}

void ClassWindow::showCounts() {
    counts_->setText(model_->countsLine());
}

// Puts the whole line together anew from the model and `note_`, so the note on the last test or
// report stays until another replaces it. A problem with the folder goes first, because the line
// is cut at its right end.
void ClassWindow::showStatus() {
    QStringList parts;
    if (!model_->folderProblem().isEmpty())
        parts << model_->folderProblem();
    const int rows = model_->rowCount();
    parts << tr("компьютеров: %1, с тестом из папки класса: %2")
                 .arg(rows)
                 .arg(model_->runningCurrentTest());
    if (!model_->otherFolders().isEmpty())
        parts << tr("папки без журнала (не компьютеры): %1")
                     .arg(model_->otherFolders().join(QStringLiteral(", ")));
    if (!note_.isEmpty())
        parts << note_;
    // The cast holds because the constructor makes `status_` a FittedLabel; a plain QLabel put
    // there would break it.
    static_cast<FittedLabel*>(status_)->setFullText(parts.join(QStringLiteral(" · ")));
}

// Builds the pane's text anew each time, in two walks over the kept lines: the first finds where
// each part begins and which attempt it belongs to, the second prints the lines with a header
// before each part. The model reads only the additions to the log, but the text is replaced as a
// whole.
void ClassWindow::showDetails() {
    const int row = table_->currentIndex().row();
    if (row < 0) {
        details_->clear();
        return;
    }
    const QString name = model_->computerName(row);
    QStringList out;
    out << tr("Компьютер %1").arg(name);
    if (const QString p = model_->problem(row); !p.isEmpty())
        out << p;
    // Only what was added since the last look is read, and only the latest lines are kept.
    const LogDetails* read = model_->details(row);
    // Without a readable log the pane still names the computer and says what is wrong with it.
    if (read == nullptr) {
        details_->setPlainText(out.join(QLatin1Char('\n')));
        return;
    }
    if (read->earlierLinesLeftOut())
        out << tr("… (более ранние строки журнала здесь не показаны; все попытки — "
                  "в отчёте)");
    ClassLogs logs;
    logs.attempts = read->attempts();
    const std::deque<Bytes>& lines = read->lines();
    // The log in parts, each under its own header: an attempt from its pupil's name line on,
    // or, when it was started again on the results screen, from its first check; a name line
    // that no check follows is a pupil who has signed in and not answered yet.
    struct Part {
        size_t from = 0;
        int attempt = -1;      // in logs.attempts; none for a sign-in without checks
        bool signedIn = false; // starts at a name line
        QString pupil;
    };
    std::vector<Part> parts;
    // One index moves through the attempts while the loop moves through the lines, which relies on
    // the attempts being in the order of their lines.
    size_t nextAttempt = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (const auto pupil = loglines::readNameLine(lines[n]))
            parts.push_back({n, -1, true, cp1251::decode(*pupil)});
        for (; nextAttempt < logs.attempts.size() &&
               static_cast<size_t>(std::max(1, logs.attempts[nextAttempt].line)) - 1 == n;
             ++nextAttempt) {
            const Attempt& a = logs.attempts[nextAttempt];
            // An attempt joins the part before it only if that is a sign-in still without one.
            // With a name at index 3 and the first check at 4, a single part starts at 3; a
            // restart at 9 gets a part of its own. Of two names in a row, the first stays a
            // sign-in without answers.
            if (!a.restart && !parts.empty() && parts.back().signedIn && parts.back().attempt < 0)
                parts.back().attempt = static_cast<int>(nextAttempt);
            else
                parts.push_back({n, static_cast<int>(nextAttempt), false, a.pupil});
        }
    }
    // Speaks of the computer as it is now, so below it is applied to the last part only; earlier
    // attempts without a grade are not shown as going on.
    const bool answering = model_->attemptGoing(row);
    size_t next = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        const bool latest = p + 1 == parts.size();
        const size_t last = latest ? lines.size() : parts[p + 1].from;
        // Prints lines that stand before the first part without a header. For later parts `next`
        // is already at the start. With parts from 2 and 6 in ten lines, the pane shows 0–1, a
        // header, 2–5, a header, 6–9.
        for (; next < part.from; ++next)
            out << cp1251::decode(lines[next]);
        out << QString();
        const QString pupil = part.pupil.isEmpty() ? tr("без имени") : part.pupil;
        if (part.attempt >= 0) {
            const Attempt& a = logs.attempts[static_cast<size_t>(part.attempt)];
            out << tr("── Попытка %1: %2, баллов %3%4, %5")
                       .arg(part.attempt + 1)
                       .arg(pupil)
                       .arg(a.points())
                       .arg(a.grade ? tr(", оценка %1").arg(*a.grade) : QString())
                       .arg(endName(a.end, latest && answering && !a.grade));
        } else if (latest && answering) {
            // The pupil has signed in but has no attempt in the list yet, so this one takes the
            // next number: 4 after three attempts.
            out << tr("── Попытка %1: %2, идёт, ответов ещё нет")
                       .arg(logs.attempts.size() + 1)
                       .arg(pupil);
        } else {
            out << tr("── Вход: %1, ответов нет").arg(pupil);
        }
        for (; next < last; ++next)
            out << cp1251::decode(lines[next]);
    }
    // Matters only when no part was found: the last part runs to the end of the lines, so
    // otherwise nothing is left here.
    for (; next < lines.size(); ++next)
        out << cp1251::decode(lines[next]);
    if (parts.empty())
        out << tr("Попыток в журнале нет.");
    details_->setPlainText(out.join(QLatin1Char('\n')));
    // Setting the text puts the view back at the top; moving the cursor brings the newest lines
    // into sight.
    details_->moveCursor(QTextCursor::End);
}

// Makes the dialog that choosing a test and choosing a report folder share; the caller sets the
// mode, connects the result and opens it. It deletes itself once closed, so the pointer is not to
// be kept beyond that.
QFileDialog* ClassWindow::fileDialog(const QString& title) {
    auto* dialog = new QFileDialog(this, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog rather than the desktop's, for its columns are set here.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setViewMode(QFileDialog::Detail);
    // The dialog is the proxy's parent, so the two are deleted together.
    dialog->setProxyModel(new RussianFileColumns(dialog));
    // Looks the list up by the name Qt gives it inside its own dialog. If there is no such view,
    // the dialog still works, with its usual widths and size.
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const QFontMetrics m(view->font());
        const int pad = 4 * m.horizontalAdvance(QLatin1Char('8'));
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        // Measures a sample in megabytes as well as what sizeText() really gives for 8888 bytes,
        // since the locale decides how the unit is spelt.
        const int size = std::max(m.horizontalAdvance(QStringLiteral("888,8 МБ")),
                                  m.horizontalAdvance(sizeText(8888)));
        int kind = 0;
        for (const QString& k : {tr("Файл вопросов"), tr("Банк GIFT")})
            kind = std::max(kind, m.horizontalAdvance(k));
        // Only the width of this moment matters: a date and a time full of wide digits, in the
        // format the column uses.
        const int time =
            m.horizontalAdvance(timeText(QDateTime(QDate(2088, 12, 28), QTime(20, 58))));
        header->resizeSection(1,
                              std::max(size, m.horizontalAdvance(QStringLiteral("Размер"))) + pad);
        header->resizeSection(2, kind + pad);
        header->resizeSection(
            3, std::max(time, m.horizontalAdvance(QStringLiteral("Дата изменения"))) + pad);
        // Room for names beside the places on the left and the three columns.
        const QRect room =
            screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // At least 860 by 500 where the screen allows. With 800 pixels available the width is 792,
        // the frame's room taken off.
        dialog->resize(
            std::min(room.width() - kFrameRoom, std::max(dialog->sizeHint().width(), 860)),
            std::min(room.height() - kTitleRoom, std::max(dialog->sizeHint().height(), 500)));
    }
    return dialog;
}

void ClassWindow::chooseTest() {
    QFileDialog* dialog = fileDialog(tr("Тест для класса"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {tr("Тесты и банки вопросов (*.TVX *.tvx *.txt *.gift *.xml)"), tr("Все файлы (*)")});
    // The signal brings only the file; the lambda lets putTest() use its default for `fit`, which
    // a direct connection could not do.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { putTest(file); });
    dialog->open();
}

// Runs for a freshly chosen file and again, with `fit` true, from the button in the remarks. The
// note changes only when the test was placed, so a refusal leaves the status line with what it
// said before.
void ClassWindow::putTest(const QString& file, bool fit) {
    ImportOptions import;
    import.fit = fit;
    const ClassTestResult r = putClassTest(file, model_->labFolder(), sampleFolder_, import);
    if (r.placed) {
        note_ = tr("новый тест «%1» в папке класса; компьютеры возьмут его при "
                   "следующем запуске")
                    .arg(QFileInfo(file).fileName());
        if (!r.added.isEmpty())
            note_ += tr(" (из образца: %1)").arg(r.added.join(QStringLiteral(", ")));
        watch_->pollNow();
        // Called directly as well, because the note is new even if the look finds no change in the
        // folder.
        showStatus();
    }
    // Remarks still open speak of an earlier try, so they go even when this one has none of its
    // own.
    if (remarks_)
        remarks_->close();
    // A test placed as it was written needs no more words than the status line's.
    if (!r.placed || !r.messages.isEmpty() || r.leftOut() > 0)
        showTestRemarks(file, r, fit);
}

// Which blocks appear depends on the result: the counts only for a bank, the offer only when
// fitting would gain something, the list only when there are messages. `fitted` changes nothing
// but the wording of the headline.
void ClassWindow::showTestRemarks(const QString& file, const ClassTestResult& r, bool fitted) {
    const QString name = QFileInfo(file).fileName();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("testRemarks"));
    dialog->setWindowTitle(r.placed ? tr("Тест для класса: замечания") : tr("Тест не положен"));
    auto* layout = new QVBoxLayout(dialog);
    const auto line = [&](const QString& text, const char* objectName) {
        auto* label = new QLabel(text, dialog);
        label->setObjectName(QLatin1String(objectName));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    const QString headline =
        r.placed ? (fitted ? tr("Тест «%1» положен в папку класса, вопросы подогнаны "
                                "к четырём вариантам; компьютеры возьмут его при "
                                "следующем запуске.")
                           : tr("Тест «%1» положен в папку класса; компьютеры "
                                "возьмут его при следующем запуске."))
                 : tr("Тест «%1» не положен в папку класса: компьютеры продолжают "
                      "прежний тест.");
    line(headline.arg(name), "headline");
    if (r.bank)
        line(tr("Вопросов в банке: %1, перенесено: %2, пропущено: %3.")
                 .arg(r.found)
                 .arg(r.taken)
                 .arg(r.leftOut()),
             "questionCounts");
    // Above zero only after a reading without fitting, so a test that was fitted does not bring
    // the same offer again. The filler named is the default one, which is also what putTest()
    // converts with.
    if (r.fittable > 0)
        line(tr("Вопросов, пропущенных только потому, что вариантов ответа или пар в "
                "них не четыре: %1. Их можно подогнать, как это делает конвертер с "
                "--fit: из пяти и более вариантов останутся все верные и первые "
                "неверные, к двум-трём добавятся неверные варианты «%2», из пар "
                "останутся первые четыре. Каждый подогнанный вопрос будет назван.")
                 .arg(r.fittable)
                 .arg(ImportOptions().fill),
             "fitOffer");
    if (!r.messages.isEmpty()) {
        auto* text = new QPlainTextEdit(dialog);
        text->setObjectName(QStringLiteral("remarks"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        text->setPlainText(r.messages.join(QLatin1Char('\n')));
        layout->addWidget(text, 1);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    if (r.fittable > 0) {
        QPushButton* fit =
            buttons->addButton(tr("Подогнать и положить"), QDialogButtonBox::ActionRole);
        fit->setObjectName(QStringLiteral("fitAndPut"));
        // Holds its own copy of the file's name, since the click comes long after this method has
        // returned. putTest() then closes this dialog through `remarks_` and, if needed, opens a
        // new one.
        connect(fit, &QPushButton::clicked, this, [this, file] { putTest(file, true); });
    }
    QPushButton* close = buttons->addButton(tr("Закрыть"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const QRect room = screen() != nullptr ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // 760 wide, and 480 high with a list of messages or 220 without, unless the screen has less
    // room.
    dialog->resize(std::min(room.width() - kFrameRoom, 760),
                   std::min(room.height() - kTitleRoom, r.messages.isEmpty() ? 220 : 480));
    remarks_ = dialog;
    // Beside the class, not over it: the teacher reads the remarks while the lesson goes on.
    dialog->show();
}

void ClassWindow::chooseReportFolder() {
    QFileDialog* dialog = fileDialog(tr("Папка для отчёта"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // In directory mode the same signal carries the chosen folder, so makeReport() gets a folder's
    // path and not a file's.
    connect(dialog, &QFileDialog::fileSelected, this, &ClassWindow::makeReport);
    dialog->open();
}

// Hands over each row's name and the path of its log in the order of the table. The report reads
// the logs itself, so it is not limited to the latest lines the details pane keeps.
void ClassWindow::makeReport(const QString& outDir) {
    std::vector<std::pair<QString, QString>> logs;
    for (int row = 0; row < model_->rowCount(); ++row)
        logs.emplace_back(model_->computerName(row), model_->computerFolder(row) +
                                                         QLatin1Char('/') +
                                                         QLatin1String(files::kResultsLog));
    QStringList skipped;
    const ReportWritten written = writeLabReport(logs, model_->labFolder(), outDir, skipped);
    // Leaves before the note is set and the page opened, so the status line does not speak of a
    // report that was not written.
    if (!written.ok) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Отчёт не записан"), written.failure,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    note_ = labReportNote(outDir, written, skipped);
    showStatus();
    // Building the address from a local path escapes characters such as "#" or "%" in a folder's
    // name, which would otherwise be read as part of the address.
    openPage_(QUrl::fromLocalFile(outDir + QStringLiteral("/report.html")));
}
