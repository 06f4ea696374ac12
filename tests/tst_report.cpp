#include "ClassReport.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "ReportChart.h"
#include "ResultsLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lines of a results log, as the program writes them.
QStringList name(const QString& pupil) {
    return {"Имя ученика: " + pupil};
}
QString header(int number, int style) {
    return QString("  Вопрос №%1   Тип:%2").arg(number).arg(style);
}
// Options or pairs judged: "+" right, "-" wrong, one sign for each of the four.
QStringList options(int number, int style, const char* signs) {
    QStringList lines{header(number, style)};
    for (int i = 0; i < 4; ++i)
        lines
            << QString("     %1: ответил %2").arg(i + 1).arg(signs[i] == '+' ? "верно" : "неверно");
    return lines;
}
QStringList single(int number, bool right) {
    return {header(number, 2), right ? "     Ответил верно" : "     Ответил неверно"};
}
QStringList typed(int number, const QString& answer, const QString& reply) {
    return {header(number, 4), "     Верный ответ: " + answer, "     Тестируемый ответил: " + reply,
            answer == reply ? "     Верно" : "     Неверно"};
}
QStringList grade(int g) {
    return {QString(" Оценка: %1").arg(g)};
}

// The example log of a whole test: 2 + 4 + 2 + 4 points.
QStringList exampleLog() {
    return name("Ученик 5А") + options(1, 1, "+--+") + single(2, true) + options(3, 3, "++--") +
           typed(4, "МОСКВА", "МОСКВА") + grade(4);
}

// The four-question example test as text lines.
const QStringList kExampleTest = exampleTestLines();

QByteArray cp1251Text(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        const Bytes b = cp1251::encode(l);
        out += QByteArray(b.data(), static_cast<qsizetype>(b.size())) + "\r\n";
    }
    return out;
}

// Logs written into a temporary folder, read as the report reads them.
struct Logs {
    QString write(const QString& fileName, const QByteArray& bytes) {
        const QString path = dir.filePath(fileName);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    }
    ClassLogs read(const std::vector<std::pair<QString, QByteArray>>& files) {
        ClassLogs logs;
        for (const auto& [fileName, bytes] : files)
            if (!readResultsLog(write(fileName, bytes), fileName, logs))
                qWarning("cannot read %s", qPrintable(fileName));
        return logs;
    }
    QTemporaryDir dir;
};

// An attempt in one line: pupil|restart|end|points|grade|question:points …
QString summary(const Attempt& a) {
    const char* end = a.end == Attempt::End::Button      ? "кнопка"
                      : a.end == Attempt::End::Countdown ? "время"
                                                         : "прервана";
    QStringList byQuestion;
    for (const auto& [number, points] : a.pointsByQuestion())
        byQuestion << QString("%1:%2").arg(number).arg(points);
    QString s = QString("%1|%2|%3|%4|%5|%6")
                    .arg(a.pupil, a.restart ? "повтор" : "", end)
                    .arg(a.points())
                    .arg(a.grade ? QString::number(*a.grade) : "-")
                    .arg(byQuestion.join(' '));
    if (a.atTimeOut)
        s += QString("|по времени №%1").arg(a.atTimeOut->number);
    if (a.gradedTwice)
        s += "|оценка дважды";
    return s;
}

QStringList summaries(const ClassLogs& logs) {
    QStringList out;
    for (const Attempt& a : logs.attempts)
        out << summary(a);
    return out;
}

QStringList problems(const ClassLogs& logs) {
    QStringList out;
    for (const LogProblem& p : logs.problems)
        out << QString("%1:%2: %3").arg(p.source).arg(p.line).arg(p.text);
    return out;
}

} // namespace

class ReportTest : public QObject {
    Q_OBJECT
private slots:
    void exampleLogGivesTwelveOfSixteen();
    void attempts_data();
    void attempts();
    void gradeOfAnotherQuestionFile();
    void twoLogsMerged();
    void csvBytes();
    void chartShowsTheGrades();
};

void ReportTest::exampleLogGivesTwelveOfSixteen() {
    Logs logs;
    ClassLogs read = logs.read({{"PROFILE.pro", cp1251Text(exampleLog())}});
    QCOMPARE(summaries(read), QStringList{"Ученик 5А||кнопка|12|4|1:2 2:4 3:2 4:4"});
    QVERIFY(read.problems.empty());

    const FileCheck questions = checkQuestionBytes(cp1251Text(kExampleTest));
    const ClassReport report(std::move(read), &questions);
    QCOMPARE(report.questionCount(), 4);
    const QStringList rows = QString::fromUtf8(report.attemptsCsv()).split("\r\n");
    QCOMPARE(rows.value(1), QString("Ученик 5А;PROFILE.pro;2;;кнопкой «Вперед»;12;16;4;2;4;2;4"));
}

void ReportTest::attempts_data() {
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("restart") << name("Иванов") + single(1, true) + options(2, 1, "++++") +
                                    grade(5) + single(1, false) + options(2, 1, "+-+-") + grade(2)
                             << QStringList{"Иванов||кнопка|8|5|1:4 2:4",
                                            "Иванов|повтор|кнопка|2|2|1:0 2:2"}
                             << QStringList{};
    QTest::newRow("time out") << name("Петрова") + single(1, true) + grade(5) +
                                     options(2, 3, "+++-")
                              << QStringList{"Петрова||время|4|5|1:4 2:3|по времени №2"}
                              << QStringList{};
    QTest::newRow("time out on the first question")
        << name("Сидоров") + grade(2) + single(1, true) + name("Орлова") + single(1, false)
        << QStringList{"Сидоров||время|0|2|1:4|по времени №1", "Орлова||прервана|0|-|1:0"}
        << QStringList{};
    QTest::newRow("restart after a time out")
        << name("Ким") + single(1, false) + grade(2) + single(2, true) + single(1, true) +
               single(2, true) + grade(5)
        << QStringList{"Ким||время|0|2|1:0 2:4|по времени №2", "Ким|повтор|кнопка|8|5|1:4 2:4"}
        << QStringList{};
    QTest::newRow("cut short") << name("Белов") + single(1, true) + options(2, 1, "+-++") +
                                      name("Белов")
                               << QStringList{"Белов||прервана|7|-|1:4 2:3"} << QStringList{};
    QTest::newRow("killed in the middle of a line")
        << name("Зайцев") + single(1, true) +
               QStringList{header(2, 1), "     1: ответил верно", "     2: отв"}
        << QStringList{"Зайцев||прервана|4|-|1:4"}
        << QStringList{"log:4: проверка вопроса 2 оборвана: после заголовка нет всех строк с "
                       "ответами",
                       "log:6: строка не похожа на строки журнала: «     2: отв»"};
    QTest::newRow("damaged line between checks")
        << name("Лебедева") + single(1, true) + QStringList{"@@@"} + single(2, false) + grade(3)
        << QStringList{"Лебедева||кнопка|4|3|1:4 2:0"}
        << QStringList{"log:4: строка не похожа на строки журнала: «@@@»"};
    QTest::newRow("verdict without a header")
        << name("Ли") + QStringList{"     Ответил верно"} + single(1, true) + grade(5)
        << QStringList{"Ли||кнопка|4|5|1:4"}
        << QStringList{"log:2: строка ответа без заголовка вопроса: «     Ответил верно»"};
    QTest::newRow("second grade line after the forward button")
        << name("Юдин") + single(1, true) + single(2, true) + grade(5) + grade(5) + single(2, true)
        << QStringList{"Юдин||кнопка|8|5|1:4 2:4|оценка дважды"} << QStringList{};
    QTest::newRow("restart that ran out of time on its first question")
        << name("Фомин") + single(1, true) + single(2, true) + grade(5) + grade(2) +
               single(1, false)
        << QStringList{"Фомин||кнопка|8|5|1:4 2:4", "Фомин|повтор|время|0|2|1:0|по времени №1"}
        << QStringList{};
    QTest::newRow("stalled question checked again")
        << name("Эйнер") + options(1, 1, "++--") + options(1, 1, "++--") +
               QStringList{header(2, 0)} + grade(3)
        << QStringList{"Эйнер||кнопка|4|3|1:2 2:0"} << QStringList{};
    QTest::newRow("no name line") << single(1, true) + grade(5) << QStringList{"||кнопка|4|5|1:4"}
                                  << QStringList{
                                         "log:1: попытка без строки «Имя ученика:» перед ней"};
    QTest::newRow("typed answers")
        << name("Яна") + typed(1, "МОСКВА", "МОСКВА ") + typed(2, "ТОКИО", "ТОКИО") + grade(3)
        << QStringList{"Яна||кнопка|4|3|1:0 2:4"} << QStringList{};
}

void ReportTest::attempts() {
    QFETCH(QStringList, log);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, problems);
    Logs logs;
    const ClassLogs read = logs.read({{"log", cp1251Text(log)}});
    QCOMPARE(summaries(read), expected);
    QCOMPARE(::problems(read), problems);
}

void ReportTest::gradeOfAnotherQuestionFile() {
    Logs logs;
    ClassLogs read = logs.read({{"PROFILE.pro", cp1251Text(exampleLog())}});
    QFile sample(QDir(qEnvironmentVariable("ASSETS_DIR")).filePath("QWST.TVX"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const FileCheck tenQuestions = checkQuestionBytes(sample.readAll());
    const ClassReport report(std::move(read), &tenQuestions);
    QCOMPARE(problems(report.logs()),
             QStringList{"PROFILE.pro:2: оценка 4 не сходится с баллами 12 из 40: попытка, "
                         "видимо, по другому файлу вопросов"});
}

void ReportTest::twoLogsMerged() {
    Logs logs;
    ClassLogs read = logs.read(
        {{"PC01.pro", cp1251Text(exampleLog())},
         {"PC02.pro", cp1251Text(name("Ученик 5Б") + options(1, 1, "++++") + single(2, false) +
                                 options(3, 3, "++++") + typed(4, "ТОКИО", "ТОКИО") + grade(4))}});
    QCOMPARE(summaries(read), (QStringList{"Ученик 5А||кнопка|12|4|1:2 2:4 3:2 4:4",
                                           "Ученик 5Б||кнопка|12|4|1:4 2:0 3:4 4:4"}));
    QCOMPARE(read.attempts[1].source, QString("PC02.pro"));
    const ClassReport report(std::move(read), nullptr);
    QCOMPARE(report.questionCount(), 4);
    QStringList rows;
    for (const auto& r : report.questionRows())
        rows << QString("%1 %2 %3/%4")
                    .arg(r.number)
                    .arg(styleName(r.info.style))
                    .arg(r.right)
                    .arg(r.attempts);
    QCOMPARE(rows, (QStringList{"1 несколько верных 1/2", "2 один верный 1/2", "3 соединение 1/2",
                                "4 ввод ответа 2/2"}));
    QCOMPARE(report.gradeCounts(), (std::array<int, 4>{0, 0, 2, 0}));
}

void ReportTest::csvBytes() {
    Logs logs;
    ClassLogs read = logs.read(
        {{"a.pro", cp1251Text(name("Ким; Ли") + single(1, true) + grade(5) + single(1, false) +
                              name("\"Тигр\"") + grade(2) + single(1, false) +
                              name("=HYPERLINK(\"x\")") + single(1, true) + grade(5))}});
    const FileCheck questions = checkQuestionBytes(
        cp1251Text({"STYLE 2", "#", "QWST:", "Столица;", "России?", "END.", "GOTHIC:", "+",
                    "Москва", "-", "Омск", "-", "Тверь", "-", "Пермь", "END.", "EXIT"}));
    const ClassReport report(std::move(read), &questions);
    QCOMPARE(report.attemptsCsv(),
             QByteArray("\xEF\xBB\xBF") +
                 QString("Ученик;Файл;Строка;Повтор;Окончание;Баллы;Максимум;Оценка;В1\r\n"
                         "\"Ким; Ли\";a.pro;2;;кнопкой «Вперед»;4;4;5;4\r\n"
                         "\"Ким; Ли\";a.pro;5;да;прервана, оценки нет;0;4;;0\r\n"
                         "\"\"\"Тигр\"\"\";a.pro;8;;время вышло на вопросе 1 (в оценку он не "
                         "вошёл);0;4;2;0\r\n"
                         "\"'=HYPERLINK(\"\"x\"\")\";a.pro;12;;кнопкой «Вперед»;4;4;5;4\r\n")
                     .toUtf8());
    QCOMPARE(report.questionsCsv(),
             QByteArray("\xEF\xBB\xBF") +
                 QString("Вопрос;Тип;Текст;Ответов;Верно;Доля верных, %;Средний балл\r\n"
                         "1;один верный;\"Столица; России?\";4;2;50;2,0\r\n")
                     .toUtf8());
}

void ReportTest::chartShowsTheGrades() {
    Logs logs;
    ClassLogs read = logs.read(
        {{"a.pro", cp1251Text(name("А") + single(1, true) + grade(5) + name("Б") + single(1, true) +
                              grade(5) + name("В") + single(1, false) + grade(2))}});
    const ClassReport report(std::move(read), nullptr);
    const QImage chart = drawReportChart(report);
    QVERIFY(!chart.isNull());
    // The bars in the colours of grades 2 to 5: the grade-5 bar is twice as tall as the grade-2
    // bar, and grades 3 and 4 have none.
    const QColor colours[] = {QColor(0xD9, 0x53, 0x4F), QColor(0xF0, 0xAD, 0x4E),
                              QColor(0x5B, 0xC0, 0xDE), QColor(0x5C, 0xB8, 0x5C)};
    std::array<int, 4> pixels{};
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x)
            for (size_t g = 0; g < 4; ++g)
                pixels[g] += chart.pixelColor(x, y) == colours[g] ? 1 : 0;
    QVERIFY(pixels[0] > 1000);
    QCOMPARE(pixels[3], 2 * pixels[0]);
    QCOMPARE(pixels[1], 0);
    QCOMPARE(pixels[2], 0);
}

QTEST_MAIN(ReportTest)
#include "tst_report.moc"
