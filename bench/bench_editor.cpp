// The test editor on a big test. Prints, as medians in milliseconds:
//  - one keystroke in an option's field of a question near the end, from the key event to the
//    editor idle again (wall and CPU time of the process), the check after the pause not
//    included;
//  - after the pause: the longest time the editor is kept from its keys while the check runs
//    beside it and the preview is drawn a slice at a time, and when the preview is back;
//  - the check and preview done at once (F7, saving), and each part alone;
//  - opening the file up to the first preview.
// Usage: bench_editor [questions (default 5000)] [runs (default 7)]
#include "EditorWindow.h"
#include "PreviewPane.h"
#include "PreviewRenderer.h"
#include "Program.h"
#include "QuestionFileWriter.h"
#include "QuestionForm.h"
#include "QuestionList.h"
#include "TestCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

TestModel bigTest(int count) {
    TestModel t;
    for (int i = 0; i < count; ++i) {
        Question q;
        q.style = static_cast<Style>(i % 4 + 1);
        q.text = {cp1251::fromUtf8("Вопрос номер ") + std::to_string(i + 1),
                  cp1251::fromUtf8("вторая строка текста вопроса")};
        for (int k = 0; k < 4; ++k) {
            q.options[size_t(k)] = {cp1251::fromUtf8("Вариант ") + std::to_string(k + 1), k == 1};
            q.pairs[size_t(k)] = {cp1251::fromUtf8("Слева ") + std::to_string(k + 1),
                                  cp1251::fromUtf8("Справа ") + std::to_string(k + 1)};
        }
        q.answer = cp1251::fromUtf8("ОТВЕТ");
        t.questions.push_back(q);
    }
    return t;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installFontSubstitutes();
    const int questions = argc > 1 ? std::max(8, std::atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const TestModel test = bigTest(questions);
    QTemporaryDir dir;
    // The windows remember the opened file among the recent files: in settings of their own
    // that go with the run, never the teacher's.
    QStandardPaths::setTestModeEnabled(true);
    const QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    const QString path = dir.filePath(QStringLiteral("QWST.TVX"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(writeQuestionFile(test)) <= 0) {
            std::fprintf(stderr, "cannot write the test\n");
            return 1;
        }
    }

    std::vector<double> open;
    // Wall and CPU time of a keystroke in an option [0] and in the question's text [1].
    std::vector<double> keyWall[2];
    std::vector<double> keyCpu[2];
    std::vector<double> pause;
    std::vector<double> checkAlone;
    std::vector<double> blocked;
    std::vector<double> previewBack;
    std::vector<double> previewAlone;
    // A question of several right options near the end of the test.
    const int target = questions - 4 - (questions % 4);
    for (int run = 0; run < runs; ++run) {
        EditorWindow w;
        w.resize(1024, 740);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            std::fprintf(stderr, "window not shown\n");
        w.activateWindow();
        QElapsedTimer t;
        t.start();
        w.openFile(path); // reads, checks and draws the first preview
        QCoreApplication::processEvents();
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        if (w.preview()->image().isNull())
            std::fprintf(stderr, "no preview\n");
        w.list()->setCurrentRow(target);
        w.checkNow();
        QLineEdit* field = w.form()->optionEdit(Style::SeveralRight, 2);
        field->setFocus(Qt::OtherFocusReason);
        field->end(false);
        QCoreApplication::processEvents();
        // Keystrokes as the window system delivers them, each up to the editor idle again: in
        // an option, then in the question's first row, which the list shows.
        auto typeMeasured = [&](const QString& text, int field) {
            for (const QChar ch : text) {
                const double cpu0 = cpuMs();
                t.restart();
                QTest::sendKeyEvent(QTest::Click, w.windowHandle(), Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
                QCoreApplication::processEvents();
                keyWall[field].push_back(double(t.nsecsElapsed()) / 1e6);
                keyCpu[field].push_back(cpuMs() - cpu0);
            }
        };
        typeMeasured(QStringLiteral("абвгдежзик"), 0);
        w.form()->textEdit()->setFocus(Qt::OtherFocusReason);
        w.form()->textEdit()->moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();
        typeMeasured(QStringLiteral("клмнопрсту"), 1);
        if (!cp1251::decode(w.document().question(target).options[2].text)
                 .endsWith(QStringLiteral("абвгдежзик")) ||
            !cp1251::decode(w.document().question(target).text[0])
                 .startsWith(QStringLiteral("клмнопрсту")))
            std::fprintf(stderr, "keystrokes lost\n");
        // The pause after typing: the check beside the editor, then the preview a slice at a
        // time. The longest the editor is kept from its keys, and when the preview is back.
        const qint64 before = w.preview()->image().cacheKey();
        QElapsedTimer waited;
        waited.start();
        double longest = 0;
        while (w.preview()->image().cacheKey() == before && waited.elapsed() < 20000) {
            t.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, double(t.nsecsElapsed()) / 1e6);
            QThread::usleep(200);
        }
        blocked.push_back(longest);
        previewBack.push_back(double(waited.nsecsElapsed()) / 1e6);
        // The same done at once, as F7 and saving do.
        t.restart();
        w.checkNow();
        pause.push_back(double(t.nsecsElapsed()) / 1e6);
        // Its two parts.
        t.restart();
        const TestCheck check = checkTest(w.document().entries());
        checkAlone.push_back(double(t.nsecsElapsed()) / 1e6);
        const QByteArray bytes = w.fileBytes();
        t.restart();
        const PreviewShot shot = renderQuestion(bytes, target, picturesFolder(path));
        previewAlone.push_back(double(t.nsecsElapsed()) / 1e6);
        if (shot.image.isNull() || check.questionCount != questions)
            std::fprintf(stderr, "no preview or check\n");
        if (w.lastCheck().questionCount != questions)
            std::fprintf(stderr, "count %d\n", w.lastCheck().questionCount);
    }
    std::printf("%d questions, medians of %d runs:\n", questions, runs);
    for (int field : {0, 1})
        std::printf("keystroke in %s: %.2f ms wall, %.2f ms CPU (median), %.2f ms wall at most "
                    "(%zu keystrokes)\n",
                    field == 0 ? "an option" : "the question's text", median(keyWall[field]),
                    median(keyCpu[field]),
                    *std::max_element(keyWall[field].begin(), keyWall[field].end()),
                    keyWall[field].size());
    std::printf("after the pause: longest block of the editor %.2f ms, preview back after %.0f ms "
                "(from the last keystroke)\n",
                median(blocked), median(previewBack));
    std::printf("check and preview at once: %.1f ms (check %.1f ms, preview of question %d "
                "%.1f ms)\n",
                median(pause), median(checkAlone), target + 1, median(previewAlone));
    std::printf("open and first preview: %.1f ms\n", median(open));
    return 0;
}
