// The test editor on a big test. Prints, as medians in milliseconds:
//  - one keystroke in an option's field of a question near the end, from the key event to the
//    editor idle again (wall and CPU time of the process), the check after the pause not
//    included;
//  - the check and preview that the pause after typing runs;
//  - opening the file up to the first preview.
// Usage: bench_editor [questions (default 5000)] [runs (default 7)]
#include "EditorWindow.h"
#include "PreviewPane.h"
#include "Program.h"
#include "QuestionFileWriter.h"
#include "QuestionForm.h"
#include "QuestionList.h"
#include "TestCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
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
    std::vector<double> keyWall;
    std::vector<double> keyCpu;
    std::vector<double> pause;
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
        // Keystrokes as the window system delivers them, each up to the editor idle again.
        for (const QChar ch : QStringLiteral("абвгдежзик")) {
            const double cpu0 = cpuMs();
            t.restart();
            QTest::sendKeyEvent(QTest::Click, w.windowHandle(), Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
            QCoreApplication::processEvents();
            keyWall.push_back(double(t.nsecsElapsed()) / 1e6);
            keyCpu.push_back(cpuMs() - cpu0);
        }
        if (!cp1251::decode(w.document().question(target).options[2].text)
                 .endsWith(QStringLiteral("абвгдежзик")))
            std::fprintf(stderr, "keystrokes lost\n");
        // What the pause after typing runs: the check and the preview.
        t.restart();
        w.checkNow();
        pause.push_back(double(t.nsecsElapsed()) / 1e6);
        if (w.lastCheck().questionCount != questions)
            std::fprintf(stderr, "count %d\n", w.lastCheck().questionCount);
    }
    std::printf("%d questions, medians of %d runs:\n", questions, runs);
    std::printf("keystroke: %.2f ms wall, %.2f ms CPU (%zu keystrokes)\n", median(keyWall),
                median(keyCpu), keyWall.size());
    std::printf("check and preview after the pause: %.1f ms\n", median(pause));
    std::printf("open and first preview: %.1f ms\n", median(open));
    return 0;
}
