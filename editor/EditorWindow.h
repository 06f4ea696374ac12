#pragma once

#include "EditorDocument.h"
#include "FileFormat.h"
#include "TestCheck.h"

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>

class PreviewPane;
class PreviewRun;
class QThread;
class PupilTry;
class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QTabWidget;
class QuestionForm;
class QuestionList;

// The teacher's test editor: the list of questions, the form of the selected one, the findings
// of the live check, the preview of the question as the pupil meets it, and the file commands.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens `path`; a file that is no test is reported and the editor stays as it was. Returns
    // whether the test was opened.
    bool openFile(const QString& path);
    // Saves to `path` (the current file when empty), asking first when the check finds errors.
    // `done` learns whether the file was written.
    void saveTo(const QString& path, std::function<void(bool)> done = {});
    // Writes the test as a GIFT bank to `path` (".gift" added to a name without an extension).
    bool exportGift(const QString& path);
    // Writes the test as a Moodle XML bank to `path` (".xml" added to a name without one).
    bool exportMoodleXml(const QString& path);

    EditorDocument& document() { return doc_; }
    const QString& filePath() const { return path_; }
    QuestionList* list() const { return list_; }
    QuestionForm* form() const { return form_; }
    QListWidget* findingsList() const { return findings_; }
    QListWidget* remarksList() const { return remarks_; }
    PreviewPane* preview() const { return preview_; }
    PupilTry* pupilTry() const { return try_.get(); }
    const TestCheck& lastCheck() const { return check_; }
    QLabel* summaryLabel() const { return summary_; }
    QAction* action(const char* name) const;
    // Runs the check now instead of after the pause.
    void checkNow();
    int currentQuestion() const;
    // The question file the editor would write now.
    QByteArray fileBytes() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildActions();
    void buildWidgets();
    void refreshList(int current);
    void refreshListRow(int q);
    void showFindings();
    // The check that the pause after a change runs, beside the editor; then the preview.
    void checkAfterPause();
    // The check of the file's bytes with what the form adds.
    TestCheck checkOfBytes() const;
    void startPreview(const QByteArray& bytes);
    void advancePreview();
    void stopPreview();
    void selectFinding(QListWidgetItem* item);
    void selectRemark(QListWidgetItem* item);
    QListWidget* tryLog() const;
    void updateTitle();
    void updateActions();
    void addQuestion(Style style);
    void duplicateQuestion();
    void deleteQuestion();
    void moveCurrent(int by);
    void newTest();
    void askOpen();
    void askSaveAs(std::function<void(bool)> done = {});
    void askExport(FileFormat format);
    bool exportBank(const QString& given, FileFormat format);
    void tryAsPupil();
    void rememberRecent(const QString& path);
    // The folder a file dialog starts in: the test's, else that of the file opened last.
    QString workFolder() const;
    void fillRecentMenu();
    // Runs `then` once unsaved changes are saved or the teacher lets them go.
    void whenChangesSettled(std::function<void()> then);
    void writeFile(const QString& path, std::function<void(bool)> done);
    void showError(const QString& title, const QString& text);

    EditorDocument doc_;
    QString path_;
    FileFormat format_ = FileFormat::Unknown;
    TestCheck check_;
    // The check of the file's bytes as they lie on disk, and those bytes.
    TestCheck bytesCheck_;
    QByteArray checkedBytes_;
    QTimer checkTimer_;
    // Counts the changes and the checks: a check that comes back to another count is stale.
    quint64 checkSerial_ = 0;
    QThread* checkThread_ = nullptr;
    // The count that `check_` is of, and the question file it checked.
    quint64 checkedSerial_ = 0;
    QByteArray checkedFile_;
    bool checkAgain_ = false;
    // The preview being drawn a slice at a time, each slice on a tick of the timer.
    std::unique_ptr<PreviewRun> previewRun_;
    QTimer previewTick_;
    QuestionList* list_ = nullptr;
    QuestionForm* form_ = nullptr;
    QListWidget* findings_ = nullptr;
    QListWidget* remarks_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    PreviewPane* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    std::unique_ptr<PupilTry> try_;
    bool closing_ = false;
    // The teacher was told that the program reads only its one file name.
    bool toldProgramFile_ = false;
};
