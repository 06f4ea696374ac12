/*
 * Compares the checker of question files with findings, counts and lines written down in rows, and
 * with the program itself, played on the same bytes. Most files are variants of one example test,
 * made by replaced, inserted and removed, which count lines from 1. brokenFiles_data also feeds
 * programAgrees, which plays a file in the real windows, and cleanFiles_data also feeds
 * blankRunScoresAsNoted, which plays it in the engine, so a row added there has to hold in both
 * tests. Further tests cover the lines read for a question, questions past a stall, the scratch
 * folder, the conversion from UTF-8 and the typed-answer rule.
 */
#include "AppRig.h"
#include "Cp1251.h"
#include "Cp1251Conversion.h"
#include "Examples.h"
#include "FileCheck.h"
#include "OneLineValidator.h"
#include "Rig.h"
#include "ScratchFolder.h"
#include "StepDriver.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <set>

namespace {

// The four-question example test as text lines.
const QStringList kExampleTest = exampleTestLines();

// The list comes by value, so the caller's stays as it was, and calls can be nested to change two
// lines of one file. The line has to exist, counted from 1.
QStringList replaced(QStringList lines, int line, const QString& text) {
    lines[line - 1] = text;
    return lines;
}

QStringList replaced(int line, const QString& text) {
    return replaced(kExampleTest, line, text);
}

// `added` goes in front of line `line`.
QStringList inserted(int line, const QStringList& added) {
    QStringList lines = kExampleTest;
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(line - 1 + i, added[i]);
    return lines;
}

QStringList removed(int line) {
    QStringList lines = kExampleTest;
    lines.removeAt(line - 1);
    return lines;
}

// Four questions whose options repeat the captions of the question before, as a teacher writes
// yes-or-no and letter questions in a row.
const QStringList kRepeatedCaptions =
    utf8Lines({"STYLE 2", "#",           "QWST:", "Верно ли, что 2 + 2 = 4?",
               "END.",    "GOTHIC:",     "+",     "Да",
               "-",       "Нет",         "-",     "Не знаю",
               "-",       "Затрудняюсь", "END.", // 1-15
               "STYLE 2", "#",           "QWST:", "Верно ли, что 3 + 3 = 7?",
               "END.",    "GOTHIC:",     "-",     "Да",
               "+",       "Нет",         "-",     "Не знаю",
               "-",       "Затрудняюсь", "END.", // 16-30
               "STYLE 1", "#",           "QWST:", "Какие буквы гласные?",
               "END.",    "GOTHIC:",     "+",     "А",
               "-",       "Б",           "-",     "В",
               "-",       "Г",           "END.", // 31-45
               "STYLE 1", "#",           "QWST:", "Какие буквы согласные?",
               "END.",    "GOTHIC:",     "-",     "А",
               "+",       "Б",           "+",     "В",
               "+",       "Г",           "END.", // 46-60
               "EXIT"});

// A finding as "line|E|text", "line|W|text" or "line|N|text": the line, error, warning or note,
// and the text. Notes only when `notes` is set.
QStringList described(const FileCheck& check, bool notes = false) {
    QStringList out;
    for (const Finding& f : check.findings) {
        if (f.severity == Finding::Severity::Note && !notes)
            continue;
        // The finding's text goes in last, so a "%1" inside it isn't taken for a place to fill.
        out << QStringLiteral("%1|%2|%3")
                   .arg(f.line)
                   .arg(f.severity == Finding::Severity::Error     ? QStringLiteral("E")
                        : f.severity == Finding::Severity::Warning ? QStringLiteral("W")
                                                                   : QStringLiteral("N"))
                   .arg(f.text);
    }
    return out;
}

QString readLine(const ReadLine& l) {
    return QStringLiteral("%1:%2").arg(l.line).arg(cp1251::decode(l.bytes.toStdString()));
}

// What the walk read for a question, one entry a line: "style 16:STYLE 2", "text 19:…",
// "option 23:- 24:Казань", "left 38:Франция", "right 42:Париж", "answer 53:ТОКИО".
QStringList whatWasRead(const ShownQuestion& q) {
    QStringList out;
    // The style entry comes first even when no style line was read, with the text right behind it;
    // pickUpAfterStall takes entries 0 and 1 and relies on that order.
    out << QStringLiteral("%1 style %2 %3").arg(q.number).arg(q.style).arg(readLine(q.styleLine));
    for (const ReadLine& l : q.text)
        out << QStringLiteral("text ") + readLine(l);
    for (const ReadOption& o : q.options)
        out << QStringLiteral("option ") + readLine(o.mark) + QStringLiteral(" ") +
                   readLine(o.caption);
    for (const ReadLine& l : q.left)
        if (l.line != 0)
            out << QStringLiteral("left ") + readLine(l);
    for (const ReadLine& l : q.right)
        if (l.line != 0)
            out << QStringLiteral("right ") + readLine(l);
    if (q.answer.line != 0)
        out << QStringLiteral("answer ") + readLine(q.answer);
    return out;
}

// Every file of a folder by name, with its bytes.
QMap<QString, QByteArray> filesIn(const QString& folder) {
    // The map sorts by name, so two folders compare equal whatever order the system lists them in.
    // Hidden files and subfolders are listed too, so a surplus one makes a difference.
    QMap<QString, QByteArray> out;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QFile f(dir.filePath(name));
        // What can't be opened for reading, such as a subfolder, still gets an entry, with a text
        // that keeps it apart from an empty file.
        out.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

} // namespace

// Where a _data slot just calls another one, two tests share a table. The column names and types
// of that table then have to suit the QFETCH lines of both.
class CheckerTest : public QObject {
    Q_OBJECT
private slots:
    // QTest calls initTestCase once before the other tests, so the fonts are in place before
    // programAgrees makes a window.
    void initTestCase() { installFontSubstitutes(); }
    void brokenFiles_data();
    void brokenFiles();
    void programAgrees_data() { brokenFiles_data(); }
    void programAgrees();
    void cleanFiles_data();
    void cleanFiles();
    void blankRunScoresAsNoted_data() { cleanFiles_data(); }
    void blankRunScoresAsNoted();
    void pickUpAfterStall_data();
    void pickUpAfterStall();
    void reportFormat();
    void readLines_data();
    void readLines();
    void repeatedCaptionsScoreFull();
    void workingFolderIsKept();
    void scratchFolderHoldsTheTest_data();
    void scratchFolderHoldsTheTest();
    void conversion_data();
    void conversion();
    void typedAnswerAgreesWithTheAnswerBox_data();
    void typedAnswerAgreesWithTheAnswerBox();
};

// The rows change the example by line number. Its style lines are 1, 16, 32 and 47, the texts
// start at 4, 19, 35 and 50, "GOTHIC:" stands at 6, 22, 37 and 52, the closing "END." at 15, 31,
// 46 and 54, and "EXIT" at 55. The column `status` is the place in the array `named` of
// brokenFiles: 1 when there are warnings but no errors, 2 when there is an error.
void CheckerTest::brokenFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("status");

    QTest::newRow("blank after a style line")
        << cp1251Text(replaced(16, QStringLiteral("STYLE 2 ")))
        << QStringList{QStringLiteral("16|E|лишний пробел")} << 2;
    QTest::newRow("empty line between questions")
        << cp1251Text(inserted(16, utf8Lines({""})))
        << QStringList{QStringLiteral("16|E|пустая строка")} << 2;
    QTest::newRow("keyword in small letters")
        << cp1251Text(replaced(3, QStringLiteral("Qwst:")))
        << QStringList{QStringLiteral("3|E|заглавными буквами: «QWST:»")} << 2;
    QTest::newRow("Cyrillic letters in a keyword")
        << cp1251Text(replaced(32, QStringLiteral("SТYLE 3")))
        << QStringList{QStringLiteral("32|E|русские буквы")} << 2;
    QTest::newRow("unknown style") << cp1251Text(replaced(32, QStringLiteral("STYLE 5")))
                                   << QStringList{QStringLiteral("32|E|неизвестная строка")} << 2;
    QTest::newRow("no # before QWST:")
        << cp1251Text(removed(17)) << QStringList{QStringLiteral("17|E|нет строки «#»")} << 2;
    QTest::newRow("three options after four")
        << cp1251Text(kExampleTest.mid(0, 31) +
                      utf8Lines({"#", "QWST:", "Верно?", "END.", "GOTHIC:", "+", "Да", "-", "Нет",
                                 "-", "Не знаю", "END."}) +
                      kExampleTest.mid(31))
        << QStringList{QStringLiteral("43|E|вопросе 3 вариантов 3 из 4: кнопки 4 «Омск»")} << 2;
    QTest::newRow("three options on the first question")
        << cp1251Text(kExampleTest.mid(0, 12) + kExampleTest.mid(14))
        << QStringList{QStringLiteral("13|E|вариантов 3 из 4: флажки 4 «CheckBox4»")} << 2;
    QTest::newRow("five options")
        << cp1251Text(inserted(31, utf8Lines({"+", "Пермь"})))
        << QStringList{QStringLiteral(
               "31|W|лишние не показываются и не оцениваются (строки 31–32)")}
        << 1;
    QTest::newRow("single choice without +")
        << cp1251Text(replaced(25, QStringLiteral("-")))
        << QStringList{QStringLiteral("22|E|ни один вариант не отмечен")} << 2;
    QTest::newRow("single choice with two +")
        << cp1251Text(replaced(27, QStringLiteral("+")))
        << QStringList{QStringLiteral(
               "25|E|(строки 25 и 27): верным считается только последний, вариант 3")}
        << 2;
    QTest::newRow("+ with a blank")
        << cp1251Text(replaced(11, QStringLiteral("+ ")))
        << QStringList{QStringLiteral("11|E|вариант 3 будет считаться неверным")} << 2;
    // One changed line brings three findings. "END." at 12 is taken as the third option's text and
    // also ends the question, so the next question is looked for at 13. That line is the fourth
    // option's mark, which is empty in the example.
    QTest::newRow("END. as an option text")
        << cp1251Text(replaced(12, QStringLiteral("END.")))
        << utf8Lines(
               {"12|E|на месте текста варианта 3", "12|E|вариантов 3 из 4", "13|E|пустая строка"})
        << 2;
    // Without the fourth right item "END." moves up from 46 to 45 and is read in its place, as the
    // row "three right items" of readLines_data shows.
    QTest::newRow("matching ends early")
        << cp1251Text(removed(45))
        << QStringList{QStringLiteral("45|E|правых пунктов в вопросе 3 только 3")} << 2;
    QTest::newRow("matching with five right items")
        << cp1251Text(inserted(46, utf8Lines({"Лиссабон"})))
        << QStringList{QStringLiteral("46|W|лишние не показываются (строка 46)")} << 1;
    QTest::newRow("matching items repeat")
        << cp1251Text(replaced(40, QStringLiteral("Франция")))
        << QStringList{QStringLiteral("40|E|левый пункт «Франция» повторяется (строки 38 и 40)")}
        << 2;
    QTest::newRow("END. among the left items")
        << cp1251Text(replaced(41, QStringLiteral("END.")))
        << QStringList{QStringLiteral("41|E|среди левых пунктов соединения (пункт 4)")} << 2;
    QTest::newRow("typed answer in small letters")
        << cp1251Text(replaced(53, QStringLiteral("Токио")))
        << QStringList{QStringLiteral("53|E|Напишите «ТОКИО»")} << 2;
    QTest::newRow("typed answer with a trailing blank")
        << cp1251Text(replaced(53, QStringLiteral("ТОКИО ")))
        << QStringList{QStringLiteral("53|E|кончается пробелом")} << 2;
    QTest::newRow("empty typed answer") << cp1251Text(replaced(53, QStringLiteral("")))
                                        << QStringList{QStringLiteral("53|W|пустой ответ")} << 1;
    // "EXIT" moves up to 54 and is used up as the closing line of the answer. Hence two findings
    // on one line: it is skipped there, and the test then meets no "EXIT".
    QTest::newRow("typed answer without its closing line")
        << cp1251Text(removed(54))
        << utf8Lines({"54|E|строка «EXIT» будет пропущена", "54|E|строки «EXIT» тест не встретил"})
        << 2;
    QTest::newRow("nine rows of text")
        << cp1251Text(inserted(5, utf8Lines({"2", "3", "4", "5", "6", "7", "8", "9"})))
        << QStringList{QStringLiteral(
               "12|W|строк: 9; на экране помещаются 8, остальные ученик не увидит "
               "(строка 12)")}
        << 1;
    QTest::newRow("# as text") << cp1251Text(inserted(21, utf8Lines({"#"})))
                               << QStringList{QStringLiteral("21|E|считает её вопросом")} << 2;
    QTest::newRow("EXIT as text") << cp1251Text(inserted(21, utf8Lines({"EXIT"})))
                                  << QStringList{QStringLiteral("21|E|«EXIT» стоит внутри вопроса")}
                                  << 2;
    // The added "END." at 5 closes the text, and the old one, now at 6, stands where "GOTHIC:" is
    // expected.
    QTest::newRow("END. as text")
        << cp1251Text(inserted(5, utf8Lines({"END."})))
        << QStringList{QStringLiteral(
               "6|E|здесь стоит «END.», а должна стоять строка «GOTHIC:» (текст вопроса "
               "уже закрыт строкой «END.»: строка 5)")}
        << 2;
    QTest::newRow("no EXIT") << cp1251Text(kExampleTest.mid(0, 54))
                             << QStringList{QStringLiteral("54|E|строки «EXIT» тест не встретил")}
                             << 2;
    QTest::newRow("no style line after a typed answer")
        << cp1251Text(kExampleTest.mid(46, 8) + kExampleTest.mid(1, 14) +
                      QStringList{QStringLiteral("EXIT")})
        << QStringList{QStringLiteral("9|E|стиль не переносится")} << 2;
    QTest::newRow("no style line on the first question")
        << cp1251Text(removed(1))
        << QStringList{QStringLiteral("1|E|у первого вопроса нет строки «STYLE n»")} << 2;
    QTest::newRow("no style line on a second matching question")
        << cp1251Text(kExampleTest.mid(0, 46) + kExampleTest.mid(32, 14) +
                      QStringList{QStringLiteral("EXIT")})
        << QStringList{QStringLiteral("47|E|без строки «STYLE 3»")} << 2;
    // The text names both lines, 56 and 57, but the finding stands at 57, the one that isn't
    // empty.
    QTest::newRow("lines after EXIT")
        << cp1251Text(kExampleTest + utf8Lines({"", "STYLE 1"}))
        << QStringList{QStringLiteral("57|W|программа их не читает (строки 56–57)")} << 1;
    QTest::newRow("only EXIT") << cp1251Text(utf8Lines({"EXIT"}))
                               << QStringList{QStringLiteral("1|E|не насчитала ни одного вопроса")}
                               << 2;
    QTest::newRow("empty file") << QByteArray() << QStringList{QStringLiteral("0|E|файл пуст")}
                                << 2;
    QTest::newRow("UTF-8") << utf8Text(kExampleTest)
                           << QStringList{QStringLiteral(
                                  "4|E|сохранён в UTF-8, а программа читает Windows-1251: "
                                  "ученик увидит «РљР°РєРёРµ")}
                           << 2;
    QTest::newRow("UTF-8 with a byte order mark")
        << QByteArray("\xEF\xBB\xBF") + utf8Text(replaced(53, QStringLiteral("Токио")))
        << utf8Lines({"1|E|меткой порядка байтов", "53|E|Напишите «ТОКИО»"}) << 2;

    // A text closed by no "END.": the routine reads on through the answers to the next "END.".
    QTest::newRow("END. with a blank closing the text")
        << cp1251Text(replaced(5, QStringLiteral("END. ")))
        << QStringList{QStringLiteral(
               "5|E|=строка «END. » не закрывает текст вопроса: лишний пробел в конце: "
               "ключевое слово пишется без пробелов до и после. Текст вопроса 1 "
               "продолжится до следующей «END.» (строка 15): ученик увидит ответы (строки 7–11) "
               "как текст вопроса, с отметками «+» у верных вариантов; флажки останутся с "
               "прежними подписями, и ответ оценится по прежним отметкам")}
        << 2;
    QTest::newRow("END. in small letters closing the text")
        << cp1251Text(replaced(21, QStringLiteral("end.")))
        << QStringList{QStringLiteral(
               "21|E|=строка «end.» не закрывает текст вопроса: строчные буквы: ключевое "
               "слово пишется заглавными буквами: «END.». Текст вопроса 2 продолжится до "
               "следующей «END.» (строка 31): ученик увидит ответы (строки 23–26) как текст "
               "вопроса, с отметками «+» у верных вариантов; кнопки останутся с прежними "
               "подписями, и ответ оценится по прежним отметкам")}
        << 2;
    QTest::newRow("END. with a Cyrillic E closing the text")
        << cp1251Text(replaced(36, QStringLiteral("ЕND.")))
        << QStringList{QStringLiteral(
               "36|E|=строка «ЕND.» не закрывает текст вопроса: русские буквы вместо "
               "латинских: наберите «END.» в английской раскладке. Текст вопроса 3 "
               "продолжится до следующей «END.» (строка 46): ученик увидит ответы (строки 38–42) "
               "как текст вопроса, с верными парами по порядку; пункты для соединения "
               "останутся прежними, и пары оценятся по прежним парам")}
        << 2;
    // The typed-answer check then takes "EXIT" for the closing line.
    QTest::newRow("END. with a tab closing the text")
        << cp1251Text(replaced(51, QStringLiteral("END.\t")))
        << utf8Lines({"51|E|=строка «END.[Tab]» не закрывает текст вопроса: табуляция в конце: "
                      "ключевое слово пишется без пробелов и табуляций до и после. Текст вопроса "
                      "4 продолжится до следующей «END.» (строка 54): ученик увидит ответы (строка "
                      "53) как "
                      "текст вопроса, с верным ответом; ответ ученика сравнится с прежним верным "
                      "ответом",
                      "55|E|строки «EXIT» тест не встретил"})
        << 2;
    QTest::newRow("no END. before GOTHIC:")
        << cp1251Text(removed(5))
        << QStringList{QStringLiteral(
               "5|E|=перед «GOTHIC:» нет строки «END.». Текст вопроса 1 продолжится до "
               "следующей «END.» (строка 14): ученик увидит ответы (строки 6–11) как текст "
               "вопроса, с отметками «+» у верных вариантов; флажки останутся с прежними "
               "подписями, и ответ оценится по прежним отметкам")}
        << 2;

    // Past a stall the walk goes on at the next question, as if the stalling line were right.
    QTest::newRow("stall, then a fault further on")
        << cp1251Text(
               replaced(replaced(16, QStringLiteral("STYLE 2 ")), 53, QStringLiteral("Токио")))
        << utf8Lines({"16|E|=в строке «STYLE 2 » лишний пробел в конце: ключевое слово пишется "
                      "без пробелов до и после. Тест здесь остановится: «Вперед» будет снова "
                      "проверять вопрос 1, а следующий не покажет (конец только по времени)",
                      "53|E|=тест останавливается раньше (строка 16), сюда ученик не дойдёт: ответ "
                      "«Токио» содержит "
                      "строчные буквы, а поле ответа печатает только заглавные: ответ не совпадёт "
                      "никогда. Напишите «ТОКИО»"})
        << 2;
    // The stall is at question 2's own style line, yet the finding at 22 treats it as a question
    // with one right answer: past the stall it is read with style 2.
    QTest::newRow("stall, then a fault in the question mended")
        << cp1251Text(replaced(replaced(16, QStringLiteral("STYLE 2 ")), 25, QStringLiteral("-")))
        << utf8Lines({"16|E|лишний пробел",
                      "22|E|=тест останавливается раньше (строка 16), сюда ученик не дойдёт: в "
                      "вопросе 2 с одним верным "
                      "ответом ни один вариант не отмечен «+»: ответ ученика не засчитается "
                      "никогда"})
        << 2;
    QTest::newRow("unknown style, then a fault further on")
        << cp1251Text(
               replaced(replaced(32, QStringLiteral("STYLE 5")), 53, QStringLiteral("Токио")))
        << utf8Lines({"32|E|неизвестная строка «STYLE 5»",
                      "53|E|=тест останавливается раньше (строка 32), сюда ученик не дойдёт: ответ "
                      "«Токио» содержит "
                      "строчные буквы, а поле ответа печатает только заглавные: ответ не совпадёт "
                      "никогда. Напишите «ТОКИО»"})
        << 2;

    QTest::newRow("tab after a style line")
        << cp1251Text(replaced(16, QStringLiteral("STYLE 2\t")))
        << QStringList{QStringLiteral(
               "16|E|=в строке «STYLE 2[Tab]» табуляция в конце: ключевое слово пишется "
               "без пробелов и табуляций до и после. Тест здесь остановится: «Вперед» "
               "будет снова проверять вопрос 1, а следующий не покажет (конец только по "
               "времени)")}
        << 2;
    // This row and the next two differ in what follows the "&": a blank, a digit, nothing. In the
    // last case there is nothing to underline, so the text leaves that part out.
    QTest::newRow("& in the text")
        << cp1251Text(replaced(4, QStringLiteral("Кто написал «Отцы & дети»?")))
        << QStringList{QStringLiteral(
               "4|W|=знак «&» в «Кто написал «Отцы & дети»?»: окно не покажет его, а "
               "пробел после него подчеркнёт. Чтобы ученик увидел «&», напишите «&&»")}
        << 1;
    QTest::newRow("& in an option")
        << cp1251Text(replaced(12, QStringLiteral("8&10")))
        << QStringList{QStringLiteral(
               "12|W|=знак «&» в «8&10»: окно не покажет его, а «1» после него "
               "подчеркнёт. Чтобы ученик увидел «&», напишите «&&»")}
        << 1;
    QTest::newRow("& in a matching item")
        << cp1251Text(replaced(43, QStringLiteral("Рим&")))
        << QStringList{QStringLiteral(
               "43|W|=знак «&» в «Рим&»: окно не покажет его. Чтобы ученик увидел «&», "
               "напишите «&&»")}
        << 1;

    // What holds only blanks shows as an empty line.
    QTest::newRow("option of blanks")
        << cp1251Text(replaced(12, QStringLiteral(" ")))
        << QStringList{QStringLiteral("12|E|=пустой вариант 3 в вопросе 1 (в строке « » одни "
                                      "пробелы): ученик увидит пустую строку")}
        << 2;
    QTest::newRow("option of a tab")
        << cp1251Text(replaced(30, QStringLiteral("\t")))
        << QStringList{QStringLiteral("30|E|=пустой вариант 4 в вопросе 2 (в строке «[Tab]» одни "
                                      "пробелы): ученик увидит пустую строку")}
        << 2;
    // A no-break space and a form feed show as blanks too.
    QTest::newRow("option of a no-break space and a form feed")
        << cp1251Text(replaced(30, QStringLiteral("\u00A0\f")))
        << QStringList{QStringLiteral("30|E|=пустой вариант 4 в вопросе 2 (в строке «\u00A0\f» "
                                      "одни пробелы): ученик увидит пустую строку")}
        << 2;
    QTest::newRow("empty option")
        << cp1251Text(replaced(24, QString()))
        << QStringList{QStringLiteral(
               "24|E|=пустой вариант 1 в вопросе 2: ученик увидит пустую строку")}
        << 2;
    QTest::newRow("left item of blanks")
        << cp1251Text(replaced(39, QStringLiteral("  ")))
        << QStringList{QStringLiteral("39|E|=пустой левый пункт 2 в вопросе 3 (в строке «  » "
                                      "одни пробелы): ученик увидит пустую строку")}
        << 2;
    // Named each on its own, not as a repeat of each other.
    QTest::newRow("two empty right items")
        << cp1251Text(replaced(replaced(43, QString()), 44, QStringLiteral(" ")))
        << utf8Lines({"43|E|=пустой правый пункт 2 в вопросе 3: ученик увидит пустую строку",
                      "44|E|=пустой правый пункт 3 в вопросе 3 (в строке « » одни пробелы): "
                      "ученик увидит пустую строку"})
        << 2;
    // Blanks make this an error, while the empty answer in "empty typed answer" is a warning.
    QTest::newRow("typed answer of blanks")
        << cp1251Text(replaced(53, QStringLiteral(" ")))
        << QStringList{QStringLiteral("53|E|=пустой ответ в вопросе 4 (в строке « » одни "
                                      "пробелы): верным будет поле с теми же пробелами, которых "
                                      "ученик не увидит")}
        << 2;

    // Past a stall the walk goes on at a mistyped "#" or "EXIT" as at one written right, and
    // names it: with the stall mended, the test would stop there too.
    QTest::newRow("stall, then a mistyped #")
        << cp1251Text(replaced(replaced(32, QStringLiteral("STYLE 5")), 33, QStringLiteral("# ")))
        << utf8Lines({"32|E|неизвестная строка «STYLE 5»",
                      "33|E|=тест останавливается раньше (строка 32), сюда ученик не дойдёт: в "
                      "строке «# » лишний пробел в конце: ключевое слово пишется без пробелов до "
                      "и после. На этой строке тест тоже остановится"})
        << 2;
    QTest::newRow("empty line, then a mistyped #")
        << cp1251Text(replaced(replaced(16, QString()), 17, QStringLiteral("#\t")))
        << utf8Lines({"16|E|пустая строка",
                      "17|E|=тест останавливается раньше (строка 16), сюда "
                      "ученик не дойдёт: в строке «#[Tab]» табуляция в конце: "
                      "ключевое слово пишется без пробелов и табуляций до и "
                      "после. На этой строке тест тоже остановится"})
        << 2;
    // The walk ends at the mistyped "EXIT": the program counts the "#" after it.
    QTest::newRow("stall, then a mistyped EXIT")
        << cp1251Text(replaced(55, QStringLiteral("конец")) + utf8Lines({"exit", "#"}))
        << utf8Lines({"55|E|неизвестная строка «конец»",
                      "56|E|=тест останавливается раньше (строка 55), сюда ученик не дойдёт: в "
                      "строке «exit» строчные буквы: ключевое слово пишется заглавными буквами: "
                      "«EXIT». На этой строке тест тоже остановится",
                      "57|E|считает её вопросом", "57|W|программа их не читает (строка 57)"})
        << 2;
}

void CheckerTest::brokenFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFETCH(int, status);
    const FileCheck check = checkQuestionBytes(file);
    const QStringList got = described(check);
    // The counts are compared first, because the loop below takes `expected` by the index of
    // `got`; a missing or surplus finding fails here and prints the list.
    QVERIFY2(got.size() == expected.size(), qPrintable(got.join(QLatin1Char('\n'))));
    for (qsizetype i = 0; i < got.size(); ++i) {
        // "line|E|words" wants the words in the text; "line|E|=text", exactly that text.
        const QString head = expected[i].section(QLatin1Char('|'), 0, 1) + QLatin1Char('|');
        // Without an end, section takes all from field 2 on, so a "|" inside the words is kept.
        // From "16|E|лишний пробел" the head is "16|E|" and the words are the rest.
        const QString words = expected[i].section(QLatin1Char('|'), 2);
        const bool exact = words.startsWith(QLatin1Char('='));
        QVERIFY2(got[i].startsWith(head) &&
                     (exact ? got[i].mid(head.size()) == words.mid(1) : got[i].contains(words)),
                 qPrintable(got[i] + QStringLiteral("\n  expected: ") + expected[i]));
    }
    // The column holds the checker's exit code: 0 clean, 1 warnings, 2 errors.
    const FileCheck::Status named[] = {FileCheck::Status::Clean, FileCheck::Status::Warnings,
                                       FileCheck::Status::Errors};
    QCOMPARE(check.exitStatus(), named[status]);
}

// The real windows take the test in each broken file: the start button, then the forward button
// as long as it is there. The test reaches the results exactly when the checker says so, and
// shows as many questions as the checker counts before it stops.
void CheckerTest::programAgrees() {
    QFETCH(QByteArray, file);
    // The checker looks at a UTF-8 file as it will be once converted; the program cannot.
    if (guessEncoding(file).encoding != FileEncoding::Cp1251)
        QSKIP("checked as converted");
    const FileCheck check = checkQuestionBytes(file);

    AppRig app;
    // The file goes into the rig's folder before the ticks and clicks below, so it is there when
    // the start button is pressed.
    app.dir.write("QWST.TVX", std::string(file.constData(), static_cast<size_t>(file.size())));
    app.tick(Ctl::Timer2, 45);
    // The name is typed and confirmed in its own window first; after that Button4 starts the test.
    typeText(app.form2->edit(), QStringLiteral("Ученик"));
    QTest::mouseClick(app.form2->okButton(), Qt::LeftButton);
    QTest::mouseClick(app.control(Ctl::Button4), Qt::LeftButton);
    // A set, because a press on a stalled question shows the same number again, and that must not
    // count as another question.
    std::set<QString> numbers;
    const auto number = [&] {
        return cp1251::decode(app.form1->session().window[Ctl::Label10].caption);
    };
    numbers.insert(number());
    // On a stall the forward button stays on screen, so the bound of 20 presses ends the loop. A
    // test that reaches its results hides the button and ends the loop sooner.
    for (int press = 0; press < 20 && app.control(Ctl::Button1)->isVisible(); ++press) {
        QTest::mouseClick(app.control(Ctl::Button1), Qt::LeftButton);
        AppRig::closeBoxes();
        // The press that brings the results shows no further question, so the number is taken
        // while the button is still there.
        if (app.control(Ctl::Button1)->isVisible())
            numbers.insert(number());
    }
    // The end routine hides the forward button last; one that stopped half way leaves it.
    const bool results =
        app.control(Ctl::Label12)->isVisible() && !app.control(Ctl::Button1)->isVisible();
    QCOMPARE(results, check.reachesEnd);
    // The counts are compared for finished tests alone: check.questions also holds the questions
    // read past a stall, which the windows don't reach.
    if (results)
        QCOMPARE(numbers.size(), check.questions.size());
}

// A clean file has no errors and no warnings; a note says what a pupil who ticks nothing in its
// several-right questions scores.
void CheckerTest::cleanFiles_data() {
    // byStyle holds how many questions have style 1, 2, 3 and 4, in that order. In these rows the
    // totals follow from their number: four questions give 80 seconds and 16 points, ten give 200
    // and 40.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::vector<int>>("byStyle");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("notes");

    const QString blankRun = QStringLiteral(
        "N|в вопросах с несколькими верными ответами балл приносит и неверный вариант, "
        "оставленный без отметки: ученик, который ничего не отметит, получит ");
    const QStringList example{QStringLiteral("1|") + blankRun +
                              QStringLiteral("в вопросе 1 — 2 балла (всего 2 из 16 баллов теста)")};
    QTest::newRow("four questions")
        << cp1251Text(kExampleTest) << std::vector<int>{1, 1, 1, 1} << 80 << 16 << example;
    QTest::newRow("sample test")
        << assetBytes("QWST.TVX") << std::vector<int>{3, 3, 2, 2} << 200 << 40
        << QStringList{QStringLiteral("16|") + blankRun +
                       QStringLiteral("в вопросах 2 и 9 — по 2 балла, в вопросе 6 — 1 балл "
                                      "(всего 5 из 40 баллов теста)")};
    QTest::newRow("options repeat the question before")
        << cp1251Text(kRepeatedCaptions) << std::vector<int>{2, 2, 0, 0} << 80 << 16
        << QStringList{QStringLiteral("31|") + blankRun +
                       QStringLiteral("в вопросе 3 — 3 балла, в вопросе 4 — 1 балл (всего 4 из "
                                      "16 баллов теста)")};
    QTest::newRow("&& in an option shows one &")
        << cp1251Text(replaced(12, QStringLiteral("8 && 10"))) << std::vector<int>{1, 1, 1, 1} << 80
        << 16 << example;
    // Line numbers don't depend on the kind of line end: the note and the totals are those of the
    // first row.
    QTest::newRow("bare line feeds") << QByteArray(cp1251Text(kExampleTest)).replace("\r\n", "\n")
                                     << std::vector<int>{1, 1, 1, 1} << 80 << 16 << example;
    // Every option right: ticking nothing scores nothing, and there is nothing to say.
    QTest::newRow("every option right")
        << cp1251Text(replaced(replaced(9, QStringLiteral("+")), 13, QStringLiteral("+")))
        << std::vector<int>{1, 1, 1, 1} << 80 << 16 << QStringList();
}

void CheckerTest::cleanFiles() {
    QFETCH(QByteArray, file);
    QFETCH(std::vector<int>, byStyle);
    QFETCH(int, seconds);
    QFETCH(int, points);
    QFETCH(QStringList, notes);
    // An asset that came back with no bytes fails here, before it could be judged as an empty
    // test.
    QVERIFY(!file.isEmpty());
    const FileCheck check = checkQuestionBytes(file);
    // The first comparison leaves the notes out and wants an empty list; the next one takes them
    // in and wants exactly the notes of the row, so a surplus note fails too.
    QVERIFY2(described(check).isEmpty(), qPrintable(described(check).join(QLatin1Char('\n'))));
    QCOMPARE(described(check, true), notes);
    QCOMPARE(check.exitStatus(), FileCheck::Status::Clean);
    QVERIFY(check.reachesEnd);
    std::vector<int> styles(4);
    // The index needs a style from 1 to 4. The check of reachesEnd above stops a file with a stall
    // first, in which a question can have style 0.
    for (const ShownQuestion& q : check.questions)
        ++styles[static_cast<size_t>(q.style - 1)];
    QCOMPARE(styles, byStyle);
    QCOMPARE(check.timeTotal, seconds);
    QCOMPARE(check.maxPoints, points);
}

// The engine takes each clean test with nothing ticked, chosen, paired or typed: it scores the
// points the note names, and nothing when there is no note.
void CheckerTest::blankRunScoresAsNoted() {
    QFETCH(QByteArray, file);
    const FileCheck check = checkQuestionBytes(file);
    int noted = 0;
    for (const Finding& f : check.findings) {
        // Takes the total from the end of the note: "всего 2 из 16" gives 2. Without such a note
        // `noted` stays 0, and that is then the score expected.
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("всего (\\d+) из")).match(f.text);
        if (f.severity == Finding::Severity::Note && m.hasMatch())
            noted += m.captured(1).toInt();
    }
    Rig rig({});
    rig.dir.write("QWST.TVX", file.toStdString());
    Button4Click(rig.s);
    // Allows one press more than there are questions and stops once the engine no longer runs. A
    // test still running after that fails in the check below instead of looping on.
    for (size_t press = 0; press <= check.questions.size() && rig.s.state.running; ++press)
        Button1Click(rig.s);
    QVERIFY(!rig.s.state.running);
    QCOMPARE(rig.s.state.score, noted);
}

void CheckerTest::reportFormat() {
    // The changed answer adds an error to the example's note, so one report shows both kinds of
    // finding.
    const FileCheck check = checkQuestionBytes(cp1251Text(replaced(53, QStringLiteral("Токио"))));
    QCOMPARE(check.questions.size(), size_t(4));
    QCOMPARE(check.questions[1].rows, (utf8Lines({"Какой город", "является столицей России?"})));
    QCOMPARE(check.questions[1].firstLine, 16);
    // The findings come first, one to a line as file, line, kind and text, then an empty line and
    // the totals. The last line counts errors and warnings; the note isn't in it.
    QCOMPARE(
        formatCheck(check, QStringLiteral("QWST.TVX")),
        QStringLiteral("QWST.TVX:1: примечание: в вопросах с несколькими верными ответами балл "
                       "приносит и неверный вариант, оставленный без отметки: ученик, который "
                       "ничего не отметит, получит в вопросе 1 — 2 балла (всего 2 из 16 баллов "
                       "теста)\n"
                       "QWST.TVX:53: ошибка: ответ «Токио» содержит строчные буквы, а поле ответа "
                       "печатает только заглавные: ответ не совпадёт никогда. Напишите «ТОКИО»\n"
                       "\n"
                       "Вопросов: 4 (несколько верных: 1, один верный: 1, соединение: 1, ввод "
                       "ответа: 1)\n"
                       "Время на тест: 80 сек. (1 мин 20 сек)\n"
                       "Максимум баллов: 16\n"
                       "Ошибок: 1, предупреждений: 0\n"));
}

// The column `question` counts from 0, while the number that opens the expected entries counts
// from 1.
void CheckerTest::readLines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("question");
    QTest::addColumn<QStringList>("expected");

    const QByteArray example = cp1251Text(kExampleTest);
    // In "option 13: 14:9" the mark line is empty: it was read, so it has a line number, but it
    // has no bytes.
    QTest::newRow("check boxes") << example << 0
                                 << utf8Lines({"1 style 1 1:STYLE 1",
                                               "text 4:Какие из чисел чётные?", "option 7:+ 8:2",
                                               "option 9:- 10:3", "option 11:+ 12:8",
                                               "option 13: 14:9"});
    QTest::newRow("radio buttons")
        << example << 1
        << utf8Lines({"2 style 2 16:STYLE 2", "text 19:Какой город",
                      "text 20:является столицей России?", "option 23:- 24:Казань",
                      "option 25:+ 26:Москва", "option 27:- 28:Самара", "option 29:- 30:Омск"});
    QTest::newRow("matching") << example << 2
                              << utf8Lines({"3 style 3 32:STYLE 3",
                                            "text 35:Соедините страну и её столицу",
                                            "left 38:Франция", "left 39:Италия", "left 40:Испания",
                                            "left 41:Германия", "right 42:Париж", "right 43:Рим",
                                            "right 44:Мадрид", "right 45:Берлин"});
    QTest::newRow("typed answer") << example << 3
                                  << utf8Lines({"4 style 4 47:STYLE 4",
                                                "text 50:Как называется столица Японии?",
                                                "answer 53:ТОКИО"});
    // All nine rows are kept, though eight fit on the screen. The options move down by the eight
    // added lines, the first mark from 7 to 15.
    QTest::newRow("nine rows of text, all of them")
        << cp1251Text(inserted(5, utf8Lines({"2", "3", "4", "5", "6", "7", "8", "9"}))) << 0
        << utf8Lines({"1 style 1 1:STYLE 1", "text 4:Какие из чисел чётные?", "text 5:2",
                      "text 6:3", "text 7:4", "text 8:5", "text 9:6", "text 10:7", "text 11:8",
                      "text 12:9", "option 15:+ 16:2", "option 17:- 18:3", "option 19:+ 20:8",
                      "option 21: 22:9"});
    QTest::newRow("five options, the fifth dropped")
        << cp1251Text(inserted(31, utf8Lines({"+", "Пермь"}))) << 1
        << utf8Lines({"2 style 2 16:STYLE 2", "text 19:Какой город",
                      "text 20:является столицей России?", "option 23:- 24:Казань",
                      "option 25:+ 26:Москва", "option 27:- 28:Самара", "option 29:- 30:Омск"});
    // "END." is both the third option's text and the end of the list, so a fourth option gets no
    // entry.
    QTest::newRow("END. as the third option's text")
        << cp1251Text(replaced(12, QStringLiteral("END."))) << 0
        << utf8Lines({"1 style 1 1:STYLE 1", "text 4:Какие из чисел чётные?", "option 7:+ 8:2",
                      "option 9:- 10:3", "option 11:+ 12:END."});
    QTest::newRow("three right items")
        << cp1251Text(removed(45)) << 2
        << utf8Lines({"3 style 3 32:STYLE 3", "text 35:Соедините страну и её столицу",
                      "left 38:Франция", "left 39:Италия", "left 40:Испания", "left 41:Германия",
                      "right 42:Париж", "right 43:Рим", "right 44:Мадрид", "right 45:END."});
    // The question has style 1 although no style line was read, which the 0 and the missing bytes
    // show. The other lines move up by one.
    QTest::newRow("no style line on the first question")
        << cp1251Text(removed(1)) << 0
        << utf8Lines({"1 style 1 0:", "text 3:Какие из чисел чётные?", "option 6:+ 7:2",
                      "option 8:- 9:3", "option 10:+ 11:8", "option 12: 13:9"});
}

// What the routines read, question by question, with the file line of each.
void CheckerTest::readLines() {
    QFETCH(QByteArray, file);
    QFETCH(int, question);
    QFETCH(QStringList, expected);
    const FileCheck check = checkQuestionBytes(file);
    // Keeps the index below within the list when fewer questions were read than the row expects.
    QVERIFY(static_cast<size_t>(question) < check.questions.size());
    QCOMPARE(whatWasRead(check.questions[static_cast<size_t>(question)]), expected);
}

// The engine takes the test answered by the marks that the walk read for each question: every
// question gives its 4 points only when the walk read its options as the routines did.
void CheckerTest::repeatedCaptionsScoreFull() {
    const QByteArray file = cp1251Text(kRepeatedCaptions);
    const FileCheck check = checkQuestionBytes(file);
    QCOMPARE(check.questions.size(), size_t(4));
    Rig rig({});
    rig.dir.write("QWST.TVX", file.toStdString());
    Button4Click(rig.s);
    for (const ShownQuestion& q : check.questions) {
        QCOMPARE(q.options.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i) {
            // Compared as exact bytes: a mark "+ " isn't right, in keeping with the row "+ with a
            // blank" above.
            const bool right = q.options[i].mark.bytes == "+";
            // A box is set both ways, so a tick can't stay from the question before: "А" is right
            // in question 3 and wrong in question 4, and both use the first box.
            if (q.style == 1)
                rig.window.setChecked(layout::kCheckBoxes[i], right);
            else if (right)
                rig.window.setChecked(layout::kRadioButtons[i], true);
        }
        // The press scores the question and goes on to the next, so the marks have to be set
        // before it.
        Button1Click(rig.s);
    }
    QVERIFY(!rig.s.state.running);
    // Four questions of 4 points make 16, so a single option read wrongly shows in the score.
    QCOMPARE(rig.s.state.score, 16);
}

void CheckerTest::pickUpAfterStall_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("questions");

    // Each string is the first two entries of whatWasRead, joined by a blank as in
    // pickUpAfterStall.
    const QStringList all =
        utf8Lines({"1 style 1 1:STYLE 1 text 4:Какие из чисел чётные?",
                   "2 style 2 16:STYLE 2 text 19:Какой город",
                   "3 style 3 32:STYLE 3 text 35:Соедините страну и её столицу",
                   "4 style 4 47:STYLE 4 text 50:Как называется столица Японии?"});
    QTest::newRow("stall, then a mistyped #")
        << cp1251Text(replaced(replaced(32, QStringLiteral("STYLE 5")), 33, QStringLiteral("# ")))
        << QStringList{all[0], all[1],
                       QStringLiteral("3 style 0 0: text 35:Соедините страну и её столицу"),
                       all[3]};
    QTest::newRow("empty line, then a mistyped #")
        << cp1251Text(replaced(replaced(16, QString()), 17, QStringLiteral("#\t")))
        << QStringList{all[0], QStringLiteral("2 style 0 0: text 19:Какой город"), all[2], all[3]};
    // Its style line is read: the question has that style.
    QTest::newRow("mistyped # after a style line")
        << cp1251Text(replaced(17, QStringLiteral("# ")))
        << QStringList{all[0], QStringLiteral("2 style 2 0: text 19:Какой город"), all[2], all[3]};
    // The stall comes after the last question, so the four are read as in the example; the "#"
    // behind "exit" doesn't bring a fifth.
    QTest::newRow("stall, then a mistyped EXIT")
        << cp1251Text(replaced(55, QStringLiteral("конец")) + utf8Lines({"exit", "#"})) << all;
}

// Every question the routines read, those past the stall included: the editor takes them all.
void CheckerTest::pickUpAfterStall() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, questions);
    const FileCheck check = checkQuestionBytes(file);
    QVERIFY(!check.reachesEnd);
    QStringList got;
    for (const ShownQuestion& q : check.questions) {
        const QStringList read = whatWasRead(q);
        // This needs two entries: whatWasRead writes the style entry for any question, and the
        // second is the first row of text, which the questions of these files have.
        got << read[0] + QLatin1Char(' ') + read[1];
    }
    QCOMPARE(got, questions);
}

void CheckerTest::workingFolderIsKept() {
    // The current folder belongs to the whole process, so a check that moved it and left it there
    // would change what relative paths mean for its caller.
    const QString before = QDir::currentPath();
    checkQuestionBytes(cp1251Text(kExampleTest));
    QCOMPARE(QDir::currentPath(), before);
}

void CheckerTest::scratchFolderHoldsTheTest_data() {
    QTest::addColumn<bool>("withPictures");
    QTest::addColumn<QStringList>("picturesThere"); // in the folder the pictures come from
    QTest::addColumn<bool>("valid");

    const QString start = QStringLiteral("start.bmp");
    const QString then = QStringLiteral("then.bmp");
    QTest::newRow("no pictures asked for") << false << QStringList() << true;
    QTest::newRow("both pictures") << true << QStringList{start, then} << true;
    QTest::newRow("then.bmp missing") << true << QStringList{start} << false;
    QTest::newRow("start.bmp missing") << true << QStringList{then} << false;
}

void CheckerTest::scratchFolderHoldsTheTest() {
    QFETCH(bool, withPictures);
    QFETCH(QStringList, picturesThere);
    QFETCH(bool, valid);
    WorkDir pictures;
    // The temporary byte arrays live until the end of the statement, so the pointers from
    // constData hold for the whole call.
    for (const QString& name : picturesThere)
        pictures.write(name.toLatin1().constData(),
                       assetBytes(name.toLatin1().constData()).toStdString());
    const QMap<QString, QByteArray> picturesBefore = filesIn(pictures.folderPath());
    // hasPictures wants both files: two give true, one or none gives false.
    QCOMPARE(ScratchFolder::hasPictures(pictures.folderPath()), picturesThere.size() == 2);

    const QByteArray test = cp1251Text(kExampleTest);
    const QByteArray settings = "but2=1\r\nclose;\r\n";
    // Declared outside the block, because the path is still needed once the scratch folder's owner
    // is gone.
    QString path;
    {
        const ScratchFolder scratch(test, settings,
                                    withPictures ? pictures.folderPath() : QString());
        // A folder that isn't valid still exists: the next checks want it there in each row, and
        // the content is compared for valid ones alone.
        QCOMPARE(scratch.isValid(), valid);
        path = scratch.path();
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QString::fromStdString(scratch.sessionFolder()), path);
        if (valid) {
            // The folder holds the test, the settings, an empty profile and the pictures asked
            // for. filesIn lists the whole folder, so a surplus file fails as well.
            QMap<QString, QByteArray> expected{{QStringLiteral("QWST.TVX"), test},
                                               {QStringLiteral("conf.cfg"), settings},
                                               {QStringLiteral("PROFILE.pro"), QByteArray()}};
            for (const QString& name : picturesThere)
                expected.insert(name, assetBytes(name.toLatin1().constData()));
            QCOMPARE(filesIn(path), expected);
        }
    }
    // The closing brace above destroyed `scratch`, and its folder has to go with it.
    QVERIFY2(!QFileInfo::exists(path), "the scratch folder outlived its owner");
    // The folder the pictures come from is left as it was.
    QCOMPARE(filesIn(pictures.folderPath()), picturesBefore);
}

void CheckerTest::conversion_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("cp1251");
    QTest::addColumn<QStringList>("refusals");

    // The file mixes "\r\n" and "\n", and both come through as they were; the three characters
    // outside ASCII become one byte each.
    QTest::newRow("line ends kept") << QStringLiteral("STYLE 4\r\nЁЖ №\nend").toUtf8()
                                    << QByteArray("STYLE 4\r\n\xA8\xC6 \xB9\nend") << QStringList();
    QTest::newRow("byte order mark dropped")
        << QByteArray("\xEF\xBB\xBF") + QStringLiteral("Да\r\n").toUtf8()
        << QByteArray("\xC4\xE0\r\n") << QStringList();
    // Characters without a place refuse the whole file: no bytes come back, and each of the three
    // is named. Positions count characters from 1, so in "Äpfel → Öl" the arrow is at 7 and "Ö" at
    // 9.
    QTest::newRow("characters without a place")
        << QStringLiteral("#\r\nÄpfel → Öl\r\nEXIT\r\n").toUtf8() << QByteArray()
        << utf8Lines({"2|знак «Ä» (U+00C4) в позиции 1", "2|знак «→» (U+2192) в позиции 7",
                      "2|знак «Ö» (U+00D6) в позиции 9"});
    QTest::newRow("already code page 1251")
        << QByteArray("#\r\n\xC4\xE0\r\n\xC4\xE0\r\n") << QByteArray()
        << QStringList{QStringLiteral("2|не в кодировке UTF-8")};
}

void CheckerTest::conversion() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, cp1251);
    QFETCH(QStringList, refusals);
    const Conversion c = utf8ToCp1251(utf8);
    QCOMPARE(c.bytes, cp1251);
    // The counts must agree before the loop, which uses one index for both lists.
    QCOMPARE(c.refusals.size(), static_cast<size_t>(refusals.size()));
    for (size_t i = 0; i < c.refusals.size(); ++i) {
        const QStringList want = refusals[static_cast<qsizetype>(i)].split(QLatin1Char('|'));
        QCOMPARE(c.refusals[i].line, want[0].toInt());
        QVERIFY2(c.refusals[i].text.contains(want[1]), qPrintable(c.refusals[i].text));
    }
}

// The checker's rule for typed answers is the answer box's: an answer that the box changes as
// it is typed can never be matched.
void CheckerTest::typedAnswerAgreesWithTheAnswerBox_data() {
    QTest::addColumn<QString>("answer");
    for (const char* a : {"ТОКИО", "Токио", "ЁЛКА", "ёлка", "A-1", "x=2", "ПЯТЬ (5)"})
        QTest::newRow(a) << QString::fromUtf8(a);
}

void CheckerTest::typedAnswerAgreesWithTheAnswerBox() {
    QFETCH(QString, answer);
    OneLineValidator box(true);
    // validate takes the text by reference and may change it, so it works on a copy and `answer`
    // stays for the comparison. The cursor is put at the end, as after typing.
    QString typed = answer;
    int pos = static_cast<int>(typed.size());
    box.validate(typed, pos);
    const FileCheck check = checkQuestionBytes(cp1251Text(replaced(53, answer)));
    const bool flagged =
        described(check).join(QLatin1Char('\n')).contains(QStringLiteral("строчные буквы"));
    // Both sides have to agree: "ТОКИО" brings no finding, so the box must leave it alone, and
    // "Токио" is flagged, so the box must change it.
    QCOMPARE(flagged, typed != answer);
}

// This main makes the application object that widgets need; programAgrees opens windows and clicks
// in them.
QTEST_MAIN(CheckerTest)
#include "tst_checker.moc"
