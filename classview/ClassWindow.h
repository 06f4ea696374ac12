#pragma once

#include "LabWatch.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

class ClassModel;
class QLabel;
class QPlainTextEdit;
class QTableView;

// The teacher's window on a computer lab: the class table, kept live, with the chosen
// computer's attempts and their lines under it, and the two commands of the lesson: a new
// test for the class, and the class report.
class ClassWindow : public QMainWindow {
    Q_OBJECT
public:
    ClassWindow(const QString& labFolder, const QString& sampleFolder,
                LabWatch::Options watching = {}, QWidget* parent = nullptr);
    ~ClassWindow() override;

    ClassModel& model() { return *model_; }
    LabWatch& watch() { return *watch_; }
    QTableView* table() const { return table_; }
    QPlainTextEdit* details() const { return details_; }

    // Puts a test file into the lab folder, or shows why not.
    void putTest(const QString& file);
    // Writes the class report on every computer's log into `outDir` and opens its page.
    void makeReport(const QString& outDir);
    // How the report's page is opened: in the browser, unless a test looks instead.
    void setPageOpener(std::function<void(const QUrl&)> open) { openPage_ = std::move(open); }

private:
    void chooseTest();
    void chooseReportFolder();
    void showStatus();
    void showDetails();

    QString sampleFolder_;
    std::unique_ptr<ClassModel> model_;
    std::unique_ptr<LabWatch> watch_;
    QTableView* table_ = nullptr;
    QPlainTextEdit* details_ = nullptr;
    QLabel* status_ = nullptr;
    QString note_; // what the last command came to
    std::function<void(const QUrl&)> openPage_;
};
