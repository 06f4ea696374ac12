#include "ClassWindow.h"

#include "ClassModel.h"
#include "ClassTest.h"
#include "Cp1251.h"
#include "IoError.h"
#include "LabReport.h"
#include "ResultsLog.h"
#include "Session.h"
#include "TextReader.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

namespace {

QString endName(Attempt::End end) {
    switch (end) {
    case Attempt::End::Button:
        return QStringLiteral("закончена");
    case Attempt::End::Countdown:
        return QStringLiteral("закончилось время");
    case Attempt::End::CutShort:
        break;
    }
    return QStringLiteral("без оценки");
}

} // namespace

ClassWindow::ClassWindow(const QString& labFolder, const QString& sampleFolder,
                         LabWatch::Options watching, QWidget* parent)
    : QMainWindow(parent)
    , sampleFolder_(sampleFolder)
    , model_(std::make_unique<ClassModel>(labFolder))
    , watch_(std::make_unique<LabWatch>(*model_, watching))
    , openPage_([](const QUrl& page) { QDesktopServices::openUrl(page); }) {
    setWindowTitle(QStringLiteral("Класс: %1").arg(labFolder));
    QToolBar* tools = addToolBar(QStringLiteral("Команды"));
    tools->setMovable(false);
    tools->addAction(QStringLiteral("Тест для класса…"), this, &ClassWindow::chooseTest);
    tools->addAction(QStringLiteral("Отчёт…"), this, &ClassWindow::chooseReportFolder);

    auto* split = new QSplitter(Qt::Vertical, this);
    table_ = new QTableView(split);
    table_->setModel(model_.get());
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(ClassModel::Pupil, QHeaderView::Stretch);
    table_->setAlternatingRowColors(true);
    details_ = new QPlainTextEdit(split);
    details_->setReadOnly(true);
    details_->setPlaceholderText(QStringLiteral("Выберите компьютер: здесь будут его попытки и "
                                                "строки журнала."));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    setCentralWidget(split);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_, 1);

    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ClassWindow::showDetails);
    connect(model_.get(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                const int row = table_->currentIndex().row();
                if (row >= from.row() && row <= to.row() && from.column() == 0)
                    showDetails();
            });
    connect(watch_.get(), &LabWatch::changed, this, [this] {
        table_->resizeColumnToContents(ClassModel::Computer);
        showStatus();
    });
    watch_->start();
    // Wide enough for the longest text each column can take, so that no cell wraps or is cut
    // as the lesson goes on; the pupil's name takes the rest.
    const QFontMetrics metrics(table_->font());
    const QStringList widest{QString(),
                             QString(),
                             QStringLiteral("888 из 888"),
                             QStringLiteral("8888"),
                             QStringLiteral("8"),
                             QStringLiteral("нет ученика"),
                             QStringLiteral("только что")};
    for (int c = 0; c < ClassModel::ColumnCount; ++c) {
        if (c == ClassModel::Pupil)
            continue;
        table_->resizeColumnToContents(c);
        const int text = metrics.horizontalAdvance(widest.value(c)) + 16;
        table_->setColumnWidth(c, std::max(table_->columnWidth(c), text));
    }
    showStatus();
    resize(1000, 700);
}

ClassWindow::~ClassWindow() = default;

void ClassWindow::showStatus() {
    QStringList parts;
    if (!model_->folderProblem().isEmpty())
        parts << model_->folderProblem();
    const int rows = model_->rowCount();
    parts << QStringLiteral("компьютеров: %1, с тестом из папки класса: %2")
                 .arg(rows)
                 .arg(model_->runningCurrentTest());
    if (!model_->otherFolders().isEmpty())
        parts << QStringLiteral("папки без журнала (не компьютеры): %1")
                     .arg(model_->otherFolders().join(QStringLiteral(", ")));
    if (!note_.isEmpty())
        parts << note_;
    status_->setText(parts.join(QStringLiteral(" · ")));
}

void ClassWindow::showDetails() {
    const int row = table_->currentIndex().row();
    if (row < 0) {
        details_->clear();
        return;
    }
    const QString name = model_->computerName(row);
    QStringList out;
    out << QStringLiteral("Компьютер %1").arg(name);
    if (const QString p = model_->problem(row); !p.isEmpty())
        out << p;
    // Only what was added since the last look is read, and only the latest lines are kept.
    const LogDetails* read = model_->details(row);
    if (read == nullptr) {
        details_->setPlainText(out.join(QLatin1Char('\n')));
        return;
    }
    if (read->earlierLinesLeftOut())
        out << QStringLiteral("… (более ранние строки журнала здесь не показаны; все попытки — "
                              "в отчёте)");
    ClassLogs logs;
    logs.attempts = read->attempts();
    const std::deque<Bytes>& lines = read->lines();
    size_t next = 0;
    for (size_t i = 0; i < logs.attempts.size(); ++i) {
        const Attempt& a = logs.attempts[i];
        const size_t first = static_cast<size_t>(std::max(1, a.line)) - 1;
        const size_t last = i + 1 < logs.attempts.size()
                                ? static_cast<size_t>(logs.attempts[i + 1].line) - 1
                                : lines.size();
        for (; next < first && next < lines.size(); ++next)
            out << cp1251::decode(lines[next]);
        out << QString();
        out << QStringLiteral("── Попытка %1: %2, баллов %3%4, %5")
                   .arg(i + 1)
                   .arg(a.pupil.isEmpty() ? QStringLiteral("без имени") : a.pupil)
                   .arg(a.points())
                   .arg(a.grade ? QStringLiteral(", оценка %1").arg(*a.grade) : QString())
                   .arg(endName(a.end));
        for (; next < last && next < lines.size(); ++next)
            out << cp1251::decode(lines[next]);
    }
    for (; next < lines.size(); ++next)
        out << cp1251::decode(lines[next]);
    if (logs.attempts.empty())
        out << QStringLiteral("Попыток в журнале нет.");
    details_->setPlainText(out.join(QLatin1Char('\n')));
    details_->moveCursor(QTextCursor::End);
}

void ClassWindow::chooseTest() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Тест для класса"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Тесты и банки вопросов (*.TVX *.tvx *.txt *.gift *.xml)"),
         QStringLiteral("Все файлы (*)")});
    connect(dialog, &QFileDialog::fileSelected, this, &ClassWindow::putTest);
    dialog->open();
}

void ClassWindow::putTest(const QString& file) {
    const ClassTestResult r = putClassTest(file, model_->labFolder(), sampleFolder_);
    if (!r.placed) {
        auto* box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("Тест не положен"),
            QStringLiteral("Тест «%1» не положен в папку класса.").arg(QFileInfo(file).fileName()),
            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setDetailedText(r.messages.join(QLatin1Char('\n')));
        box->setInformativeText(r.messages.value(r.messages.size() - 1));
        box->open();
        return;
    }
    note_ = QStringLiteral("новый тест «%1» в папке класса; компьютеры возьмут его при "
                           "следующем запуске")
                .arg(QFileInfo(file).fileName());
    if (!r.added.isEmpty())
        note_ += QStringLiteral(" (из образца: %1)").arg(r.added.join(QStringLiteral(", ")));
    if (!r.messages.isEmpty())
        details_->setPlainText(r.messages.join(QLatin1Char('\n')));
    watch_->pollNow();
    showStatus();
}

void ClassWindow::chooseReportFolder() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Папка для отчёта"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this, &ClassWindow::makeReport);
    dialog->open();
}

void ClassWindow::makeReport(const QString& outDir) {
    std::vector<std::pair<QString, QString>> logs;
    for (int row = 0; row < model_->rowCount(); ++row)
        logs.emplace_back(model_->computerName(row), model_->computerFolder(row) +
                                                         QLatin1Char('/') +
                                                         QLatin1String(files::kResultsLog));
    QStringList skipped;
    const ReportWritten written = writeLabReport(logs, model_->labFolder(), outDir, skipped);
    if (!written.ok) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Отчёт не записан"),
                                    written.failure, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    note_ = labReportNote(outDir, written, skipped);
    showStatus();
    openPage_(QUrl::fromLocalFile(outDir + QStringLiteral("/report.html")));
}
