#pragma once

#include "LabWatch.h"
#include "Protocol.h"

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class ClassModel;
struct ClassTestResult;
class LessonServer;
class QAction;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTableView;

// The teacher's window on a computer lab: the class table, kept live, with the chosen
// computer's attempts and their lines beside it, and the commands of the lesson: a new test
// for the class, the class report, and a lesson over the network served from this window.
class ClassWindow : public QMainWindow {
    Q_OBJECT
public:
    // Where a lesson over the network listens and what it is known by.
    struct LessonSetup {
        QString keysFolder; // the certificate and its key; empty: the default folder
        quint16 port = net::kDefaultPort;
        bool discovery = true; // answers the pupils' programs that search the network
    };

    ClassWindow(const QString& labFolder, const QString& sampleFolder,
                LabWatch::Options watching = {}, QWidget* parent = nullptr);
    ~ClassWindow() override;

    ClassModel& model() { return *model_; }
    LabWatch& watch() { return *watch_; }
    QTableView* table() const { return table_; }
    QPlainTextEdit* details() const { return details_; }
    QSplitter* splitter() const { return split_; }
    // How many computers are in each state, at the top of the window.
    QLabel* counts() const { return counts_; }
    QLabel* status() const { return status_; }
    // What the last test put into the lab folder came to, while its window is open.
    QDialog* testRemarks() const { return remarks_; }

    void setLessonSetup(LessonSetup setup) { lessonSetup_ = std::move(setup); }
    // "Урок по сети": starts a lesson over the network on the lab folder, or asks to end the
    // one that runs.
    QAction* lessonAction() const { return lessonAction_; }
    // The lesson that runs, or null.
    LessonServer* lesson() const { return lesson_.get(); }
    // The lesson's code, port and what the pupils do, beside the table while the lesson runs.
    QWidget* lessonPanel() const { return lessonPanel_; }
    QLabel* lessonCode() const { return lessonCode_; }
    // The question whether to end the lesson, or why it did not start, while it is up.
    QMessageBox* lessonBox() const { return lessonBox_; }
    // Ends the lesson in order, every attempt's log written out, without asking.
    void endLesson();

    // Puts a test file into the lab folder and says what came of it in a window of its own;
    // with `fit`, a bank's questions of other than four options are fitted to four.
    void putTest(const QString& file, bool fit = false);
    // Writes the class report on every computer's log into `outDir` and opens its page.
    void makeReport(const QString& outDir);
    // How the report's page is opened: in the browser, unless a test looks instead.
    void setPageOpener(std::function<void(const QUrl&)> open) { openPage_ = std::move(open); }

    // The window's size on a screen whose free room is `available`: thirty rows of the table
    // and all that is around them, as far as the room allows.
    QSize sizeFor(const QRect& available) const;
    // A file dialog in the window's language, its dates whole.
    QFileDialog* fileDialog(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseTest();
    void chooseReportFolder();
    void showStatus();
    void showCounts();
    void showDetails();
    void showTestRemarks(const QString& file, const ClassTestResult& result, bool fitted);
    void pressLesson();
    void startLesson();
    void askToEndLesson();
    void stopLesson(bool showChange);
    QWidget* makeLessonPanel(QWidget* parent);

    QString sampleFolder_;
    std::unique_ptr<ClassModel> model_;
    std::unique_ptr<LabWatch> watch_;
    QTableView* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QSplitter* split_ = nullptr;
    QLabel* counts_ = nullptr;
    QLabel* status_ = nullptr;
    QPointer<QDialog> remarks_;
    QString note_; // what the last command came to
    std::function<void(const QUrl&)> openPage_;
    LessonSetup lessonSetup_;
    std::unique_ptr<LessonServer> lesson_;
    QAction* lessonAction_ = nullptr;
    QWidget* lessonPanel_ = nullptr;
    QLabel* lessonCode_ = nullptr;
    QLabel* lessonPort_ = nullptr;
    QLabel* lessonName_ = nullptr;
    QPointer<QMessageBox> lessonBox_;
};
