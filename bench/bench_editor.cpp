// The test editor on a 200-question test: the check after one change, and opening the file up to
// the first preview. Prints the median of the runs in milliseconds.
#include "EditorWindow.h"
#include "PreviewPane.h"
#include "Program.h"
#include "QuestionFileWriter.h"
#include "TestCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    installFontSubstitutes();
    const TestModel test = bigTest(200);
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
        f.open(QIODevice::WriteOnly);
        f.write(writeQuestionFile(test));
    }

    std::vector<double> open;
    std::vector<double> check;
    for (int run = 0; run < 7; ++run) {
        EditorWindow w;
        QElapsedTimer t;
        t.start();
        w.openFile(path); // reads, checks and draws the first preview
        open.push_back(t.nsecsElapsed() / 1e6);
        if (w.preview()->image().isNull())
            std::fprintf(stderr, "no preview\n");
        // One change, then the check alone, as the pause after typing runs it.
        w.document().setField(100, Place::Field::Answer, 0, QStringLiteral("ДРУГОЙ ОТВЕТ"));
        t.restart();
        const TestCheck c = checkTest(w.document().entries());
        check.push_back(t.nsecsElapsed() / 1e6);
        if (c.questionCount != 200)
            std::fprintf(stderr, "count %d\n", c.questionCount);
    }
    std::printf("200 questions: check after one change %.2f ms, open + first preview %.1f ms "
                "(medians of %zu runs)\n",
                median(check), median(open), open.size());
    return 0;
}
