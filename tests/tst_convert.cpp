/*
 * Checks the conversion of question banks between two text formats, GIFT and Aiken, and the
 * program's own question file. Table rows give a source text, the lines it must become and the
 * remarks it must raise. Most tests call the readers and writers directly on bytes in memory,
 * while the later ones run the command-line tool in a temporary folder and look at its status,
 * messages and files. Data mostly flows from a reader into a TestModel, from there into
 * writeQuestionFile or writeGift, and often back through the other reader to compare models. Large
 * and random inputs are then held against a plain reference: the same bank read whole, Qt's own
 * line splitting, or a regular expression.
 */
#include "AikenReader.h"
#include "BankMarkup.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "FileFormat.h"
#include "GiftHalves.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "OneLine.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "RegularFile.h"
#include "TestSupport.h"
#include "TextSource.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// A question file: the given lines, then "EXIT", in code page 1251 with CR LF.
QByteArray questionFile(const QStringList& lines) {
    // Because the closing line is added here, callers hand over the lines without it. Tests that
    // start from exampleTestLines() cut off its last line first, or the file would end in two
    // closing lines. An empty list gives a file of that closing line alone, which is what an empty
    // model must be written as.
    return cp1251Text(lines + QStringList{QStringLiteral("EXIT")});
}

// Used for failure messages: the comparison itself is made on the raw bytes, and only the printed
// text is decoded, since code page 1251 letters would be unreadable in a message that expects
// UTF-8.
QString readable(const QByteArray& questionFileBytes) {
    return cp1251::decode(
        Bytes(questionFileBytes.constData(), static_cast<size_t>(questionFileBytes.size())));
}

// Gives the letter that the expected remarks in the tables use. The switch has no default, so a
// compiler that warns about unhandled enumerators will point here when a kind is added; the new
// kind then also needs a letter of its own in the tables.
QChar kindLetter(Remark::Kind kind) {
    switch (kind) {
    case Remark::Kind::Note:
        return QLatin1Char('N');
    case Remark::Kind::Changed:
        return QLatin1Char('C');
    case Remark::Kind::LeftOut:
        return QLatin1Char('L');
    case Remark::Kind::Fatal:
        return QLatin1Char('F');
    }
    // Reached for a value outside the four kinds. No table row expects "?", so such a remark makes
    // the comparison fail instead of passing for a known kind.
    return QLatin1Char('?');
}

// A remark as "line|kind|text", kind N note, C changed, L left out, F fatal.
QStringList described(const std::vector<Remark>& remarks) {
    // Turns remarks into one line of text apiece, in their given order, so that a list of them can
    // be compared with a table or printed whole when a test fails.
    QStringList out;
    // The text goes in last. Remark texts quote percentages and pieces of the source, and a "%"
    // with a digit inserted earlier would be taken for a place marker by the next arg() call.
    for (const Remark& r : remarks)
        out << QStringLiteral("%1|%2|%3").arg(r.line).arg(kindLetter(r.kind)).arg(r.text);
    return out;
}

// Each remark starts with the line and kind of its expectation and holds its words.
void compareRemarks(const std::vector<Remark>& remarks, const QStringList& expected) {
    // A failed QVERIFY2 by default returns from this helper alone, not from the test that called
    // it. The caller goes on to its next check with the test already marked as failed, so one row
    // may print two failures.
    const QStringList got = described(remarks);
    // The counts are compared before the loop, because the loop indexes the expectations by the
    // position of the actual remark. The message prints both lists, so a remark too many or too
    // few can be seen at once.
    QVERIFY2(got.size() == expected.size(),
             qPrintable(QStringLiteral("got:\n") + got.join(QLatin1Char('\n')) +
                        QStringLiteral("\nexpected:\n") + expected.join(QLatin1Char('\n'))));
    // Remarks are matched by position, so their order is tested too: a row with two remarks fails
    // when the reader gives them the other way round.
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QStringList want = expected[i].split(QLatin1Char('|'));
        QVERIFY2(got[i].startsWith(want[0] + QLatin1Char('|') + want[1] + QLatin1Char('|')) &&
                     got[i].contains(want[2]),
                 qPrintable(got[i] + QStringLiteral("\n  expected: ") + expected[i]));
    }
}

// Compares a model by the bytes it is written as, so a row covers the reader and the question file
// writer together. A difference in line ends or in the closing line fails as surely as a wrong
// answer would.
void compareFile(const TestModel& test, const QStringList& lines) {
    const QByteArray got = writeQuestionFile(test);
    const QByteArray want = questionFile(lines);
    QVERIFY2(got == want, qPrintable(QStringLiteral("got:\n") + readable(got) +
                                     QStringLiteral("\nexpected:\n") + readable(want)));
}

// Expected by rows of both GIFT and Aiken, so the two readers must agree to the byte. After
// GOTHIC: a mark line and an option line alternate, with "+" for the right one. It stands first
// here, so a source that uses this list must put Москва first as well. Like the other lists it
// lacks the closing line that questionFile() adds.
const QStringList kCapitalQuestion =
    utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+", "Москва", "-",
               "Казань", "-", "Самара", "-", "Омск", "END."});

// Questions of every kind that the program can ask, written as a teacher writes GIFT.
const char kSupportedGift[] =
    "// Контрольная по географии, 7 класс\n"
    "$CATEGORY: $course$/География/7 класс\n"
    "\n"
    "::Столица::Столица России?{=Москва ~Казань ~Самара ~Омск}\n"
    "\n"
    "::Моря::Какие моря омывают Россию?\n"
    "Отметьте все верные ответы.{\n"
    "  ~%50%Балтийское\n"
    "  ~%-50%Средиземное\n"
    "  ~%50%Японское\n"
    "  ~%-50%Красное\n"
    "}\n"
    "\n"
    "Соедините реку и море, в которое она впадает.{\n"
    "  =Волга -> Каспийское\n"
    "  =Нева -> Балтийское\n"
    "  =Дон -> Азовское\n"
    "  =Енисей -> Карское\n"
    "}\n"
    "\n"
    "Самое глубокое озеро на Земле?{=Байкал}\n"
    "\n"
    "Сколько океанов омывают Россию?{#3}\n"
    "\n"
    "Самая длинная река Европы — {=Волга ~Дон ~Днепр ~Урал}, она впадает в Каспий.\n";

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is no test: it is called before the slot of the same name and fills the table that the
// test is then run over, row by row. The pairing goes by name alone, so renaming one of the two
// without the other leaves the test with no data to fetch.
class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    // The lines column holds the expected question file without its closing line, and remarks
    // holds "line|kind|words" as compareRemarks() reads it. A row without remarks asserts that the
    // reader stays silent.
    void gift_data();
    void gift();
    void aiken_data();
    void aiken();
    void unreadableText_data();
    void unreadableText();
    void encodings_data();
    void encodings();
    void fit_data();
    void fit();
    void ampersands_data();
    void ampersands();
    void formats_data();
    void formats();
    void giftWriter_data();
    void giftWriter();
    void supportedGiftComesBack();
    void sampleTestComesBackByteForByte();
    void exampleComesBackAsTheSameQuestions();
    void questionFileWithErrorsIsRefused();
    void tool_data();
    void tool();
    void commandLine_data();
    void commandLine();
    void inputThatIsNoTextFile_data();
    void inputThatIsNoTextFile();
    void outputThatIsNotReplaced_data();
    void outputThatIsNotReplaced();
    void outputThatAppearsWhileWritten_data();
    void outputThatAppearsWhileWritten();
    void readInHalves_data();
    void readInHalves();
    void failingHalf_data();
    void failingHalf();
    void largeBankBothWays();
    void giftWithoutRemarkComesBack();
    void largeTextInLines_data();
    void largeTextInLines();
    void markupAsItsPatternsRead();
};

void ConvertTest::gift_data() {
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");

    // In a matching question the four left items come first and the four right ones after them, so
    // item i belongs with item i + 4: Волга, the first, goes with Каспийское, the fifth.
    const QStringList rivers = utf8Lines({"STYLE 3", "#", "QWST:", "Соедините реку и море", "END.",
                                          "GOTHIC:", "Волга", "Нева", "Дон", "Енисей", "Каспийское",
                                          "Балтийское", "Азовское", "Карское", "END."});

    // What maps.
    QTest::newRow("one of four right")
        << QStringLiteral("Столица России?{=Москва ~Казань ~Самара ~Омск}") << kCapitalQuestion
        << QStringList();
    QTest::newRow("partial credit dropped")
        << QStringLiteral("Столица России?{\n=Москва\n~%50%Казань\n~Самара\n~%-25%Омск\n}")
        << kCapitalQuestion
        << utf8Lines({"3|C|вес 50% у варианта «Казань» отброшен",
                      "5|C|вес -25% у варианта «Омск» отброшен"});
    // With no "=" among the options the weights decide: those above zero become "+", those below
    // become "-", and the question is written as STYLE 1. Nothing is lost, so no remark is
    // expected.
    QTest::newRow("weights only, several right")
        << QStringLiteral("Чётные числа?{~%50%2 ~%-50%3 ~%50%8 ~%-50%9}")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные числа?", "END.", "GOTHIC:", "+", "2", "-",
                      "3", "+", "8", "-", "9", "END."})
        << QStringList();
    // One right option does not make this STYLE 2: without an "=" it stays STYLE 1 even though 7
    // alone is right. The other three show what counts as wrong, namely no weight, a weight of
    // zero and a negative weight.
    QTest::newRow("weights only, one right")
        << QStringLiteral("Простое число?{~%100%7 ~9 ~%0%15 ~%-100%21}")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Простое число?", "END.", "GOTHIC:", "+", "7", "-",
                      "9", "-", "15", "-", "21", "END."})
        << QStringList();
    QTest::newRow("four pairs")
        << QStringLiteral(
               "Соедините реку и море{=Волга -> Каспийское =Нева -> Балтийское =Дон -> Азовское "
               "=Енисей -> Карское}")
        << rivers << QStringList();
    // The answer a pupil types is stored in capitals, so Байкал becomes БАЙКАЛ while the text of
    // the question keeps its letters as they are.
    QTest::newRow("short answer in capitals")
        << QStringLiteral("Самое глубокое озеро?{=Байкал}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "END.", "GOTHIC:", "БАЙКАЛ",
                      "END."})
        << QStringList();
    QTest::newRow("further short answers dropped")
        << QStringLiteral("Столица Японии?{\n=Токио\n=Tokyo\n=Эдо}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END."})
        << QStringList{QStringLiteral("3|C|другие верные ответы отброшены: «Tokyo», «Эдо»")};
    // A number without a tolerance is one exact answer and so fits the typed-answer style. Its "#"
    // marks the block as numerical and is not part of the answer.
    QTest::newRow("numerical without tolerance")
        << QStringLiteral("Сколько будет 2+2?{#4}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Сколько будет 2+2?", "END.", "GOTHIC:", "4", "END."})
        << QStringList();
    // A tolerance of zero allows one value only, so 56:0 is treated like a plain 56. The text
    // after the second "#" is feedback and is dropped without a remark.
    QTest::newRow("numerical with zero tolerance")
        << QStringLiteral("Сколько будет 7·8?{#=56:0#Верно!}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Сколько будет 7·8?", "END.", "GOTHIC:", "56", "END."})
        << QStringList();
    // Text that goes on after the closing brace makes the block a gap inside a sentence. The gap
    // becomes five underscores, and the blank and the comma around it are kept as they stood.
    QTest::newRow("missing word")
        << QStringLiteral(
               "Самая длинная река Европы — {=Волга ~Дон ~Днепр ~Урал}, она впадает в Каспий.")
        << utf8Lines({"STYLE 2", "#",
                      "QWST:", "Самая длинная река Европы — _____, она впадает в Каспий.", "END.",
                      "GOTHIC:", "+", "Волга", "-", "Дон", "-", "Днепр", "-", "Урал", "END."})
        << QStringList();
    QTest::newRow("title, comments, feedback, category, CR LF, byte order mark")
        << QString::fromUtf8(
               "\xEF\xBB\xBF// тема: реки\r\n$CATEGORY: География\r\n\r\n::Реки::[moodle]Соедините "
               "реку и море{\r\n// пары\r\n=Волга -> Каспийское\r\n=Нева -> Балтийское\r\n=Дон -> "
               "Азовское\r\n=Енисей -> Карское\r\n####Молодцы!\r\n}\r\n")
        << rivers << QStringList{QStringLiteral("2|N|категории в программу не переносятся")};
    // A carriage return alone, as old Macs ended lines, stays inside a GIFT line: the option
    // would be two lines of the question file.
    QTest::newRow("carriage return inside an option")
        << QStringLiteral("Столица?{=Мос\rква ~Казань ~Самара ~Омск}") << QStringList()
        << utf8Lines({"0|F|ни один вопрос не перенесён",
                      "1|L|вопрос «Столица?» не перенесён: вариант ответа разбит на строки"});
    // The C++ literal doubles each backslash, so the reader sees \{ and the like. An escaped sign
    // becomes the bare sign, and \n starts a second row of the text. In the last option the first
    // "#" is escaped and belongs to the option, while the second one is bare and opens the
    // feedback, which leaves "Решётка #".
    QTest::newRow("escapes")
        << QStringLiteral(
               "Что значат \\{ и \\}\\: \\~, \\=, \\#, \\\\?\\nВторая строка{=Скобки\\: \\{\\} "
               "~Тильда \\~ ~Равно \\= ~Решётка \\##отзыв}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что значат { и }: ~, =, #, \\?", "Вторая строка",
                      "END.", "GOTHIC:", "+", "Скобки: {}", "-", "Тильда ~", "-", "Равно =", "-",
                      "Решётка #", "END."})
        << QStringList();
    // The end of a paragraph starts a new row, but the last one must not leave an empty row
    // behind. Tags inside a row vanish without a blank in their place, so "России" stays joined to
    // the question mark. Named entities become their characters.
    QTest::newRow("HTML reduced to its text")
        << QStringLiteral("[html]<p>Столица <b>России</b>?</p><p>Выберите &laquo;один&raquo; "
                          "ответ.</p>{=Москва ~Казань ~Самара ~Омск}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "Выберите «один» ответ.", "END.",
                      "GOTHIC:", "+", "Москва", "-", "Казань", "-", "Самара", "-", "Омск", "END."})
        << QStringList{QStringLiteral("1|C|убрана разметка HTML")};
    // In HTML runs of blanks are one blank, and a break in an option becomes one too.
    QTest::newRow("HTML options: blanks collapsed, a break made a blank")
        << QStringLiteral("[html]Столица?{=Мос  ква ~Ка<br>зань ~Самара ~Омск}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица?", "END.", "GOTHIC:", "+", "Мос ква", "-",
                      "Ка зань", "-", "Самара", "-", "Омск", "END."})
        << utf8Lines({"1|C|в ответе убрана разметка HTML", "1|C|в ответе убрана разметка HTML",
                      "1|C|ответ разбит на строки"});
    // The remark about markup depends on what was really taken out, not on the [html] tag: with no
    // markup in the text, nothing is reported.
    QTest::newRow("HTML that holds only text")
        << QStringLiteral("[html]Столица России?{=Москва ~Казань ~Самара ~Омск}")
        << kCapitalQuestion << QStringList();
    // Asterisks stay in the texts, as they would be typed in Markdown, and no remark is made since
    // nothing was removed.
    QTest::newRow("Markdown kept as typed")
        << QStringLiteral(
               "[markdown]Какое слово **главное**?{=*Первое* ~Второе ~Третье ~Четвёртое}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Какое слово **главное**?", "END.", "GOTHIC:", "+",
                      "*Первое*", "-", "Второе", "-", "Третье", "-", "Четвёртое", "END."})
        << QStringList();
    // Eight rows are a limit of the screen, not of the file. All nine are therefore written and
    // the teacher is told, so the question counts as changed and not as left out.
    QTest::newRow("nine rows kept with a warning")
        << QStringLiteral("1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\nНайдите девятое{=9}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "1", "2", "3", "4", "5", "6", "7", "8",
                      "Найдите девятое", "END.", "GOTHIC:", "9", "END."})
        << QStringList{QStringLiteral("1|C|в тексте 9 строк, а на экране помещаются 8")};
    // In the text of a question an unknown sign is replaced by "?" and the question still comes
    // over. In an answer the same thing leaves the question out, as the rows with "√" further down
    // show. The ">" in the text is no markup and must stay.
    QTest::newRow("text character outside the code page")
        << QStringLiteral("Найдите x, если x ≤ 2 и x > 1{#2}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Найдите x, если x ? 2 и x > 1", "END.",
                      "GOTHIC:", "2", "END."})
        << QStringList{QStringLiteral("1|C|знак «≤» (U+2264)")};
    // The text has three such signs but two different ones: "≤" occurs twice and "≥" once. All
    // three places become "?", and the remark names the two signs in the order in which they first
    // appear.
    QTest::newRow("every text character outside the code page named, each once")
        << QStringLiteral("Верно ли, что x ≤ 2 ≤ y и y ≥ 3?{=Да ~Нет ~Не знаю ~Иногда}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Верно ли, что x ? 2 ? y и y ? 3?", "END.",
                      "GOTHIC:", "+", "Да", "-", "Нет", "-", "Не знаю", "-", "Иногда", "END."})
        << QStringList{QStringLiteral("1|C|в тексте есть знаки «≤» (U+2264), «≥» (U+2265), "
                                      "которых нет в кодировке Windows-1251: на их месте")};
    // The picture leaves a marker in the row where it stood, named after the last part of its
    // path. Its paragraph becomes a row of its own. Two remarks follow, the picture's first and
    // then the one on the removed markup.
    QTest::newRow("picture in the text, a marker where it stood")
        << QStringLiteral(
               "[html]<p>Что налито в колбу?</p><p><img src=\"@@PLUGINFILE@@/kolba.png\" "
               "alt=\"колба\" width=\"200\"></p>{=Вода ~Спирт ~Масло ~Ртуть}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что налито в колбу?", "[рисунок kolba.png]", "END.",
                      "GOTHIC:", "+", "Вода", "-", "Спирт", "-", "Масло", "-", "Ртуть", "END."})
        << utf8Lines({"1|C|вопрос «Что налито в колбу? [рисунок kolba.png]»: в тексте был рисунок "
                      "«kolba.png»: в программе рисунков нет",
                      "1|C|убрана разметка HTML"});
    QTest::newRow("pictures in options: a name in a web address, one held in the text")
        << QStringLiteral(
               "Какой прибор измеряет массу?{\n"
               "=<img src\\=\"https://example.org/pics/%D0%B2%D0%B5%D1%81%D1%8B.png?v\\=2\">\n"
               "~Линейка\n"
               "~<img alt\\='термометр' src\\=\"data:image/png;base64,iVBORw0KGgo\">\n"
               "~Часы\n}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Какой прибор измеряет массу?", "END.",
                      "GOTHIC:", "+", "[рисунок весы.png]", "-", "Линейка", "-",
                      "[рисунок термометр]", "-", "Часы", "END."})
        << utf8Lines({"2|C|в ответе был рисунок «весы.png»", "2|C|убрана разметка HTML",
                      "4|C|в ответе был рисунок «термометр»", "4|C|убрана разметка HTML"});
    // A tag before an option applies to that option. Under [plain] the letters <b> are content and
    // stay, while under [html] the <i> is markup and goes, which is why there is exactly one
    // remark.
    QTest::newRow("format tags on answers")
        << QStringLiteral("Цвет ясного неба?{~%100%[plain]голубой ~%-100%[plain]<b>красный</b> "
                          "~%-100%[html]<i>зелёный</i> ~%-100%[markdown]*жёлтый*}")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Цвет ясного неба?", "END.", "GOTHIC:", "+",
                      "голубой", "-", "<b>красный</b>", "-", "зелёный", "-", "*жёлтый*", "END."})
        << QStringList{QStringLiteral("1|C|в ответе убрана разметка HTML")};
    // Under [plain] the answer is the tag itself. It is put in capitals like other typed answers,
    // so <b> is expected as <B>.
    QTest::newRow("format tag on a short answer")
        << QStringLiteral("Тег жирного шрифта?{=[plain]<b>}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Тег жирного шрифта?", "END.", "GOTHIC:", "<B>", "END."})
        << QStringList();

    // What is left out; the question after it still comes over.
    const QString next = QStringLiteral("\n\nСамое глубокое озеро?{=Байкал}");
    // What the rows below must still give besides the remark. It shows that a refused question
    // leaves nothing behind in the file and does not swallow its neighbour. The neighbour follows
    // after an empty line, so the line numbers of the refused question do not shift.
    const QStringList baikal = utf8Lines(
        {"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "END.", "GOTHIC:", "БАЙКАЛ", "END."});
    QTest::newRow("true or false")
        << QStringLiteral("Волга впадает в Каспий.{T#Верно}") + next << baikal
        << QStringList{QStringLiteral(
               "1|L|вопрос «Волга впадает в Каспий.» не перенесён: вопрос «верно/неверно»")};
    QTest::newRow("essay") << QStringLiteral("Опишите Байкал.{}") + next << baikal
                           << QStringList{QStringLiteral("1|L|эссе")};
    QTest::newRow("description") << QStringLiteral("Дальше вопросы о реках.") + next << baikal
                                 << QStringList{QStringLiteral("1|L|это описание")};
    // A tolerance other than zero allows many answers, and a typed answer can hold one. The row
    // with 56:0 above is the other side of this rule.
    QTest::newRow("numerical with a tolerance")
        << QStringLiteral("Число пи?{#3.14:0.01}") + next << baikal
        << QStringList{QStringLiteral("1|L|числовой ответ с допуском «3.14:0.01»")};
    QTest::newRow("numerical with a range")
        << QStringLiteral("Число от 1 до 5?{#1..5}") + next << baikal
        << QStringList{QStringLiteral("1|L|числовой ответ с диапазоном «1..5»")};
    QTest::newRow("three options")
        << QStringLiteral("Столица?{=Москва ~Казань ~Омск}") + next << baikal
        << QStringList{QStringLiteral("1|L|вариантов ответа 3, а в программе их ровно четыре")};
    QTest::newRow("five options")
        << QStringLiteral("Столица?{\n=Москва\n~Казань\n~Омск\n~Тверь\n~Псков\n}") + next << baikal
        << QStringList{QStringLiteral("2|L|вариантов ответа 5")};
    QTest::newRow("three pairs")
        << QStringLiteral("Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов}") + next
        << baikal << QStringList{QStringLiteral("1|L|пар для соединения 3")};
    // The fifth pair has nothing to the left of the arrow. It still counts as a pair, so the
    // number named is 5 and not 4.
    QTest::newRow("five pairs")
        << QStringLiteral(
               "Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов =Обь -> Карское = -> "
               "Чёрное}") +
               next
        << baikal << QStringList{QStringLiteral("1|L|пар для соединения 5")};
    QTest::newRow("answer character outside the code page")
        << QStringLiteral("Корень из 4?{\n=2\n~√2\n~4\n~16\n}") + next << baikal
        << QStringList{QStringLiteral("3|L|в ответе «√2» есть знак «√» (U+221A)")};
    QTest::newRow("every answer character outside the code page named")
        << QStringLiteral("Корень из 4?{\n=2\n~√2 или ∛3\n~4\n~16\n}") + next << baikal
        << QStringList{QStringLiteral(
               "3|L|в ответе «√2 или ∛3» есть знаки «√» (U+221A), «∛» (U+221B), которых нет")};
    QTest::newRow("a left-out question's changes are not said")
        << QStringLiteral("Корень из 4?{\n=<b>2</b>\n~√2\n~4\n~16\n}") + next << baikal
        << QStringList{QStringLiteral("3|L|в ответе «√2»")};
    QTest::newRow("item character outside the code page")
        << QStringLiteral("Соедините{=α -> альфа =β -> бета =γ -> гамма =δ -> дельта}") + next
        << baikal << QStringList{QStringLiteral("1|L|знак «α» (U+03B1)")};
    QTest::newRow("two equal matching items")
        << QStringLiteral(
               "Соедините{\n=Волга -> Каспий\n=Урал -> Каспий\n=Дон -> Азов\n=Нева -> Балтика\n}") +
               next
        << baikal << QStringList{QStringLiteral("3|L|два одинаковых пункта «Каспий»")};
    // Two "=" in one block beside "~" options contradict the style with one right answer. They are
    // not turned into STYLE 1, for which the weights are needed.
    QTest::newRow("several answers marked =")
        << QStringLiteral("Чётные?{=2 =4 ~3 ~5}") + next << baikal
        << QStringList{QStringLiteral("1|L|знаком «=» отмечены 2 варианта")};
    // A negative weight and no weight both count as wrong, so no right option remains and the
    // question cannot be asked.
    QTest::newRow("no right option")
        << QStringLiteral("Чётные?{~%-50%1 ~3 ~5 ~7}") + next << baikal
        << QStringList{QStringLiteral("1|L|ни один вариант не отмечен верным")};
    // Without its closing brace the block would run on through the rest of the bank. The empty
    // line ends the broken question instead, and the one after it is read as usual.
    QTest::newRow("unbalanced open brace")
        << QStringLiteral("Столица?{=Москва ~Казань ~Омск ~Тверь") + next << baikal
        << QStringList{QStringLiteral("1|L|не закрыты знаком «}»")};
    QTest::newRow("two answer blocks")
        << QStringLiteral("Столица {=Москва} и река {=Волга}") + next << baikal
        << QStringList{QStringLiteral("1|L|несколько блоков ответов")};
    // The question file has no way to escape a line, so a row of text reading END. would close the
    // text too early. Such a question is refused instead of being written as something else.
    QTest::newRow("text line the program takes for a keyword")
        << QStringLiteral("Что пишут в конце?\\nEND.{=Точку}") + next << baikal
        << QStringList{QStringLiteral("1|L|строка «END.»: программа примет её за служебную")};
    QTest::newRow("title never closed")
        << QStringLiteral("::Столица Столица?{=Москва ~Казань ~Омск ~Тверь}") + next << baikal
        << QStringList{QStringLiteral("1|L|название не закрыто")};
    QTest::newRow("nothing to convert")
        << QStringLiteral("// только комментарий\n\nПросто текст.") << QStringList()
        << utf8Lines({"0|F|ни один вопрос не перенесён", "3|L|это описание"});
}

void ConvertTest::gift() {
    QFETCH(QString, gift);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, remarks);
    // The row's text is turned into UTF-8 bytes here, since the readers take a file's bytes and
    // work out its encoding themselves. Rows that need another encoding are kept in the encodings
    // test.
    const ImportResult result = readGift(gift.toUtf8());
    compareRemarks(result.remarks, remarks);
    compareFile(result.test, lines);
}

void ConvertTest::aiken_data() {
    QTest::addColumn<QString>("aiken");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");

    // The right option is the second one, so the "+" stands before Волга. A reader that took the
    // first option for granted would fail the rows that use this list.
    const QStringList volga =
        utf8Lines({"STYLE 2", "#", "QWST:", "Самая длинная река Европы?", "END.", "GOTHIC:", "-",
                   "Дон", "+", "Волга", "-", "Днепр", "-", "Урал", "END."});
    const QString volgaAiken =
        QStringLiteral("Самая длинная река Европы?\nA) Дон\nB) Волга\nC) Днепр\nD) "
                       "Урал\nANSWER: B\n");
    // Also serves as the healthy neighbour in the rows below: it is put after a faulty question,
    // or before it, and must come through unharmed.
    QTest::newRow("four options with brackets") << volgaAiken << volga << QStringList();
    // Differs from the row above in each of its marks: a full stop instead of the bracket, no
    // blank after it in the first two options, and CR LF line ends. The result must be the same to
    // the byte.
    QTest::newRow("options with full stops, no blanks, CR LF")
        << QStringLiteral(
               "Самая длинная река Европы?\r\nA.Дон\r\nB.Волга\r\nC. Днепр\r\nD. Урал\r\nANSWER: "
               "B\r\n")
        << volga << QStringList();
    QTest::newRow("two questions, byte order mark")
        << QString::fromUtf8("\xEF\xBB\xBF") + volgaAiken +
               QStringLiteral("\nСтолица России?\nA) Москва\nB) Казань\nC) Самара\nD) "
                              "Омск\nANSWER: A\n")
        << volga + kCapitalQuestion << QStringList();
    QTest::newRow("too few options")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nANSWER: A\n\n") + volgaAiken
        << volga
        << QStringList{QStringLiteral("1|L|вопрос «Столица?» не перенесён: вариантов ответа 3")};
    QTest::newRow("too many options")
        << QStringLiteral(
               "Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nE) Псков\nANSWER: A\n") +
               volgaAiken
        << volga << QStringList{QStringLiteral("1|L|вариантов ответа 5")};
    // An empty line closes the faulty question. The remark is placed at its first line, as there
    // is no answer line to point to.
    QTest::newRow("no ANSWER line")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\n\n") + volgaAiken
        << volga << QStringList{QStringLiteral("1|L|нет строки «ANSWER:»")};
    QTest::newRow("no ANSWER line at the end")
        << volgaAiken + QStringLiteral("\nСтолица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\n")
        << volga << QStringList{QStringLiteral("8|L|нет строки «ANSWER:»")};
    QTest::newRow("option before any question")
        << QStringLiteral("A) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: A\n\n") + volgaAiken
        << volga
        << QStringList{QStringLiteral("1|L|вариант «A) Москва» стоит раньше текста вопроса")};
    // Here the remark points to the answer line, the sixth, because the options themselves are in
    // order. The letter is checked against the options that exist before it is used to pick one.
    QTest::newRow("answer letter without an option")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: F\n") +
               volgaAiken
        << volga << QStringList{QStringLiteral("6|L|буква F, а такого варианта нет")};
    QTest::newRow("option character outside the code page")
        << QStringLiteral("Корень из 4?\nA) 2\nB) √2\nC) 4\nD) 16\nANSWER: A\n") + volgaAiken
        << volga << QStringList{QStringLiteral("3|L|знак «√» (U+221A)")};
    // The letters count by their place in the Cyrillic row А, Б, В, Г, so "б" is the second
    // option. The small letter must mean the same as the capital one.
    QTest::newRow("Cyrillic letters, answer in a small letter")
        << QStringLiteral("Самая длинная река Европы?\nА) Дон\nБ) Волга\nВ) Днепр\nГ) "
                          "Урал\nОТВЕТ: б\n")
        << volga << QStringList();
    QTest::newRow("Cyrillic letters with full stops, answer word in small letters")
        << QStringLiteral("Самая длинная река Европы?\nА. Дон\nБ. Волга\nВ. Днепр\nГ. "
                          "Урал\nответ:Б\n")
        << volga << QStringList();
    QTest::newRow("Answer: in small letters")
        << QStringLiteral("Самая длинная река Европы?\nA) Дон\nB) Волга\nC) Днепр\nD) "
                          "Урал\nAnswer: b\n")
        << volga << QStringList();
    QTest::newRow("ANSWER: without a blank")
        << QStringLiteral("Самая длинная река Европы?\nA) Дон\nB) Волга\nC) Днепр\nD) "
                          "Урал\nANSWER:B\n")
        << volga << QStringList();
    // The options are lettered with the Cyrillic А and the answer with the Latin A, which look
    // alike but are different characters. The answer still has to find the first option.
    QTest::newRow("a Latin answer letter for Cyrillic options that look the same")
        << QStringLiteral("Столица России?\nА) Москва\nБ) Казань\nВ) Самара\nГ) Омск\nANSWER: A\n")
        << kCapitalQuestion << QStringList();
    // A line that looks like an answer but has a dash for the colon is refused by its number, 6.
    // It must not be taken as the start of the next question's text, which would change that
    // question.
    QTest::newRow("a broken answer line does not leak into the next question")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nОтвет - A\n") +
               volgaAiken
        << volga << QStringList{QStringLiteral("6|L|строка «Ответ - A» не читается как")};
    // No empty line stands between the two questions. A line of text after the options has to
    // start a new question, or the second one would be lost together with the first.
    QTest::newRow("no ANSWER line, the next question right after it")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\n") + volgaAiken
        << volga << QStringList{QStringLiteral("1|L|нет строки «ANSWER:»")};
    // Two lines of text without options make one unfinished question, reported at its first line,
    // and not one for each line.
    QTest::newRow("nothing to convert")
        << QStringLiteral("Просто текст.\nЕщё текст.") << QStringList()
        << utf8Lines({"0|F|ни один вопрос не перенесён", "1|L|нет строки «ANSWER:»"});
}

void ConvertTest::aiken() {
    QFETCH(QString, aiken);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, remarks);
    const ImportResult result = readAiken(aiken.toUtf8());
    compareRemarks(result.remarks, remarks);
    compareFile(result.test, lines);
}

// A file that is no UTF-8 text converts to nothing and says where it breaks.
void ConvertTest::unreadableText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("remark");
    QTest::newRow("code page 1251")
        << QByteArray("Вопрос?{=Да ~Нет ~Может ~Никогда}\n\n") +
               QByteArray("\xD1\xF2\xEE\xEB\xE8\xF6\xE0?{=\xCC\xEE\xF1\xEA\xE2\xE0}\n")
        << QStringLiteral("3|F|не в кодировке UTF-8");
    // The length is given because a QByteArray made from a bare literal would stop at the first
    // NUL. It adds up to 24: thirteen bytes for the word and its question mark, one for the line
    // end, seven for the block and three NULs.
    QTest::newRow("NUL bytes") << QByteArray("Вопрос?\n{=Да}\0\0\0", 24)
                               << QStringLiteral("2|F|нулевые байты");
}

void ConvertTest::unreadableText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, remark);
    // Both readers must refuse the bytes with the same single remark, so the check on the encoding
    // comes before anything that belongs to one of the formats.
    for (const ImportResult& r : {readGift(bytes), readAiken(bytes)}) {
        compareRemarks(r.remarks, {remark});
        QVERIFY(r.test.questions.empty());
        QCOMPARE(r.exitStatus(), ImportResult::Status::Nothing);
    }
}

namespace {

// Encodes the text just as it stands, with whatever line ends it has, and adds nothing.
// cp1251Text() is the one to use for a list of lines.
QByteArray cp1251Bytes(const QString& text) {
    const Bytes b = cp1251::encode(text);
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

// Picks the reader for tables that mix both formats. Whatever is not "gift" is read as Aiken, so a
// misspelt name in a table row shows up as strange remarks and not as an error here.
ImportResult readAs(const QString& format, const QByteArray& bytes,
                    const ImportOptions& options = {}) {
    return format == QStringLiteral("gift") ? readGift(bytes, options) : readAiken(bytes, options);
}

} // namespace

// A bank saved by Notepad as "ANSI" (code page 1251) or "Юникод" (UTF-16) reads as the same bank
// in UTF-8; a file put together from two encodings names its first line in the other one.
void ConvertTest::encodings_data() {
    // A row fills either text or refusal, and the test picks its branch by whether text is empty.
    // A refusal has to be the single remark on the file.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");    // what it reads as; empty when it is refused
    QTest::addColumn<QString>("refusal"); // "line|F|words" when it is refused

    // The line ends become CR LF, as Notepad writes them. Both formats must therefore cope with
    // them in each encoding tried here.
    const QString gift =
        QString::fromUtf8(kSupportedGift).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    const QString aiken = QStringLiteral("Самая длинная река Европы?\r\nА) Дон\r\nБ) Волга\r\nВ) "
                                         "Днепр\r\nГ) Урал\r\nОТВЕТ: Б\r\n\r\nСтолица "
                                         "России?\r\nA) Москва\r\nB) Казань\r\nC) Самара\r\nD) "
                                         "Омск\r\nANSWER: A\r\n");
    QTest::newRow("GIFT in code page 1251")
        << QStringLiteral("gift") << cp1251Bytes(gift) << gift << QString();
    QTest::newRow("Aiken in code page 1251, Cyrillic letters")
        << QStringLiteral("aiken") << cp1251Bytes(aiken) << aiken << QString();
    QTest::newRow("code page 1251 behind a UTF-8 byte order mark")
        << QStringLiteral("aiken") << QByteArray("\xEF\xBB\xBF") + cp1251Bytes(aiken) << aiken
        << QString();
    // "Её" in code page 1251 is C5 B8, a UTF-8 character too, but no Cyrillic letter.
    const QString herAiken =
        QStringLiteral("Чья книга?\r\nA) Его\r\nB) Их\r\nC) Ничья\r\nD) Её\r\nANSWER: D\r\n");
    QTest::newRow("code page 1251, a line that would be UTF-8 but for its letters")
        << QStringLiteral("aiken") << cp1251Bytes(herAiken) << herAiken << QString();
    // Built by hand: the two bytes of the mark, then for each character the low byte before the
    // high one. "A", U+0041, becomes 41 00, and "С", U+0421, becomes 21 04. The bank has no
    // characters beyond U+FFFF, so one QChar is one character throughout.
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : gift) {
        utf16 += static_cast<char>(c.unicode() & 0xFF);
        utf16 += static_cast<char>(c.unicode() >> 8);
    }
    QTest::newRow("GIFT in UTF-16, Notepad's Юникод")
        << QStringLiteral("gift") << utf16 << gift << QString();
    // Line 3 ends in a letter that would start a UTF-8 character, and the lines after it hold
    // no letter above 127.
    QTest::newRow("UTF-8 with a line in code page 1251")
        << QStringLiteral("gift")
        << QByteArray(QStringLiteral("// Контрольная по географии, седьмой класс\n"
                                     "// Вопросы о столицах и реках России\n")
                          .toUtf8() +
                      cp1251Bytes(QStringLiteral("Столица?{=Москва\n")) +
                      QByteArray("~Kazan ~Samara ~Omsk}\n\nQ?{=A ~B ~C ~D}\n"))
        << QString() << QStringLiteral("3|F|строка не в кодировке UTF-8, а остальной файл в UTF-8");
    QTest::newRow("code page 1251 with a line in UTF-8")
        << QStringLiteral("aiken")
        << QByteArray(cp1251Bytes(QStringLiteral("Самая длинная река Европы?\nА) Дон\nБ) "
                                                 "Волга\n")) +
                      QStringLiteral("В) Днепр\n").toUtf8() +
                      cp1251Bytes(QStringLiteral("Г) Урал\nОТВЕТ: Б\n")))
        << QString()
        << QStringLiteral("4|F|строка в кодировке UTF-8, а остальной файл в Windows-1251");
}

void ConvertTest::encodings() {
    QFETCH(QString, format);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const ImportResult got = readAs(format, bytes);
    if (text.isEmpty()) {
        compareRemarks(got.remarks, {refusal});
        QVERIFY(got.test.questions.empty());
        QCOMPARE(got.exitStatus(), ImportResult::Status::Nothing);
        return;
    }
    // The reference is the same text read in UTF-8 by the same reader. The test thus compares
    // encodings with each other and does not repeat the expectations for each format.
    const ImportResult want = readAs(format, text.toUtf8());
    // Two empty models would be equal as well, so the reference must hold questions before the
    // comparison means something.
    QVERIFY(!want.test.questions.empty());
    QCOMPARE(got.test, want.test);
    QStringList wantRemarks = described(want.remarks);
    if (bytes.startsWith("\xFF\xFE")) {
        QCOMPARE(described(got.remarks), wantRemarks);
    } else {
        // Read in code page 1251, and said once.
        wantRemarks.prepend(
            QStringLiteral("0|N|файл прочитан в кодировке Windows-1251 («ANSI» Блокнота)"));
        QCOMPARE(described(got.remarks), wantRemarks);
    }
}

// Questions without exactly four options: with `fit` they come over as four, each named with
// its place in the test; what cannot be fitted stays out with its reason.
void ConvertTest::fit_data() {
    // The places column has one entry for each remark: the index, from 0, of its question in the
    // resulting test, or -1 when the question did not get there. An empty fill means that the
    // options keep their own default text.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("fill"); // empty: the default
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");
    QTest::addColumn<QList<int>>("places"); // Remark::question of each remark

    const QString gift = QStringLiteral("gift");
    const QString aiken = QStringLiteral("aiken");
    const QStringList baikal =
        utf8Lines({"STYLE 4", "#", "QWST:", "Озеро?", "END.", "GOTHIC:", "БАЙКАЛ", "END."});
    const QStringList capitalPadded =
        utf8Lines({"STYLE 2", "#", "QWST:", "Столица?", "END.", "GOTHIC:", "+", "Москва", "-",
                   "Казань", "-", "Омск", "-", "Нет верного ответа", "END."});

    // The right option is kept wherever it stands, and the free places go to the first wrong ones.
    // Of the five, Казань, Самара and Омск stay as the first three wrong ones, Тверь goes, and
    // Москва moves from fifth to fourth place. The order among those kept does not change.
    QTest::newRow("five options, the right one last")
        << gift << QStringLiteral("Столица России?{\n~Казань\n~Самара\n~Омск\n~Тверь\n=Москва\n}")
        << true << QString()
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "-", "Казань",
                      "-", "Самара", "-", "Омск", "+", "Москва", "END."})
        << QStringList{QStringLiteral("2|C|вариантов ответа 5, оставлены четыре: верные и первые "
                                      "неверные; отброшены «Тверь»")}
        << QList<int>{0};
    // Two right options leave two places for wrong ones. From 1, 2, 3, 5, 8, 9 with 2 and 8 right,
    // the first two wrong ones are 1 and 3, so the result is 1, 2, 3, 8 in that order, and 5 and 9
    // are named as dropped.
    QTest::newRow("six options, two right by weight among them")
        << gift << QStringLiteral("Чётные?{~%-50%1 ~%50%2 ~%-50%3 ~%-50%5 ~%50%8 ~%-50%9}") << true
        << QString()
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные?", "END.", "GOTHIC:", "-", "1", "+", "2",
                      "-", "3", "+", "8", "END."})
        << QStringList{QStringLiteral("1|C|отброшены «5», «9»")} << QList<int>{0};
    // The number in brackets at the end of the remark tells how many options were added: one here,
    // to bring three up to four.
    QTest::newRow("three options padded")
        << gift << QStringLiteral("Столица?{=Москва ~Казань ~Омск}") << true << QString()
        << capitalPadded
        << QStringList{QStringLiteral(
               "1|C|вариантов ответа 3, добавлены неверные варианты «Нет верного ответа» (1)")}
        << QList<int>{0};
    // Two places are missing and the same text fills both. Two equal wrong options are accepted,
    // unlike two equal items in a matching question, since picking either gives the same result.
    QTest::newRow("two options padded with the teacher's text")
        << gift << QStringLiteral("Земля круглая?{=Да ~Нет}") << true << QStringLiteral("Не знаю")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Земля круглая?", "END.", "GOTHIC:", "+", "Да", "-",
                      "Нет", "-", "Не знаю", "-", "Не знаю", "END."})
        << QStringList{QStringLiteral("1|C|добавлены неверные варианты «Не знаю» (2)")}
        << QList<int>{0};
    QTest::newRow("every remark of a fitted question names its place")
        << gift
        << QStringLiteral(
               "Озеро?{=Байкал}\n\nВерно?{T}\n\nСтолица?{\n=Москва\n~%50%Казань\n~Омск\n}")
        << true << QString() << baikal + capitalPadded
        << utf8Lines({"3|L|верно/неверно", "6|C|вариантов ответа 3, добавлены",
                      "7|C|вес 50% у варианта «Казань» отброшен"})
        << QList<int>{-1, 1, 1};
    // The entry without a left item cannot be one of the four, so it is passed over: the pairs
    // kept are the first, second, fourth and fifth entries. The total of 6 in the remark includes
    // it, and it is named among the dropped ones.
    QTest::newRow("five pairs and a right item alone: the first four pairs")
        << gift
        << QStringLiteral("Соедините{=Волга -> Каспий =Нева -> Балтика = -> Чёрное =Дон -> Азов "
                          "=Обь -> Карское =Урал -> Каспий2}")
        << true << QString()
        << utf8Lines({"STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "Волга", "Нева",
                      "Дон", "Обь", "Каспий", "Балтика", "Азов", "Карское", "END."})
        << QStringList{QStringLiteral("1|C|пар для соединения 6, оставлены первые четыре; "
                                      "отброшены «-> Чёрное», «Урал -> Каспий2»")}
        << QList<int>{0};
    QTest::newRow("one option cannot be fitted")
        << gift << QStringLiteral("Столица?{~%100%Москва}") << true << QString() << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|вариантов ответа 1"}) << QList<int>{-1, -1};
    // Five right options do not fit into four places, and dropping a right one would change what
    // the question asks. The remark therefore gives the number of right options as well.
    QTest::newRow("more right options than four cannot be fitted")
        << gift << QStringLiteral("Чётные?{~%20%2 ~%20%4 ~%20%6 ~%20%8 ~%20%10 ~%-100%3}") << true
        << QString() << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|вариантов ответа 6, а в программе их ровно "
                                            "четыре, а верных из них 5"})
        << QList<int>{-1, -1};
    QTest::newRow("true or false is not fitted")
        << gift << QStringLiteral("Верно?{T}") << true << QString() << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|верно/неверно"}) << QList<int>{-1, -1};
    QTest::newRow("essay is not fitted")
        << gift << QStringLiteral("Опишите Байкал.{}") << true << QString() << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|эссе"}) << QList<int>{-1, -1};
    QTest::newRow("three pairs cannot be fitted")
        << gift << QStringLiteral("Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов}")
        << true << QString() << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|пар для соединения 3"}) << QList<int>{-1, -1};
    // The added options are wrong by definition. With a right option of the same wording a pupil
    // could not tell the right line from the added ones, so the question is left out.
    QTest::newRow("a right option that reads as the added ones")
        << gift << QStringLiteral("Есть ли ответ?{~Да =Нет верного ответа}") << true << QString()
        << QStringList()
        << utf8Lines({"0|F|ни один вопрос", "1|L|верный вариант «Нет верного ответа» читается "
                                            "так же, как добавляемые"})
        << QList<int>{-1, -1};
    // With fitting switched off, the remark on a left-out question tells what the switch would do.
    // The wording depends on the case: wrong options added here, surplus ones dropped in the next
    // row.
    QTest::newRow("without fit: three options left out, the message names --fit")
        << gift << QStringLiteral("Озеро?{=Байкал}\n\nСтолица?{=Москва ~Казань ~Омск}") << false
        << QString() << baikal
        << QStringList{QStringLiteral("3|L|вариантов ответа 3, а в программе их ровно четыре (с "
                                      "--fit вопрос дополнится неверными вариантами)")}
        << QList<int>{-1};
    QTest::newRow("without fit: five options and five pairs left out, --fit named")
        << gift
        << QStringLiteral("Озеро?{=Байкал}\n\nСтолица?{=Москва ~Казань ~Омск ~Тверь ~Псков}\n\n"
                          "Соедините{=1 -> a =2 -> b =3 -> c =4 -> d =5 -> e}")
        << false << QString() << baikal
        << utf8Lines({"3|L|(с --fit останутся все верные и первые неверные варианты)",
                      "5|L|(с --fit останутся первые четыре пары)"})
        << QList<int>{-1, -1};
    // None of these may advertise the switch, because it would not help. The first has five right
    // options and the second has one option in all. The third has five pairs of which two lack the
    // left item, so three whole ones remain, fewer than the four needed.
    QTest::newRow("without fit: what cannot be fitted does not name --fit")
        << gift
        << QStringLiteral("Озеро?{=Байкал}\n\nЧётные?{~%20%2 ~%20%4 ~%20%6 ~%20%8 ~%20%10}\n\n"
                          "Столица?{~%100%Москва}\n\nСоедините{=1 -> a =2 -> b = -> c = -> d "
                          "=5 -> e}")
        << false << QString() << baikal
        << utf8Lines({"3|L|вариантов ответа 5, а в программе их ровно четыре, а верных из них 5",
                      "5|L|вариантов ответа 1, а в программе их ровно четыре",
                      "7|L|пар для соединения 5, а в программе их ровно четыре"})
        << QList<int>{-1, -1, -1};
    // The answer letter is E, a place the question file does not have, so the letter has to be
    // resolved before options are dropped. Aiken has one right answer to a question, and the
    // remark says so in the singular where the GIFT one uses the plural.
    QTest::newRow("Aiken, five options, the right one fifth")
        << aiken
        << QStringLiteral(
               "Столица?\nA) Казань\nB) Самара\nC) Омск\nD) Тверь\nE) Москва\nANSWER: E\n")
        << true << QString()
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица?", "END.", "GOTHIC:", "-", "Казань", "-",
                      "Самара", "-", "Омск", "+", "Москва", "END."})
        << QStringList{QStringLiteral("2|C|вариантов ответа 5, оставлены четыре: верный и первые "
                                      "неверные; отброшены «Тверь»")}
        << QList<int>{0};
    QTest::newRow("Aiken, three options padded, after a question left out")
        << aiken
        << QStringLiteral("Столица?\nA) Москва\nANSWER: A\n\nСтолица?\nА) Москва\nБ) Казань\nВ) "
                          "Омск\nОТВЕТ: А\n\nОзеро?\nА) Байкал\nБ) Ладога\nВ) Онега\nОТВЕТ: А\n")
        << true << QString()
        << capitalPadded +
               utf8Lines({"STYLE 2", "#", "QWST:", "Озеро?", "END.", "GOTHIC:", "+", "Байкал", "-",
                          "Ладога", "-", "Онега", "-", "Нет верного ответа", "END."})
        << utf8Lines({"1|L|вариантов ответа 1", "6|C|вариантов ответа 3, добавлены",
                      "12|C|вариантов ответа 3, добавлены"})
        << QList<int>{-1, 0, 1};
    QTest::newRow("Aiken without fit names --fit")
        << aiken
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nANSWER: A\n\nОзеро?\nA) "
                          "Байкал\nB) Ладога\nC) Онега\nD) Ильмень\nANSWER: A\n")
        << false << QString()
        << utf8Lines({"STYLE 2", "#", "QWST:", "Озеро?", "END.", "GOTHIC:", "+", "Байкал", "-",
                      "Ладога", "-", "Онега", "-", "Ильмень", "END."})
        << QStringList{QStringLiteral("1|L|(с --fit вопрос дополнится неверными вариантами)")}
        << QList<int>{-1};
}

void ConvertTest::fit() {
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, fit);
    QFETCH(QString, fill);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, remarks);
    QFETCH(QList<int>, places);
    ImportOptions options;
    options.fit = fit;
    // An empty column leaves the default text in place. Assigning it regardless would pad the
    // questions with empty options.
    if (!fill.isEmpty())
        options.fill = fill;
    const ImportResult result = readAs(format, text.toUtf8(), options);
    compareRemarks(result.remarks, remarks);
    compareFile(result.test, lines);
    // Collected in the order of the remarks, which compareRemarks() has just checked, so a
    // mismatch here concerns the index alone.
    QList<int> got;
    for (const Remark& r : result.remarks)
        got << r.question;
    QCOMPARE(got, places);
    // Rows that were fitted are done. The second run below makes sense only for those read without
    // fitting.
    if (fit)
        return;
    // The message tells the truth: each question it points to --fit for comes over with it,
    // and no other.
    options.fit = true;
    const ImportResult fitted = readAs(format, text.toUtf8(), options);
    // Counts the remarks that mention the switch; the second run must bring over exactly that many
    // more questions. In the row with five options and five pairs that is 1 + 2 = 3 questions. In
    // the row with what cannot be fitted no remark mentions it, and the number stays at 1.
    const auto named =
        std::count_if(result.remarks.begin(), result.remarks.end(),
                      [](const Remark& r) { return r.text.contains(QStringLiteral("--fit")); });
    QCOMPARE(fitted.test.questions.size(), result.test.questions.size() + size_t(named));
}

// "&" comes in as "&&", which the program shows as one "&", in every shown text; a typed answer
// keeps its one "&", as the pupil types it. Written back to GIFT, the same "&" comes out.
void ConvertTest::ampersands_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("GIFT text and options")
        << QStringLiteral("gift")
        << QStringLiteral("Том & Джерри — это?{=Кот & мышь ~Два кота ~Две мыши ~Пёс & кот}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Том && Джерри — это?", "END.", "GOTHIC:", "+",
                      "Кот && мышь", "-", "Два кота", "-", "Две мыши", "-", "Пёс && кот", "END."});
    // Both sides of a pair are shown on the screen, so the sign is doubled in the left item "A &
    // B" as well as in the right item "2 & 3".
    QTest::newRow("GIFT pairs") << QStringLiteral("gift")
                                << QStringLiteral(
                                       "Соедините{=A & B -> 1 =C -> 2 & 3 =D -> 4 =E -> 5}")
                                << utf8Lines({"STYLE 3", "#", "QWST:", "Соедините", "END.",
                                              "GOTHIC:", "A && B", "C", "D", "E", "1", "2 && 3",
                                              "4", "5", "END."});
    // The counterpart to the other rows: a typed answer is compared with what the pupil enters,
    // and doubling the sign would make AT&T impossible to get right.
    QTest::newRow("GIFT typed answer")
        << QStringLiteral("gift") << QStringLiteral("Фирма?{=AT&T}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Фирма?", "END.", "GOTHIC:", "AT&T", "END."});
    QTest::newRow("GIFT in HTML, an entity")
        << QStringLiteral("gift")
        << QStringLiteral("[html]<p>Соль &amp; перец?</p>{=Да ~Нет ~Не знаю ~Иногда}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Соль && перец?", "END.", "GOTHIC:", "+", "Да", "-",
                      "Нет", "-", "Не знаю", "-", "Иногда", "END."});
    // In HTML "&amp;" is what shows "&", with or without a tag beside it.
    QTest::newRow("GIFT in HTML without a tag, only an entity")
        << QStringLiteral("gift")
        << QStringLiteral("[html]Соль &amp; перец?{=Да ~Нет ~Не знаю ~Иногда}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Соль && перец?", "END.", "GOTHIC:", "+", "Да", "-",
                      "Нет", "-", "Не знаю", "-", "Иногда", "END."});
    QTest::newRow("GIFT in HTML, an entity after an escape")
        << QStringLiteral("gift")
        << QStringLiteral("[html]Соль &amp; перец\\: что это?{=Да ~Нет ~Не знаю ~Иногда}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Соль && перец: что это?", "END.", "GOTHIC:", "+",
                      "Да", "-", "Нет", "-", "Не знаю", "-", "Иногда", "END."});
    // Entities are resolved once and the sign is doubled afterwards. The "#" of the numbered one
    // needs a backslash, as it would start feedback otherwise. "&amp;amp;" stands for the visible
    // text "&amp;", so one step of decoding leaves "&amp;" and doubling its sign gives "&&amp;".
    // Decoding twice would leave a lone "&".
    QTest::newRow("GIFT in HTML, entities in options: named, numbered, one written out")
        << QStringLiteral("gift")
        << QStringLiteral("[html]Что это?{=R&amp;D ~A&\\#38;B ~&amp;amp; ~Иногда}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что это?", "END.", "GOTHIC:", "+", "R&&D", "-",
                      "A&&B", "-", "&&amp;", "-", "Иногда", "END."});
    QTest::newRow("GIFT in HTML, entities in pairs")
        << QStringLiteral("gift")
        << QStringLiteral("[html]Соедините{=A &amp; B -> 1 &amp; 2 =C -> 3 =D -> 4 =E -> 5}")
        << utf8Lines({"STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "A && B", "C", "D",
                      "E", "1 && 2", "3", "4", "5", "END."});
    QTest::newRow("Aiken")
        << QStringLiteral("aiken")
        << QStringLiteral("Кто такие Том & Джерри?\nA) Кот & мышь\nB) Два кота\nC) Две мыши\nD) "
                          "Пёс & кот\nANSWER: A\n")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Кто такие Том && Джерри?", "END.", "GOTHIC:", "+",
                      "Кот && мышь", "-", "Два кота", "-", "Две мыши", "-", "Пёс && кот", "END."});
}

void ConvertTest::ampersands() {
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const ImportResult read = readAs(format, text.toUtf8());
    compareFile(read.test, lines);
    // Going back, the doubled sign must shrink to one without a remark. The search for "&&" in the
    // GIFT text matters on its own, because a reader and a writer that both left the sign doubled
    // could still agree with each other.
    const GiftExport gift = writeGift(read.test);
    QVERIFY2(gift.remarks.empty(), qPrintable(described(gift.remarks).join(QLatin1Char('\n'))));
    QVERIFY2(!gift.utf8.contains("&&"), gift.utf8.constData());
    const ImportResult back = readGift(gift.utf8);
    QCOMPARE(back.test, read.test);
}

void ConvertTest::formats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // The extension decides alone and in capitals too: the content of this row would fit no
    // format.
    QTest::newRow("question file by name")
        << QStringLiteral("ТЕСТ.TVX") << QByteArray("anything") << int(FileFormat::QuestionFile);
    // The name says nothing here, so the first line of the file has to give it away.
    QTest::newRow("question file by its first line")
        << QStringLiteral("test.txt") << questionFile(kCapitalQuestion)
        << int(FileFormat::QuestionFile);
    // One closed block of braces is enough for GIFT when there are no answer lines beside it.
    QTest::newRow("GIFT") << QStringLiteral("bank.txt") << QByteArray("Q?{=A ~B}")
                          << int(FileFormat::Gift);
    QTest::newRow("Aiken") << QStringLiteral("bank.txt")
                           << QByteArray("Q?\nA) a\nB) b\nANSWER: A\n") << int(FileFormat::Aiken);
    // Braces in an Aiken question do not make it GIFT while its answer lines are more.
    QTest::newRow("Aiken with a brace block")
        << QStringLiteral("bank.txt")
        << QByteArray("Q {1}?\nA) a\nB) b\nANSWER: A\n\nR?\nA) c\nB) d\nANSWER: B\n")
        << int(FileFormat::Aiken);
    // The bytes in the answer lines are ОТВЕТ and ответ in code page 1251. They have to be
    // recognised before the file is decoded as a whole. Two answer lines against one block of
    // braces make it Aiken.
    QTest::newRow("Aiken in code page 1251 with a brace block")
        << QStringLiteral("bank.txt")
        << QByteArray("Q {1}?\nA) a\nB) b\n\xCE\xD2\xC2\xC5\xD2: A\n\nR?\nA) c\nB) d\n"
                      "\xEE\xF2\xE2\xE5\xF2: B\n")
        << int(FileFormat::Aiken);
    // Two blocks and two answer lines: at equal numbers GIFT wins. Together with the rows above
    // this fixes the rule that Aiken needs more answer lines than there are blocks.
    QTest::newRow("GIFT with as many answer lines as blocks")
        << QStringLiteral("bank.txt")
        << QByteArray("::1::Q?{=A ~B}\nANSWER: A\n\n::2::R?{=C ~D}\nОТВЕТ: B\n")
        << int(FileFormat::Gift);
    // A brace behind a backslash is text and opens no block, so nothing here points to GIFT.
    QTest::newRow("escaped braces only")
        << QStringLiteral("bank.txt") << QByteArray("Q \\{ not a block \\}")
        << int(FileFormat::Unknown);
    // The literal stands for two backslashes before the brace. The first escapes the second, which
    // leaves the brace bare, so it does open a block.
    QTest::newRow("an escaped backslash before a brace")
        << QStringLiteral("bank.txt") << QByteArray("Q \\\\{=A ~B}") << int(FileFormat::Gift);
    // A closing brace with no opening one before it makes no block, and the escaped one at the end
    // does not close the block that was opened.
    QTest::newRow("a closing brace first, then an escaped one")
        << QStringLiteral("bank.txt") << QByteArray("} Q {=A ~B\\}") << int(FileFormat::Unknown);
    QTest::newRow("a brace opened twice")
        << QStringLiteral("bank.txt") << QByteArray("Q {{=A ~B}") << int(FileFormat::Gift);
    // The backslash is the last byte, with nothing behind it to escape. The scan must stop there
    // and must not count the open block as closed.
    QTest::newRow("a backslash at the end")
        << QStringLiteral("bank.txt") << QByteArray("Q {=A ~B\\") << int(FileFormat::Unknown);
    QTest::newRow("neither") << QStringLiteral("notes.txt") << QByteArray("Просто текст\n")
                             << int(FileFormat::Unknown);
}

void ConvertTest::formats() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    // The formats travel through the table as numbers, so a failed row prints two integers; look
    // them up in the order of the FileFormat enumerators.
    QCOMPARE(int(guessFormat(name, bytes)), format);
}

// Each style in GIFT as a GIFT reader takes it back.
void ConvertTest::giftWriter_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QStringList>("remarks");
    // The right options share 100 % and the wrong ones share -100 %. Three right ones get 33.33333
    // each and the only wrong one gets the full -100, so ticking everything comes to zero but for
    // the rounding.
    QTest::newRow("several right: weights that add up to nothing when all are ticked")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные?", "END.", "GOTHIC:", "+", "2", "-", "3",
                      "+", "8", "+", "4", "END."})
        << QStringLiteral(
               "::Вопрос 1::Чётные?\n{\n~%33.33333%2\n~%-100%3\n~%33.33333%8\n~%33.33333%4\n}\n")
        << QStringList();
    // The reverse split: one right option gets the full 100 % and three wrong ones -33.33333 each.
    // The lone right option is still written with a weight and not with "=", because "=" would
    // read back as STYLE 2.
    QTest::newRow("several right, one of them")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Простое?", "END.", "GOTHIC:", "-", "4", "+", "7",
                      "-", "9", "-", "15", "END."})
        << QStringLiteral(
               "::Вопрос "
               "1::Простое?\n{\n~%-33.33333%4\n~%100%7\n~%-33.33333%9\n~%-33.33333%15\n}\n")
        << QStringList();
    QTest::newRow("several right, none marked")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Нет верных", "END.", "GOTHIC:", "-", "1", "-", "2",
                      "-", "3", "-", "4", "END."})
        << QStringLiteral("") << QStringList{QStringLiteral("0|L|ни один вариант не отмечен «+»")};
    // The rows of the text are joined by a \n written out as two characters, so the question stays
    // on one line of GIFT. Signs with a meaning in GIFT get a backslash, and a backslash in an
    // option is doubled for the same reason.
    QTest::newRow("one right, control characters escaped")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что верно: {a} = ~b?", "#1", "END.", "GOTHIC:", "-",
                      "a", "+", "b\\c", "-", "c", "-", "d", "END."})
        << QStringLiteral(
               "::Вопрос 1::Что верно\\: \\{a\\} \\= \\~b?\\n\\#1\n{\n~a\n=b\\\\c\n~c\n~d\n}\n")
        << QStringList();
    QTest::newRow("matching")
        << utf8Lines({"STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "1", "2", "3", "4",
                      "один", "два", "три", "четыре", "END."})
        << QStringLiteral("::Вопрос 1::Соедините\n{\n=1 -> один\n=2 -> два\n=3 -> три\n=4 "
                          "-> четыре\n}\n")
        << QStringList();
    // Texts of plain letters and marks go out as they are, without a look at what they hold.
    QTest::newRow("one right, plain texts over two rows")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Ёлка «№1» — что это…", "Ответьте.", "END.",
                      "GOTHIC:", "-", "Дуб", "+", "Ель", "-", "Ива", "-", "Клён", "END."})
        << QStringLiteral(
               "::Вопрос 1::Ёлка «№1» — что это…\\nОтветьте.\n{\n~Дуб\n=Ель\n~Ива\n~Клён\n}\n")
        << QStringList();
    QTest::newRow("typed answer, plain")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Столица?", "END.", "GOTHIC:", "МОСКВА", "END."})
        << QStringLiteral("::Вопрос 1::Столица? {=МОСКВА}\n") << QStringList();
    // Without the [plain] tag the reader would take <b> for markup and remove it. The tag is added
    // when the text needs it; the row before this one goes without.
    QTest::newRow("typed answer, text that looks like HTML")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Тег <b> значит?", "END.", "GOTHIC:", "ЖИРНЫЙ", "END."})
        << QStringLiteral("::Вопрос 1::[plain]Тег <b> значит? {=ЖИРНЫЙ}\n") << QStringList();
    // The sign in R&D has a letter right after it and could be read as the start of an entity,
    // which [plain] on the question prevents for its options too. In the next row the sign stands
    // between blanks, and no tag is expected.
    QTest::newRow("ampersands shown as one go out as one")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Том && Джерри?", "END.", "GOTHIC:", "+", "R&&D",
                      "-", "b", "-", "c", "-", "d", "END."})
        << QStringLiteral("::Вопрос 1::[plain]Том & Джерри?\n{\n=R&D\n~b\n~c\n~d\n}\n")
        << QStringList();
    QTest::newRow("pairs with ampersands")
        << utf8Lines({"STYLE 3", "#", "QWST:", "Соедините", "END.", "GOTHIC:", "Том && Джерри", "2",
                      "3", "4", "кот && мышь", "два", "три", "четыре", "END."})
        << QStringLiteral("::Вопрос 1::Соедините\n{\n=Том & Джерри -> кот & мышь\n=2 -> два\n=3 -> "
                          "три\n=4 -> четыре\n}\n")
        << QStringList();
    QTest::newRow("a typed answer keeps its ampersand")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Фирма?", "END.", "GOTHIC:", "AT&T", "END."})
        << QStringLiteral("::Вопрос 1::Фирма? {=AT&T}\n") << QStringList();
    // A lone sign underlines the letter after it on the screen, which GIFT cannot express. It is
    // written as it is and would read back as a shown "&", so the loss is reported.
    QTest::newRow("a single ampersand, an underlined letter, is said")
        << utf8Lines({"STYLE 4", "#", "QWST:", "&Москва?", "END.", "GOTHIC:", "ДА", "END."})
        << QStringLiteral("::Вопрос 1::&Москва? {=ДА}\n")
        << QStringList{QStringLiteral("0|C|одиночный знак «&»")};
    // The reader strips one tag from the start of an option, so an option that really begins with
    // such a word gets another in front of it. "[b]" is no format tag and goes out bare.
    QTest::newRow("an option that starts like a format tag")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что?", "END.", "GOTHIC:", "+", "[plain]текст", "-",
                      "[b]", "-", "[html]", "-", "d", "END."})
        << QStringLiteral(
               "::Вопрос 1::Что?\n{\n=[plain][plain]текст\n~[b]\n~[plain][html]\n~d\n}\n")
        << QStringList();
    // Blanks at the start of a row do not survive reading, so this question would come back
    // different. The GIFT is still written, but with a remark, which exempts the row from the
    // comparison at the end of the test.
    QTest::newRow("spaces at the ends of a row")
        << utf8Lines({"STYLE 4", "#", "QWST:", "  Отступ", "END.", "GOTHIC:", "ДА", "END."})
        << QStringLiteral("::Вопрос 1::  Отступ {=ДА}\n")
        << QStringList{QStringLiteral("0|C|прочтётся из GIFT не совсем таким")};
    // Two right and two wrong options give 50 and -50. The escaping has to cover a sign in first
    // place as well, where a bare "~" or "#" would start a new option or feedback.
    QTest::newRow("marks escaped in options")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Знаки", "END.", "GOTHIC:", "+", "a:b", "-", "{c}",
                      "+", "~d=e", "-", "#1\\", "END."})
        << QStringLiteral("::Вопрос 1::Знаки\n{\n~%50%a\\:b\n~%-50%\\{c\\}\n~%50%\\~d\\=e\n~%-50%"
                          "\\#1\\\\\n}\n")
        << QStringList();
    // The pairs are items 1 and 5, 2 and 6 and so on. Both sides are escaped, since a bare "=" on
    // the right side would begin another pair.
    QTest::newRow("marks escaped on both sides of a pair")
        << utf8Lines({"STYLE 3", "#", "QWST:", "Пары", "END.", "GOTHIC:", "a:1", "{b}", "~c", "d",
                      "=1", "#2", "3\\", "4:", "END."})
        << QStringLiteral("::Вопрос 1::Пары\n{\n=a\\:1 -> \\=1\n=\\{b\\} -> \\#2\n=\\~c -> "
                          "3\\\\\n=d -> 4\\:\n}\n")
        << QStringList();
    QTest::newRow("marks escaped in a typed answer")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Запись?", "END.", "GOTHIC:", "A=B:{C}", "END."})
        << QStringLiteral("::Вопрос 1::Запись? {=A\\=B\\:\\{C\\}}\n") << QStringList();
    // Of three, the first two are one shown "&" and the third underlines the letter after it,
    // which also reads as the start of an entity.
    QTest::newRow("three ampersands")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Фирма?", "END.", "GOTHIC:", "+", "R&&&D", "-", "b",
                      "-", "c", "-", "d", "END."})
        << QStringLiteral("::Вопрос 1::[plain]Фирма?\n{\n=R&&D\n~b\n~c\n~d\n}\n")
        << QStringList{QStringLiteral("0|C|одиночный знак «&»")};
    // Every character of the code page a caption shows as it is but "&", in one row: those GIFT
    // gives a meaning behind a backslash, the others as they are.
    QString everyCharacter;
    QString everyCharacterGift;
    // Starts above the blank, so the row has no blank at its ends that reading would strip. Each
    // byte is decoded alone, and those left out below would not come back as themselves.
    for (int b = 0x21; b < 0x100; ++b) {
        const Bytes byte(1, static_cast<char>(b));
        const QString c = cp1251::decode(byte);
        // Passed over are "&", which is doubled on the screen and has its own rows, characters
        // that cannot be printed, and bytes that do not encode back to the same byte.
        if (c == QStringLiteral("&") || !c.front().isPrint() || cp1251::encode(c) != byte)
            continue;
        everyCharacter += c;
        // The same seven signs that the writer has to escape. "=" adds \= to the expected text,
        // while "A" is added as it is.
        if (QStringLiteral("~=#{}:\\").contains(c))
            everyCharacterGift += QLatin1Char('\\');
        everyCharacterGift += c;
    }
    QTest::newRow("every character of the code page")
        << QStringList{QStringLiteral("STYLE 4"), QStringLiteral("#"),
                       QStringLiteral("QWST:"),   everyCharacter,
                       QStringLiteral("END."),    QStringLiteral("GOTHIC:"),
                       QStringLiteral("ДА"),      QStringLiteral("END.")}
        << QStringLiteral("::Вопрос 1::%1 {=ДА}\n").arg(everyCharacterGift) << QStringList();
}

void ConvertTest::giftWriter() {
    QFETCH(QStringList, lines);
    QFETCH(QString, gift);
    QFETCH(QStringList, remarks);
    // The lines are written into the model by hand: the question file reader has its own test.
    TestModel test;
    Question q;
    // Takes the digit at the end of "STYLE 3", which relies on the enumerators having the numbers
    // 1 to 4 that the question file uses.
    q.style = static_cast<Style>(lines[0].back().digitValue());
    // Finds the first END., the one that closes the text. The second one closes the answers and is
    // not searched for.
    const qsizetype textEnd = lines.indexOf(QStringLiteral("END."));
    // The text starts at index 3, after the STYLE, "#" and QWST: lines. With one row of text, END.
    // is at index 4 and the loop runs once.
    for (qsizetype i = 3; i < textEnd; ++i)
        q.text.push_back(cp1251::encode(lines[i]));
    // Skips END. and GOTHIC:, so that index 0 is the first line of the answers.
    const QStringList rest = lines.mid(textEnd + 2);
    for (size_t i = 0; i < 4; ++i) {
        const auto at = static_cast<qsizetype>(i);
        // Marks and texts alternate: for the second option, i = 1, the mark is at index 2 and the
        // text at index 3.
        if (q.style == Style::SeveralRight || q.style == Style::OneRight)
            q.options[i] = {cp1251::encode(rest[2 * at + 1]), rest[2 * at] == QStringLiteral("+")};
        // The left items are at 0 to 3 and the right ones at 4 to 7, so the second pair is made of
        // indexes 1 and 5.
        if (q.style == Style::Matching)
            q.pairs[i] = {cp1251::encode(rest[at]), cp1251::encode(rest[at + 4])};
    }
    if (q.style == Style::TypedAnswer)
        q.answer = cp1251::encode(rest[0]);
    test.questions.push_back(q);
    // Proves that the model built above really is the one the row describes. Without it a slip in
    // the index arithmetic would look like a fault of the GIFT writer.
    QCOMPARE(writeQuestionFile(test), questionFile(lines));

    const GiftExport out = writeGift(test);
    // The writer ends a question with an empty line, which the table leaves out and which is added
    // here. An empty expectation stands for no output at all, without even that line.
    QCOMPARE(QString::fromUtf8(out.utf8), gift.isEmpty() ? QString() : gift + QStringLiteral("\n"));
    compareRemarks(out.remarks, remarks);
    // A remark means that something does not survive the way through GIFT, so only silent rows
    // must read back as the same model.
    if (remarks.isEmpty())
        QCOMPARE(readGift(out.utf8).test, test);
}

// The supported kinds go to the question file, which the program takes without an error, and
// come back from it the same.
void ConvertTest::supportedGiftComesBack() {
    // Reads the bank once and takes it through the whole circle: question file, the checker, the
    // question file reader, GIFT and the GIFT reader. Each result is compared with this first
    // model and not with the one before it, so small differences cannot add up unseen.
    const ImportResult fromGift = readGift(kSupportedGift);
    compareRemarks(fromGift.remarks, {QStringLiteral("2|N|категории")});
    QCOMPARE(fromGift.test.questions.size(), size_t(6));
    // The note on the category does not spoil the status: a note says something about the bank,
    // while no question was changed or left out.
    QCOMPARE(fromGift.exitStatus(), ImportResult::Status::Clean);
    const QByteArray file = writeQuestionFile(fromGift.test);
    const FileCheck check = checkQuestionBytes(file);
    QCOMPARE(check.exitStatus(), FileCheck::Status::Clean);
    // A clean status alone is not enough, as the walk also has to arrive at the closing line;
    // otherwise questions at the end might never be asked.
    QVERIFY(check.reachesEnd);
    const ImportResult back = readQuestionFile(file);
    QVERIFY(back.remarks.empty());
    QCOMPARE(back.test, fromGift.test);
    const GiftExport gift = writeGift(back.test);
    QVERIFY(gift.remarks.empty());
    QCOMPARE(readGift(gift.utf8).test, fromGift.test);
}

// The sample test goes to GIFT and back to the very same bytes.
void ConvertTest::sampleTestComesBackByteForByte() {
    const QByteArray sample = assetBytes("QWST.TVX");
    // Stops the test when the sample is missing, so that the failure names the cause and not a
    // wrong number of questions.
    QVERIFY(!sample.isEmpty());
    const ImportResult read = readQuestionFile(sample);
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join(QLatin1Char('\n'))));
    QCOMPARE(read.test.questions.size(), size_t(10));
    const GiftExport gift = writeGift(read.test);
    QVERIFY(gift.remarks.empty());
    QCOMPARE(gift.written, 10);
    const ImportResult back = readGift(gift.utf8);
    QVERIFY2(back.remarks.empty(), qPrintable(described(back.remarks).join(QLatin1Char('\n'))));
    // Compares bytes and not models, which also covers what a model does not show, such as line
    // ends and the closing line.
    QCOMPARE(writeQuestionFile(back.test), sample);
}

// The four-question example reads as its questions, its empty mark line as the "-" the writer
// uses, and comes back the same from GIFT.
void ConvertTest::exampleComesBackAsTheSameQuestions() {
    QStringList lines = exampleTestLines();
    // The last line is cut off because questionFile() adds the closing one itself.
    const QByteArray example = questionFile(lines.mid(0, lines.size() - 1));
    const ImportResult read = readQuestionFile(example);
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join(QLatin1Char('\n'))));
    QCOMPARE(read.test.questions.size(), size_t(4));
    // Lines are counted from 1 and a question is placed at its first line, so the first one has 1
    // and the fourth 47.
    QCOMPARE(read.test.questions[0].sourceLine, 1);
    QCOMPARE(read.test.questions[3].sourceLine, 47);
    QCOMPARE(read.test.questions[1].text,
             (std::vector<Bytes>{cp1251::fromUtf8("Какой город"),
                                 cp1251::fromUtf8("является столицей России?")}));
    QCOMPARE(read.test.questions[3].answer, cp1251::fromUtf8("ТОКИО"));
    lines[12] = QStringLiteral("-");
    QCOMPARE(writeQuestionFile(read.test), questionFile(lines.mid(0, lines.size() - 1)));
    const ImportResult back = readGift(writeGift(read.test).utf8);
    QVERIFY(back.remarks.empty());
    QCOMPARE(back.test, read.test);
}

// A question file with errors gives no questions; the checker's findings say why.
void ConvertTest::questionFileWithErrorsIsRefused() {
    QStringList lines = exampleTestLines();
    lines[52] = QStringLiteral("Токио");
    const ImportResult read = readQuestionFile(questionFile(lines.mid(0, lines.size() - 1)));
    compareRemarks(read.remarks, {QStringLiteral("53|F|Напишите «ТОКИО»")});
    QVERIFY(read.test.questions.empty());
    QCOMPARE(read.exitStatus(), ImportResult::Status::Nothing);
    // The writer must cope with the empty model that a refusal leaves behind and count no
    // question.
    const GiftExport gift = writeGift(read.test);
    QCOMPARE(gift.written, 0);
}

void ConvertTest::tool_data() {
    // In args the output name has to come second, because the test takes it from there. Status 0
    // means that no question was changed or left out, 1 that some were, and 2 that nothing was
    // written. An empty outKind goes with status 2 and demands that the old output is untouched.
    QTest::addColumn<QString>("inName");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages"); // each a piece of the error output
    QTest::addColumn<QString>("outKind");      // "qwst", "gift" or "" for untouched

    const QByteArray clean = QString::fromUtf8(kSupportedGift).toUtf8();
    QTest::newRow("GIFT, all questions")
        << QStringLiteral("bank.gift") << clean << utf8Lines({"bank.gift", "QWST.TVX", "--force"})
        << 0 << QStringList{QStringLiteral("bank.gift:2: категории")} << QStringLiteral("qwst");
    QTest::newRow("GIFT, some left out")
        << QStringLiteral("bank.txt") << QByteArray(clean + "\nВолга впадает в Каспий?{TRUE}\n")
        << utf8Lines({"bank.txt", "out.tvx", "--force"}) << 1
        << QStringList{QStringLiteral("bank.txt:27: вопрос «Волга впадает в Каспий?» не перенесён")}
        << QStringLiteral("qwst");
    QTest::newRow("Aiken")
        << QStringLiteral("bank.txt")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: A\n").toUtf8()
        << utf8Lines({"bank.txt", "QWST.TVX", "--force"}) << 0 << QStringList()
        << QStringLiteral("qwst");
    QTest::newRow("GIFT, nothing to convert")
        << QStringLiteral("bank.gift") << QByteArray("Верно?{T}\n")
        << utf8Lines({"bank.gift", "QWST.TVX", "--force"}) << 2
        << utf8Lines({"bank.gift:1: вопрос «Верно?» не перенесён", "QWST.TVX не записан"})
        << QStringLiteral("");
    QTest::newRow("neither format")
        << QStringLiteral("notes.txt") << QByteArray("Просто заметки\n")
        << utf8Lines({"notes.txt", "QWST.TVX", "--force"}) << 2
        << QStringList{QStringLiteral("notes.txt: не удалось определить формат")}
        << QStringLiteral("");
    QTest::newRow("format given") << QStringLiteral("notes.txt")
                                  << QByteArray("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) "
                                                "Тверь\nANSWER: A\n")
                                  << utf8Lines({"notes.txt", "QWST.TVX", "--from", "aiken", "--to",
                                                "qwst", "--force"})
                                  << 0 << QStringList() << QStringLiteral("qwst");
    QTest::newRow("question file to GIFT") << QStringLiteral("QWST.TVX") << assetBytes("QWST.TVX")
                                           << utf8Lines({"QWST.TVX", "bank.gift", "--force"}) << 0
                                           << QStringList() << QStringLiteral("gift");
    // The closing line is removed, which is an error for the file as a whole. The tool must then
    // refuse the conversion and leave the old GIFT file alone.
    QTest::newRow("question file with errors")
        << QStringLiteral("QWST.TVX") << QByteArray(assetBytes("QWST.TVX")).replace("EXIT\r\n", "")
        << utf8Lines({"QWST.TVX", "bank.gift", "--force"}) << 2
        << utf8Lines({"QWST.TVX:", "строки «EXIT» тест не встретил", "bank.gift не записан"})
        << QStringLiteral("");
    // No --force is needed, as there is no old file in a folder that does not exist. The failure
    // must come from the writing itself.
    QTest::newRow("question file to GIFT into a missing folder")
        << QStringLiteral("QWST.TVX") << assetBytes("QWST.TVX")
        << utf8Lines({"QWST.TVX", "no/such/bank.gift"}) << 2
        << QStringList{QStringLiteral("no/such/bank.gift: не удалось записать")}
        << QStringLiteral("");
    // The GIFT of a long test goes to its file in pieces as the walk reads it: a fault found at
    // the end leaves the old file as it was and no piece behind.
    QByteArray longTest = assetBytes("QWST.TVX");
    // The questions without the closing line, so that they can be repeated in front of the sample
    // and the result still has one closing line, at its very end.
    const QByteArray questions = longTest.first(longTest.indexOf("EXIT\r\n"));
    // Grows the test past 3 MiB. The closing line is taken out in the row below, so the fault
    // shows up after the whole file has been walked through and pieces of the output exist
    // already.
    while (longTest.size() < 3 * 1024 * 1024)
        longTest.prepend(questions);
    QTest::newRow("a long question file with errors")
        << QStringLiteral("QWST.TVX") << longTest.replace("EXIT\r\n", "")
        << utf8Lines({"QWST.TVX", "bank.gift", "--force"}) << 2
        << utf8Lines({"строки «EXIT» тест не встретил", "bank.gift не записан"})
        << QStringLiteral("");
    QTest::newRow("GIFT to GIFT") << QStringLiteral("bank.gift") << clean
                                  << utf8Lines({"bank.gift", "out.gift", "--to", "gift", "--force"})
                                  << 2 << QStringList{QStringLiteral("не делается")}
                                  << QStringLiteral("");
    QTest::newRow("unknown option")
        << QStringLiteral("bank.gift") << clean
        << utf8Lines({"bank.gift", "out.gift", "--from", "docx"}) << 2
        << QStringList{QStringLiteral("qwst-convert ИСХОДНЫЙ ГОТОВЫЙ")} << QStringLiteral("");
    // An empty input name tells the test to create no input file.
    QTest::newRow("missing input")
        << QStringLiteral("") << QByteArray() << utf8Lines({"nothing.gift", "QWST.TVX"}) << 2
        << QStringList{QStringLiteral("nothing.gift: не удалось прочитать: нет такого файла")}
        << QStringLiteral("");
    QTest::newRow("an existing output without --force")
        << QStringLiteral("bank.gift") << clean << utf8Lines({"bank.gift", "QWST.TVX"}) << 2
        << QStringList{QStringLiteral(
               "QWST.TVX: не записан: файл уже есть; чтобы заменить его, добавьте --force")}
        << QStringLiteral("");
    const QByteArray fiveOptions("Столица?{=Москва ~Казань ~Омск ~Тверь ~Псков}\n");
    QTest::newRow("five options without --fit")
        << QStringLiteral("bank.gift") << QByteArray(clean + "\n" + fiveOptions)
        << utf8Lines({"bank.gift", "QWST.TVX", "--force"}) << 1
        << QStringList{QStringLiteral("bank.gift:27: вопрос «Столица?» не перенесён: вариантов "
                                      "ответа 5, а в программе их ровно четыре (с --fit")}
        << QStringLiteral("qwst");
    // Same input as the row above and the same status 1, but for another reason: the question now
    // comes over changed, and the remark lists what was dropped.
    QTest::newRow("five options with --fit")
        << QStringLiteral("bank.gift") << QByteArray(clean + "\n" + fiveOptions)
        << utf8Lines({"bank.gift", "QWST.TVX", "--fit", "--force"}) << 1
        << QStringList{QStringLiteral("bank.gift:27: вопрос «Столица?»: вариантов ответа 5, "
                                      "оставлены четыре: верные и первые неверные; отброшены "
                                      "«Псков»")}
        << QStringLiteral("qwst");
    QTest::newRow("three options with --fit and --fill")
        << QStringLiteral("bank.gift") << QByteArray("Столица?{=Москва ~Казань ~Омск}\n")
        << utf8Lines({"bank.gift", "QWST.TVX", "--force", "--fit", "--fill", "Все неверны"}) << 1
        << QStringList{QStringLiteral("добавлены неверные варианты «Все неверны» (1)")}
        << QStringLiteral("qwst");
    QTest::newRow("--fill without --fit")
        << QStringLiteral("bank.gift") << clean
        << utf8Lines({"bank.gift", "QWST.TVX", "--force", "--fill", "Нет"}) << 2
        << QStringList{QStringLiteral("qwst-convert ИСХОДНЫЙ ГОТОВЫЙ")} << QStringLiteral("");
    QTest::newRow("--fill with a character outside the code page")
        << QStringLiteral("bank.gift") << clean
        << utf8Lines({"bank.gift", "QWST.TVX", "--force", "--fit", "--fill", "≠"}) << 2
        << QStringList{QStringLiteral("--fill «≠»: в нём есть знак «≠» (U+2260)")}
        << QStringLiteral("");
    // The filler is checked once, before the bank is read, although no question in this bank would
    // need it. As an option it would be a line of its own in the file and close the answers too
    // early.
    QTest::newRow("--fill that is a line of the file")
        << QStringLiteral("bank.gift") << clean
        << utf8Lines({"bank.gift", "QWST.TVX", "--force", "--fit", "--fill", "END."}) << 2
        << QStringList{QStringLiteral("--fill «END.»: вариант ответа — строка «END.»")}
        << QStringLiteral("");
    // The remark on the encoding is a note, so it is printed while the status stays 0. The line
    // ends here are those of a question file.
    QTest::newRow("Aiken in code page 1251")
        << QStringLiteral("bank.txt")
        << cp1251Text(
               utf8Lines({"Столица?", "А) Москва", "Б) Казань", "В) Омск", "Г) Тверь", "ОТВЕТ: А"}))
        << utf8Lines({"bank.txt", "QWST.TVX", "--force"}) << 0
        << QStringList{QStringLiteral("bank.txt: файл прочитан в кодировке Windows-1251")}
        << QStringLiteral("qwst");
    QTest::newRow("Aiken from two encodings: the line that breaks it")
        << QStringLiteral("bank.txt")
        << QByteArray(cp1251Text(utf8Lines({"Столица?", "А) Москва", "Б) Казань"})) +
                      utf8Text(utf8Lines({"В) Омск"})) +
                      cp1251Text(utf8Lines({"Г) Тверь", "ОТВЕТ: А"})))
        << utf8Lines({"bank.txt", "QWST.TVX", "--force"}) << 2
        << QStringList{QStringLiteral("bank.txt:4: строка в кодировке UTF-8, а остальной файл в "
                                      "Windows-1251")}
        << QStringLiteral("");
    QTest::newRow("output into a missing folder")
        << QStringLiteral("bank.gift") << clean << utf8Lines({"bank.gift", "no/such/QWST.TVX"}) << 2
        << QStringList{QStringLiteral("no/such/QWST.TVX: не удалось записать")}
        << QStringLiteral("");
    // The file is written while the remarks are printed; its failure is said after them.
    QTest::newRow("output into a missing folder, after the remarks")
        << QStringLiteral("bank.gift") << utf8Text(utf8Lines({"Озеро?{=Байкал =Baikal}"}))
        << utf8Lines({"bank.gift", "no/such/QWST.TVX"}) << 2
        << QStringList{QStringLiteral("bank.gift:1: вопрос «Озеро?»: другие верные ответы"),
                       QStringLiteral("no/such/QWST.TVX: не удалось записать")}
        << QStringLiteral("");
}

// The tool's exit status and messages; on failure the old output file stays as it was.
void ConvertTest::tool() {
    QFETCH(QString, inName);
    QFETCH(QByteArray, in);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QStringList, messages);
    QFETCH(QString, outKind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Rows about a missing input leave the name empty, and the folder then holds no such file.
    if (!inName.isEmpty())
        writeFile(dir.filePath(inName), in);
    const QString out = dir.filePath(args[1]);
    // An old output is put in place only where its folder exists. For "QWST.TVX" the folder is "."
    // and does; for "no/such/QWST.TVX" it does not, and creating the file here would spoil the
    // row.
    const bool outFolder = QDir(dir.path()).exists(QFileInfo(args[1]).path());
    if (outFolder)
        writeFile(out, kOldOut);
    const ToolRun run = runTool(args, dir.path());
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    // Each message after the one before it.
    qsizetype at = 0;
    for (const QString& m : messages) {
        // The search for a message starts where the one before it was found, so the table also
        // fixes their order in the error output.
        at = run.err.indexOf(m, at);
        QVERIFY2(at >= 0, qPrintable(run.err + QStringLiteral("\n  expected in order: ") + m));
    }
    const QByteArray written = readFile(out);
    if (outKind.isEmpty()) {
        // Either the old content is still there or there was no file to begin with. A half-written
        // or emptied output fails here.
        QVERIFY2(written == kOldOut || written == "<missing>", written.constData());
        QVERIFY(run.out.isEmpty());
        // Counts hidden files too, where a forgotten temporary one could sit. Expected are the
        // input, if the row has one, and the old output, if its folder exists.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 (inName.isEmpty() ? 0 : 1) + (outFolder ? 1 : 0)); // no temporary file left
        return;
    }
    QVERIFY(run.out.contains(QStringLiteral("перенесено вопросов")));
    if (outKind == QStringLiteral("qwst")) {
        // The written file is judged by the checker and not by comparing it with a model, since
        // the tables here do not hold the expected questions.
        const FileCheck check = checkQuestionBytes(written);
        QCOMPARE(check.exitStatus(), FileCheck::Status::Clean);
        QVERIFY(check.reachesEnd);
    } else {
        // Both sides are read back into models, so the GIFT file may be laid out in any way as
        // long as it means the same questions.
        QCOMPARE(readGift(written).test, readQuestionFile(in).test);
    }
}

// Whatever the input is, the tool answers with a message and status 2, and leaves the output
// alone.
void ConvertTest::inputThatIsNoTextFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("это папка");
    // Opening a named pipe for reading waits until something opens it for writing. Nothing does
    // here, so a tool that did not look at the kind of file first would hang instead of failing.
    QTest::newRow("pipe without a writer")
        << QStringLiteral("pipe") << QStringLiteral("это именованный канал, а не обычный файл");
    // The device used gives bytes without end, so reading it to the end is no option; it has to be
    // recognised before that.
    QTest::newRow("device") << QStringLiteral("device")
                            << QStringLiteral("это устройство, а не обычный файл");
    QTest::newRow("binary garbage")
        << QStringLiteral("garbage") << QStringLiteral("это не текстовый файл");
    QTest::newRow("too big") << QStringLiteral("big") << QStringLiteral("файл больше 64 МБ");
    // Stays below the size limit on purpose: the file is read and has to be worked through in
    // reasonable time and memory, and then turned down for having no question.
    QTest::newRow("one line of 50 MB of braces")
        << QStringLiteral("line") << QStringLiteral("ни один вопрос не перенесён");
}

void ConvertTest::inputThatIsNoTextFile() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString in = dir.filePath(QStringLiteral("in.gift"));
    if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("in.gift")));
    } else if (kind == QStringLiteral("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(in).constData(), 0600), 0);
    } else if (kind == QStringLiteral("device")) {
        in = QStringLiteral("/dev/zero");
    } else if (kind == QStringLiteral("garbage")) {
        // The formula gives values from 5 to 255, as the remainder lies between 0 and 250: the
        // first byte is 13 + 5 = 18. It draws no random numbers, so a failure can be repeated.
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919 + 13) % 251 + 5); // no NUL, mostly not UTF-8
        writeFile(in, "{" + bytes + "}");
    } else if (kind == QStringLiteral("big")) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One megabyte over the limit of 64. The size alone must lead to the refusal, as the
        // content would be NUL bytes and give another message.
        QVERIFY(f.resize(65 * 1024 * 1024)); // sparse: no disk taken
    } else if (kind == QStringLiteral("line")) {
        QByteArray line(50 * 1024 * 1024, '{');
        // With "~" as its second byte the line is not braces alone: it reads as an opened block
        // with an option in it that is followed by millions of opening braces.
        line[1] = '~';
        writeFile(in, "Вопрос" + line);
    }
    const QString out = dir.filePath(QStringLiteral("QWST.TVX"));
    writeFile(out, kOldOut);
    // The format is given so that the reader itself is put to the test and not the guess at the
    // format. --force rules out that the old output is the reason for the refusal.
    const ToolRun run = runTool(
        {in, out, QStringLiteral("--from"), QStringLiteral("gift"), QStringLiteral("--force")},
        dir.path());
    QVERIFY2(run.status == 2,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(readFile(out), kOldOut);
}

// An output that is the input by any name, or no regular file, is refused even with --force:
// the input and the node stay as they were.
void ConvertTest::outputThatIsNotReplaced_data() {
    // Kinds are names for the setup in the test below. The first four lead to the input file by
    // different ways, and the message has to be the same for them; the other three are no regular
    // files.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString same = QStringLiteral("это тот же файл, что и исходный");
    QTest::newRow("the same name") << QStringLiteral("same") << same;
    QTest::newRow("another spelling of the path") << QStringLiteral("spelling") << same;
    QTest::newRow("a hard link to the input") << QStringLiteral("hardlink") << same;
    QTest::newRow("a symbolic link to the input") << QStringLiteral("symlink") << same;
    QTest::newRow("a device node") << QStringLiteral("device") << QStringLiteral("это устройство");
    QTest::newRow("a named pipe") << QStringLiteral("fifo") << QStringLiteral("именованный канал");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("это папка");
}

void ConvertTest::outputThatIsNotReplaced() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("bank.gift"));
    const QByteArray bank = QString::fromUtf8(kSupportedGift).toUtf8();
    writeFile(in, bank);
    QString out = dir.filePath(QStringLiteral("QWST.TVX"));
    // Taken before "out" may be pointed elsewhere below. The kinds that create a node use this
    // name, and for them "out" keeps its value.
    const QByteArray outName = QFile::encodeName(out);
    if (kind == QStringLiteral("same")) {
        out = in;
    } else if (kind == QStringLiteral("spelling")) {
        // Leaves the folder and enters it again by its name, with a "." on the way. The string
        // differs from the input's path though it leads to the same file, so comparing names would
        // not be enough.
        out = dir.path() + QStringLiteral("/../") + QFileInfo(dir.path()).fileName() +
              QStringLiteral("/./bank.gift");
    } else if (kind == QStringLiteral("hardlink")) {
        // A hard link has its own name and no trace of the other one. That both are the same file
        // shows in the device and inode numbers alone.
        QCOMPARE(::link(QFile::encodeName(in).constData(), outName.constData()), 0);
    } else if (kind == QStringLiteral("symlink")) {
        QCOMPARE(::symlink(QFile::encodeName(in).constData(), outName.constData()), 0);
    } else if (kind == QStringLiteral("device")) {
        // A node of the test's own with /dev/null's numbers; the machine's devices are not used.
        if (::mknod(outName.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node is not permitted here");
    } else if (kind == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(outName.constData(), 0600), 0);
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("QWST.TVX")));
    }
    struct stat before {};
    // lstat looks at the node itself and does not follow a link. With stat, a symbolic link that
    // had been replaced by a regular file with the same target could pass unnoticed.
    QCOMPARE(::lstat(QFile::encodeName(out).constData(), &before), 0);
    const ToolRun run = runTool({in, out, QStringLiteral("--force")}, dir.path());
    QVERIFY2(run.status == 2,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(readFile(in), bank);
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(out).constData(), &after), 0);
    // The same mode, inode and device numbers mean that the node was neither rewritten as another
    // kind nor removed and made again under the same name.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
}

// What comes to stand at the output's path while its pieces are written (a long conversion) is
// looked at again when the file would take its place: what the writer refuses at its start it
// refuses then, and leaves as it found it, with no piece of the file left beside it.
void ConvertTest::outputThatAppearsWhileWritten_data() {
    // The rows name what is put at the output's path between the first piece and the last. The
    // replace column plays the part of --force, which must not help against a link to the input, a
    // folder or a pipe.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("message"); // empty: the file takes its place
    QTest::newRow("nothing: the file is written")
        << QStringLiteral("nothing") << false << QString();
    QTest::newRow("a file, without replacing")
        << QStringLiteral("file") << false << QStringLiteral("файл уже есть");
    QTest::newRow("a symbolic link to the input")
        << QStringLiteral("symlink") << true
        << QStringLiteral("это тот же файл, что и исходный: он не заменяется");
    QTest::newRow("a symbolic link to a folder")
        << QStringLiteral("folderlink") << true << QStringLiteral("это папка, а не обычный файл");
    QTest::newRow("a named pipe") << QStringLiteral("fifo") << true
                                  << QStringLiteral("это именованный канал, а не обычный");
}

void ConvertTest::outputThatAppearsWhileWritten() {
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath(QStringLiteral("in.TVX"));
    const QByteArray input = "the input\n";
    writeFile(in, input);
    // Reading the input also gives its identity, which the writer needs later to recognise the
    // same file under another name.
    const RegularFile read = readRegularFile(in);
    QVERIFY(read.ok());
    const QString out = dir.filePath(QStringLiteral("out.gift"));
    const QByteArray outName = QFile::encodeName(out);
    WholeFileOptions options;
    options.notOver = read.identity;
    options.replace = replace;
    // The order from here on is what is tested. The writer starts while nothing stands at the
    // path, so its first look finds no reason to refuse; the node is made after the first piece,
    // and commit() has to look again.
    WholeFileWriter writer(out, options);
    writer.write("the first piece\n");
    const QByteArray before = "there before the end\n";
    if (kind == QStringLiteral("file")) {
        writeFile(out, before);
    } else if (kind == QStringLiteral("symlink")) {
        QCOMPARE(::symlink(QFile::encodeName(in).constData(), outName.constData()), 0);
    } else if (kind == QStringLiteral("folderlink")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("folder"))).constData(),
                           outName.constData()),
                 0);
    } else if (kind == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(outName.constData(), 0600), 0);
    }
    struct stat made {};
    const bool madeSomething = kind != QStringLiteral("nothing");
    // The node's mode and inode are kept for the comparison after commit. For the row that makes
    // nothing there is nothing to look at, and lstat would fail.
    if (madeSomething)
        QCOMPARE(::lstat(outName.constData(), &made), 0);
    // Listed while the writer's own file is there too. The System filter is needed because a named
    // pipe would be missing from the list otherwise.
    const QStringList names =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    writer.write("the last piece\n");
    // An empty string means that the file took its place, otherwise it holds the reason. Rows with
    // an empty message therefore demand an empty result.
    const QString failure = writer.commit();
    QVERIFY2(message.isEmpty() ? failure.isEmpty() : failure.contains(message),
             qPrintable(failure));
    QCOMPARE(readFile(in), input);
    if (!madeSomething) {
        QCOMPARE(readFile(out), QByteArray("the first piece\nthe last piece\n"));
        return;
    }
    struct stat after {};
    QCOMPARE(::lstat(outName.constData(), &after), 0);
    QCOMPARE(after.st_mode, made.st_mode);
    QCOMPARE(after.st_ino, made.st_ino);
    // The content is compared for the regular file alone: reading the pipe would wait for a
    // writer, and the link's target is checked through the input.
    if (kind == QStringLiteral("file"))
        QCOMPARE(readFile(out), before);
    // The pieces written went with the refusal: the folder holds what it held before commit,
    // but for the pieces' own file.
    QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList expected = names;
    // The pieces' file is named after the output with a dot and more behind it. "out.gift" itself
    // lacks that last dot, so the node that was put there stays in the expected list.
    expected.removeIf([&](const QString& n) { return n.startsWith(QStringLiteral("out.gift.")); });
    QCOMPARE(left, expected);
}

// The command line: each way of giving it wrongly ends with the usage text on the error stream
// and status 2, the output untouched; --help prints it on the output; options stand anywhere.
void ConvertTest::commandLine_data() {
    // An empty out column stands for a wrong command line. The rows with status 0 name a piece of
    // the output instead, either the usage text or the count of questions.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a piece of the output; empty: the usage text on stderr
    const QString usage = QStringLiteral("qwst-convert ИСХОДНЫЙ ГОТОВЫЙ [--from");
    QTest::newRow("--help") << utf8Lines({"--help"}) << 0 << usage;
    // A request for help wins over a conversion that would otherwise be possible.
    QTest::newRow("--help among the others")
        << utf8Lines({"bank.gift", "QWST.TVX", "--help"}) << 0 << usage;
    QTest::newRow("no arguments") << QStringList() << 2 << QString();
    QTest::newRow("one name") << utf8Lines({"bank.gift"}) << 2 << QString();
    QTest::newRow("three names") << utf8Lines({"bank.gift", "QWST.TVX", "X.TVX"}) << 2 << QString();
    QTest::newRow("an option it does not know")
        << utf8Lines({"bank.gift", "QWST.TVX", "--quick"}) << 2 << QString();
    QTest::newRow("--to aiken") << utf8Lines({"bank.gift", "QWST.TVX", "--to", "aiken"}) << 2
                                << QString();
    QTest::newRow("--from without its format")
        << utf8Lines({"bank.gift", "QWST.TVX", "--from"}) << 2 << QString();
    // The names are found wherever they stand, and "gift" must be taken as the value of --from and
    // not as a third name. The bank has six questions and none needs fitting, so the status is 0
    // even with --fit.
    QTest::newRow("options before the names")
        << utf8Lines({"--force", "--from", "gift", "--fit", "bank.gift", "QWST.TVX"}) << 0
        << QStringLiteral("перенесено вопросов: 6 из 6");
    QTest::newRow("--fill with its text after an equals sign")
        << utf8Lines({"bank.gift", "QWST.TVX", "--force", "--fit", "--fill=Все неверны"}) << 0
        << QStringLiteral("перенесено вопросов: 6 из 6");
}

void ConvertTest::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("bank.gift")),
              QString::fromUtf8(kSupportedGift).toUtf8());
    // The old output is there in each row, so the wrong command lines can be checked for leaving
    // it alone; rows that convert pass --force to replace it.
    writeFile(dir.filePath(QStringLiteral("QWST.TVX")), kOldOut);
    const ToolRun run = runTool(args, dir.path());
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    // For a wrong command line the normal output stays empty, so a script that reads it does not
    // take the usage text for a result.
    if (out.isEmpty()) {
        QVERIFY2(run.err.startsWith(QStringLiteral("Перевод банка вопросов")), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("QWST.TVX"))), kOldOut);
    } else {
        QVERIFY2(run.out.contains(out), qPrintable(run.out + run.err));
    }
}

namespace {

// A GIFT bank of `count` questions of every kind, some that come over changed and some left
// out, with a category line before the questions numbered in `categories`. Each question is
// told from the others by its number.
QByteArray bank(int count, std::initializer_list<int> categories = {}) {
    // Of six questions in a row, three come over unchanged, one is changed, one is left out, and
    // one needs fitting. A bank of 60 thus gives 40 questions without fitting and 50 with it, and
    // each kind turns up in both halves.
    QByteArray out = "// Банк\n\n";
    for (int n = 1; n <= count; ++n) {
        // The category stands as a block of its own before its question, with an empty line after
        // it.
        if (std::find(categories.begin(), categories.end(), n) != categories.end())
            out += QByteArray("$CATEGORY: Раздел ") + QByteArray::number(n) + "\n\n";
        const QByteArray k = QByteArray::number(n);
        // The kinds differ in layout as well as in style: some take one line and some several, and
        // one has a comment line behind it. Line numbers are therefore not a simple multiple of
        // the question's number, and a slip in counting across the cut shows.
        switch (n % 6) {
        case 0:
            out += "::Столица " + k + "::Столица страны " + k +
                   "?{\n=Москва\n~Казань #нет\n~Самара\n~Омск\n}\n";
            break;
        case 1:
            out += "Моря " + k +
                   "?\\nОтметьте верные.{~%50%Балтийское ~%-50%Средиземное "
                   "~%50%Японское ~%-50%Красное}\n";
            break;
        case 2:
            out += "Соедините " + k + ".{=Волга" + k +
                   " -> Каспийское =Нева -> Балтийское =Дон -> Азовское =Енисей -> Карское}\n";
            break;
        case 3: // changed: the second right answer is dropped
            out += "Озеро " + k + "?{=Байкал =Baikal}\n// примечание\n";
            break;
        case 4: // left out: true or false
            out += "Волга впадает в Каспийское море (" + k + ").{T}\n";
            break;
        default: // left out without --fit: three options
            out += "Столица " + k + "?{=Москва ~Казань ~Омск}\n";
            break;
        }
        // Ends the question with an empty line, which is also the kind of place where a bank can
        // be cut in two.
        out += "\n";
    }
    return out;
}

// Each remark as "line|kind|question|text".
QStringList placedRemarks(const std::vector<Remark>& remarks) {
    // Adds the place in the test to what described() shows. In a second half that place has to be
    // shifted by the number of questions in the first, and a remark with the right words and a
    // wrong place would slip through otherwise.
    QStringList out;
    // As in described(), the free text goes in last so that a "%" in it is not taken for a marker.
    for (const Remark& r : remarks)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(r.line)
                   .arg(static_cast<int>(r.kind))
                   .arg(r.question)
                   .arg(r.text);
    return out;
}

// The bank in code page 1251.
QByteArray inCp1251(const QByteArray& utf8) {
    const Bytes bytes = cp1251::encode(QString::fromUtf8(utf8));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The bank with line `line` (from 1) replaced by `with`.
QByteArray withLine(QByteArray bytes, int line, const QByteArray& with) {
    qsizetype at = 0;
    for (int n = 1; n < line; ++n)
        at = bytes.indexOf('\n', at) + 1;
    return bytes.replace(at, bytes.indexOf('\n', at) - at, with);
}

// The number of the line where a bank is cut in two.
int lineAfterCut(const QByteArray& bytes) {
    return static_cast<int>(bytes.first(giftCut(bytes)).count('\n')) + 1;
}

} // namespace

// Read in two halves at once, a bank gives what it gives read whole: the same questions in the
// same order, and the same remarks with the same lines and places in the test; a fault that
// makes it no text is named at its line in the whole file, the first one when both halves have
// one.
void ConvertTest::readInHalves_data() {
    // The cut column says whether the second taker must get questions. It has no say in rows where
    // the bank is refused, since the test returns before it looks at it.
    QTest::addColumn<QByteArray>("gift");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("cut");
    QTest::newRow("categories in both halves") << bank(60, {5, 40}) << false << true;
    QTest::newRow("a category in the second half only") << bank(60, {45}) << false << true;
    QTest::newRow("fitted") << bank(60, {1}) << true << true;
    // The last question runs from before the middle to the end: no empty line to cut at.
    QByteArray oneLongTail = bank(4);
    // The question's forty comment lines make it longer than the four questions before it, so the
    // middle of the file falls inside it. Cutting there would tear it apart, and so the whole bank
    // must be read as one half.
    oneLongTail += "Последний вопрос?{\n";
    for (int i = 0; i < 40; ++i)
        oneLongTail += "// строка " + QByteArray::number(i) + "\n";
    oneLongTail += "=Да ~Нет ~Может быть ~Не знаю\n}\n";
    QTest::newRow("nowhere to cut") << oneLongTail << false << false;

    // The UTF-8 bank and its code page 1251 twin have the same lines, so the line numbers computed
    // for one hold for the other.
    const QByteArray utf8 = bank(60, {5});
    const QByteArray cp1251 = inCp1251(utf8);
    // Counts back from the last line end. The last question, number 60, ends in its options, "}"
    // and an empty line, so three lines before the end is its option Самара, deep in the second
    // half.
    const int late = utf8.count('\n') - 3;
    QTest::newRow("code page 1251") << cp1251 << false << true;
    QTest::newRow("code page 1251 with line ends CR LF")
        << QByteArray(cp1251).replace("\n", "\r\n") << false << true;
    QTest::newRow("code page 1251, an end-of-file mark at the end")
        << cp1251 + "\x1A" << false << true;
    // Only the second half has letters of the code page: it is said once for the file.
    QTest::newRow("code page 1251 in the second half only")
        << utf8.first(giftCut(utf8)).replace("\xD0", "").replace("\xD1", "") +
               inCp1251(utf8.sliced(giftCut(utf8)))
        << false << true;
    // A control character makes the file no text. The fault lies near the end, and its line has to
    // be counted from the start of the file and not from the cut.
    QTest::newRow("code page 1251, a control character in the second half")
        << withLine(cp1251, late, "\x01") << false << false;
    QTest::newRow("code page 1251, a line of UTF-8 in the second half")
        << withLine(cp1251, late, QByteArray("Строка")) << false << false;
    QTest::newRow("code page 1251, faults in both halves")
        << withLine(withLine(cp1251, late, "\x02"), 3, "\x03") << false << false;
    // The length is given because the literal holds a NUL, at which it would otherwise end.
    QTest::newRow("UTF-8, a NUL byte in the second half")
        << withLine(utf8, late, QByteArray("a\0b", 3)) << false << false;
    QTest::newRow("UTF-8, a broken byte in the second half")
        << withLine(utf8, late, "Вопрос \xFF?{=да ~нет ~может ~никогда}") << false << false;
    // The marks of UTF-8 behind which a file in code page 1251 starts: a letter of that code page
    // ("п»ї") at the start of the second half.
    QTest::newRow("code page 1251, the second half starting with a byte order mark's bytes")
        << withLine(cp1251, lineAfterCut(cp1251), "\xEF\xBB\xBF?{=a ~b ~c ~d}") << false << true;
    QTest::newRow("UTF-8 behind a byte order mark") << "\xEF\xBB\xBF" + utf8 << false << false;
}

void ConvertTest::readInHalves() {
    QFETCH(QByteArray, gift);
    QFETCH(bool, fit);
    QFETCH(bool, cut);
    ImportOptions options;
    options.fit = fit;
    // The plain reader sets the standard for all the comparisons below, so the rows need no
    // expected questions or remarks of their own.
    const ImportResult whole = readGift(gift, options);
    std::vector<Question> first;
    std::vector<Question> second;
    // Each half has a vector of its own. The two takers may run at the same time, and with a
    // shared one they would have to be kept from each other, and the order of the questions would
    // be lost.
    const ImportResult halves = readGiftInHalves(
        gift, options, [&](Question&& q) { first.push_back(std::move(q)); },
        [&](Question&& q) { second.push_back(std::move(q)); });
    QCOMPARE(placedRemarks(halves.remarks), placedRemarks(whole.remarks));
    QCOMPARE(halves.exitStatus(), whole.exitStatus());
    QCOMPARE(halves.questionsFound, whole.questionsFound);
    // The questions went to the takers, so the result must not hold them a second time.
    QVERIFY(halves.test.questions.empty());
    // A fault in one half refuses the whole bank, so the count of questions handed over is zero
    // and there is nothing more to compare.
    if (whole.has(Remark::Kind::Fatal)) {
        QCOMPARE(halves.handedOver, 0);
        return;
    }
    QCOMPARE(second.empty(), !cut);
    QVERIFY(!first.empty());
    // The first half followed by the second has to give the order of the bank without any sorting.
    std::vector<Question> both = std::move(first);
    for (Question& q : second)
        both.push_back(std::move(q));
    QVERIFY(both == whole.test.questions);
    // The source lines are checked on their own: equality of questions does not cover them, as
    // models from files of different layout compare equal elsewhere in these tests.
    for (size_t i = 0; i < both.size(); ++i)
        QCOMPARE(both[i].sourceLine, whole.test.questions[i].sourceLine);
    QCOMPARE(halves.handedOver, static_cast<int>(whole.test.questions.size()));
}

// A taker that fails in either half: the failure comes back to the caller, only once both
// halves have ended, and the questions before it in its half were taken in their order.
void ConvertTest::failingHalf_data() {
    QTest::addColumn<bool>("inFirst");
    QTest::newRow("in the first half") << true;
    QTest::newRow("in the second half") << false;
}

void ConvertTest::failingHalf() {
    QFETCH(bool, inFirst);
    const QByteArray gift = bank(200);
    const ImportResult whole = readGift(gift);
    // Questions whose line is before the cut belong to the first half. The check below makes sure
    // that both halves have some, or one of the rows would test nothing.
    const int firstCount = static_cast<int>(
        std::count_if(whole.test.questions.begin(), whole.test.questions.end(),
                      [&](const Question& q) { return q.sourceLine < lineAfterCut(gift); }));
    QVERIFY(firstCount > 0 && firstCount < static_cast<int>(whole.test.questions.size()));
    std::vector<int> firstLines;
    std::vector<int> secondLines;
    // Makes a taker for one half, which notes the source line of each question and, if it is the
    // failing one, throws at its third. The line is noted before the throw, so a failing half ends
    // with exactly three entries. The list is held by reference and has to outlive the reading.
    const auto taker = [&](std::vector<int>& lines, bool fails) {
        return [&lines, fails](Question&& q) {
            lines.push_back(q.sourceLine);
            if (fails && lines.size() == 3)
                throw std::runtime_error("full");
        };
    };
    // The exception is thrown where the half is read and must arrive here with its type and text.
    // Anything else, a lost exception included, fails the next two checks.
    const std::optional<std::runtime_error> failure = thrownBy<std::runtime_error>([&] {
        readGiftInHalves(gift, {}, taker(firstLines, inFirst), taker(secondLines, !inFirst));
    });
    QVERIFY2(failure, "the failure of the taker was lost");
    QCOMPARE(QString::fromUtf8(failure->what()), QStringLiteral("full"));
    // The half that did not fail was read to its end.
    const std::vector<int>& failed = inFirst ? firstLines : secondLines;
    const std::vector<int>& other = inFirst ? secondLines : firstLines;
    QCOMPARE(failed.size(), size_t(3));
    // The other half must be complete: the reader may not return, nor drop the rest, as soon as
    // the first failure is known. It would otherwise leave a taker running whose list is already
    // gone.
    const size_t otherCount =
        inFirst ? whole.test.questions.size() - size_t(firstCount) : size_t(firstCount);
    QCOMPARE(other.size(), otherCount);
    // The second half's questions start at index firstCount of the whole, those of the first at 0.
    // Comparing line by line shows that none was skipped or taken twice.
    const size_t otherFrom = inFirst ? size_t(firstCount) : 0;
    for (size_t i = 0; i < other.size(); ++i)
        QCOMPARE(other[i], whole.test.questions[otherFrom + i].sourceLine);
    QVERIFY(std::is_sorted(failed.begin(), failed.end()));
}

// A bank large enough to be read in halves converts as the
// readers and writers convert it in one piece, both ways, byte for byte: the file, the messages
// and the exit status.
void ConvertTest::largeBankBothWays() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray gift = bank(14000, {3, 9000});
    // Makes sure that the bank is over 1 MiB; a smaller one might be converted in one piece and
    // prove nothing about the halves.
    QVERIFY(gift.size() > 1024 * 1024);
    writeFile(dir.filePath(QStringLiteral("bank.gift")), gift);
    const ImportResult read = readGift(gift);
    QString said;
    // Builds the whole error output as the tool should print it, with the file name and the line
    // before each remark. It is compared for equality, so an extra message or another order fails
    // too.
    for (const Remark& r : read.remarks)
        said += QStringLiteral("bank.gift:%1: %2\n").arg(r.line).arg(r.text);

    const ToolRun there =
        runTool({QStringLiteral("bank.gift"), QStringLiteral("QWST.TVX")}, dir.path());
    // The bank has questions that are changed and others that are left out, hence 1. There is no
    // old output in the folder, so --force is not needed.
    QCOMPARE(there.status, 1);
    QCOMPARE(there.err, said);
    const QByteArray file = readFile(dir.filePath(QStringLiteral("QWST.TVX")));
    QVERIFY(file == writeQuestionFile(read.test));

    // Reads the converted file in memory to get the model for the way back. Compared with the
    // first reading by the number of its questions, it then sets the standard for the tool's GIFT
    // file.
    const ImportResult walked = readQuestionFile(file);
    QCOMPARE(walked.test.questions.size(), read.test.questions.size());
    const ToolRun back =
        runTool({QStringLiteral("QWST.TVX"), QStringLiteral("back.gift")}, dir.path());
    QCOMPARE(back.status, 0);
    QCOMPARE(back.err, QString());
    QVERIFY(readFile(dir.filePath(QStringLiteral("back.gift"))) == writeGift(walked.test).utf8);
}

// A question the GIFT writer says nothing of reads back from its GIFT as it was, whatever its
// texts hold: drawn at random from letters, blanks and the marks that mean something in GIFT, in
// HTML or on a caption, in every style.
void ConvertTest::giftWithoutRemarkComesBack() {
    // The first five pieces are plain letters, and the code below relies on that order when it
    // wants a letter. The others are signs and sequences with a meaning in GIFT or HTML, which
    // also meet by chance in combinations that no hand-written row has.
    const QStringList pieces = utf8Lines(
        {"а",      "Я", "ё",    "Ё",  "x",   "Q",     "7", " ",  " ", "  ", ".",  ",",   "?", "!",
         "(",      ")", "-",    "+",  ";",   "\"",    "'", "«",  "»", "—",  "–",  "…",   "№", "&",
         "&&",     "%", "%50%", "#",  "=",   "~",     "{", "}",  ":", "::", "\\", "\\n", "[", "]",
         "[html]", "<", ">",    "->", "<b>", "&amp;", "/", "//", "$", "\t", "T",  "ъ"});
    // A fixed seed makes the drawn texts the same from run to run with the same library, so a
    // failure can be repeated.
    std::mt19937 random(20261217);
    const auto text = [&](int most) {
        QString t;
        const int n = std::uniform_int_distribution<int>(1, most)(random);
        for (int i = 0; i < n; ++i) {
            // Mostly letters, so that many texts are plain and some are not.
            const bool letter = std::uniform_int_distribution<int>(0, 3)(random) > 0;
            // Three times out of four one of the first five pieces is taken, otherwise one from
            // the whole list.
            t += letter ? pieces[std::uniform_int_distribution<int>(0, 4)(random)]
                        : pieces[std::uniform_int_distribution<qsizetype>(0, pieces.size() -
                                                                                 1)(random)];
        }
        return cp1251::encode(t);
    };
    int silent = 0;
    for (int round = 0; round < 4000; ++round) {
        Question q;
        // The styles take turns, so 4000 rounds give 1000 questions of each.
        q.style = static_cast<Style>(round % 4 + 1);
        const int rows = std::uniform_int_distribution<int>(1, 3)(random);
        for (int r = 0; r < rows; ++r)
            q.text.push_back(text(6));
        // Four bits from 1 to 15, so at least one option is right. For 5, binary 0101, the first
        // and third options are right; in the style with one right answer the same 5 gives 5 % 4 =
        // 1, the second option.
        const int right = std::uniform_int_distribution<int>(1, 15)(random);
        for (int i = 0; i < 4; ++i) {
            q.options[static_cast<size_t>(i)].text = text(4);
            q.options[static_cast<size_t>(i)].right =
                q.style == Style::OneRight ? i == right % 4 : (right >> i & 1) != 0;
            q.pairs[static_cast<size_t>(i)] = {text(3), text(3)};
        }
        // Half of the typed answers go in as drawn and the other half through oneLine(), so that
        // answers which come back without a remark are well represented as well.
        q.answer = round % 8 < 4 ? text(3) : oneLine(cp1251::decode(text(3)), true);
        // Fields that the style does not use are emptied. A question read back has them empty, and
        // comparing the whole question would fail over them otherwise.
        if (q.style != Style::SeveralRight && q.style != Style::OneRight)
            q.options = {};
        if (q.style != Style::Matching)
            q.pairs = {};
        if (q.style != Style::TypedAnswer)
            q.answer.clear();
        const GiftExport gift = writeGift(TestModel{{q}});
        // A remark is the writer's warning that the question will not come back the same, and such
        // a question proves nothing here. The test is about the silent ones.
        if (!gift.remarks.empty())
            continue;
        ++silent;
        const ImportResult back = readGift(gift.utf8);
        QVERIFY2(back.test.questions.size() == 1 && back.test.questions.front() == q,
                 gift.utf8.constData());
    }
    // Guards against a writer that remarks on nearly everything: it would pass the loop without a
    // single comparison. More than a quarter of the 4000 must have been compared.
    QVERIFY2(silent > 1000, qPrintable(QString::number(silent)));
}

// A large file in UTF-8 or in code page 1251 gives every line once, in order, with its number,
// wherever the line ends fall; a line that makes it no text file is named by its number, the
// first such line when there are two.
void ConvertTest::largeTextInLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("codePage");
    QTest::addColumn<int>("failure"); // the line named, 0 when the text is read
    QByteArray lines;
    // Numbered lines up to 1.5 MiB, with CR LF at the end of every third and a bare "\n" after the
    // others. The differing lengths let the middle of the file fall at no special place.
    for (int n = 1; lines.size() < 1536 * 1024; ++n)
        lines += "Строка " + QByteArray::number(n) + (n % 3 == 0 ? "\r\n" : "\n");
    QTest::newRow("line ends of both kinds") << lines << false << 0;
    QTest::newRow("no line end at the end") << lines + "последняя" << false << 0;
    // The first place after a line end past the middle, where a cut would be likely. The next row
    // puts forty empty lines right there, each of which has to be counted.
    const qsizetype middle = lines.indexOf('\n', lines.size() / 2) + 1;
    QTest::newRow("empty lines about the middle")
        << lines.first(middle) + QByteArray(40, '\n') + lines.sliced(middle) << false << 0;
    // The only line end past the middle is the last byte; then none past it at all.
    QTest::newRow("one long line to the end") << lines.first(1024) + QByteArray(2 << 20, 'x') + "\n"
                                              << false << 0;
    QTest::newRow("no line end past the middle")
        << lines.first(1024) + QByteArray(2 << 20, 'y') << false << 0;

    // Splitting at "\n" leaves the "\r" at the end of every third line, so joining the lines again
    // keeps both kinds of line ends.
    const QByteArray cp1251 = cp1251Text(QString::fromUtf8(lines).split(QLatin1Char('\n')), "\n");
    const int lineCount = static_cast<int>(cp1251.count('\n'));
    QTest::newRow("code page 1251") << cp1251 << true << 0;
    QTest::newRow("code page 1251, an end-of-file mark at the end") << cp1251 + "\x1A" << true << 0;
    // The line's bytes replaced, the rest of the file kept.
    const auto spoiled = [&](QByteArray bytes, int line, const QByteArray& with) {
        // Goes past one line end for each line before the wanted one. The line end itself is kept,
        // so the numbers of the lines behind it stay as they were.
        qsizetype at = 0;
        for (int n = 1; n < line; ++n)
            at = bytes.indexOf('\n', at) + 1;
        return bytes.replace(at, bytes.indexOf('\n', at) - at, with);
    };
    const int late = lineCount - 10;
    QTest::newRow("code page 1251, a control character in the second half")
        << spoiled(cp1251, late, "\x01") << true << late;
    QTest::newRow("code page 1251, a line of UTF-8 in the second half")
        << spoiled(cp1251, late, QStringLiteral("Строка").toUtf8()) << true << late;
    QTest::newRow("code page 1251, faults in both halves")
        << spoiled(spoiled(cp1251, late, "\x02"), 20, "\x03") << true << 20;
}

void ConvertTest::largeTextInLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, codePage);
    QFETCH(int, failure);
    // The rows are meant for large files, so a table edited down below 1 MiB fails here and does
    // not quietly test something smaller.
    QVERIFY(bytes.size() >= 1024 * 1024);
    const TextSource source(bytes);
    if (failure > 0) {
        QVERIFY(!source.readable());
        QCOMPARE(source.failure().line, failure);
        // A refused text gives no lines at all, not even those before the fault, so no caller can
        // go on with half a file.
        QVERIFY(source.lines().empty());
        return;
    }
    QVERIFY(source.readable());
    // A note on the encoding is present exactly when the file was read in code page 1251; a file
    // in UTF-8 gets none.
    QCOMPARE(source.encodingNote().text.isEmpty(), !codePage);
    // The end-of-file mark at the end is not part of the text, so it is taken off before the
    // expected lines are made.
    if (bytes.endsWith('\x1A'))
        bytes.chop(1);
    // The expected lines come from decoding the bytes in one go and splitting them with Qt, with
    // no cut anywhere.
    QStringList expected =
        (codePage ? cp1251::decode(Bytes(bytes.constData(), static_cast<size_t>(bytes.size())))
                  : QString::fromUtf8(bytes))
            .split(QLatin1Char('\n'));
    // Splitting "a\nb\n" gives "a", "b" and an empty piece after the last line end. That piece is
    // not a line of the file and is removed.
    if (bytes.endsWith('\n'))
        expected.removeLast();
    QCOMPARE(source.lines().size(), static_cast<size_t>(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const SourceLine& line = source.lines()[static_cast<size_t>(i)];
        QString want = expected[i];
        // A "\r" before the line end belongs to the line end, so it must not turn up in the text
        // of the line.
        if (want.endsWith(QLatin1Char('\r')))
            want.chop(1);
        QCOMPARE(line.number, static_cast<int>(i) + 1);
        if (line.text() != want)
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(line.text())));
    }
}

// The readers find tags and GIFT's line-break tags by hand, in one scan each; they find what these
// patterns find, in texts drawn at random from pieces of tags, blanks and letters that a
// case-blind pattern takes for others (the Kelvin sign is a capital k to it).
void ConvertTest::markupAsItsPatternsRead() {
    // A tag needs a letter, "/" or "!" right after "<", and no other angle bracket before its ">".
    // "< b>" with a blank is therefore text, and "<<b>" holds a tag from its second bracket on.
    const QRegularExpression tag(QStringLiteral("<[A-Za-z/!][^<>]*>"));
    // Unlike the pattern above, this one allows blanks after "<" and around the name. "< br >" is
    // thus a line break though it is no tag to the other pattern. Opening forms such as <p> are
    // not included, while <br> and closing </p> are.
    const QRegularExpression lineBreak(
        QStringLiteral("<\\s*(br\\s*/?|/\\s*(p|div|li|tr|h[1-6]|blockquote))\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    // Mostly an opening, a name and a close in turn, so that many pieces are tags; now and then
    // any piece, so that many are nearly tags.
    const QList<QStringList> kinds = {
        utf8Lines({"<", "</", "< ", "< /", "<\t/ ", "<\v", "<<", "<!"}),
        utf8Lines({"br",       "BR",  "bR", "p",          "P",          "pre",
                   "div",      "DiV", "li", "LI",         "tr",         "h1",
                   "H6",       "h7",  "h",  "blockquote", "BLOCKQUOTE", "bloc\u212Aquote",
                   "\u0130mg", "img", "b",  "\u017F",     "\u0131",     "x",
                   "я",        "1"}),
        utf8Lines({"", " ", "\t", "\n", "\r", "\u00A0", "/", " / ", "=", "\"a\"", "&", "<"}),
        utf8Lines({">", " >", "/>", "\f>", ">>", ""}),
    };
    std::mt19937 random(20261217);
    // Picks one piece from a list with equal chances. The lists are never empty, which the range
    // from 0 to size - 1 requires.
    const auto any = [&](const QStringList& from) {
        return from[std::uniform_int_distribution<qsizetype>(0, from.size() - 1)(random)];
    };
    int tags = 0;
    int breaks = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int n = std::uniform_int_distribution<int>(1, 16)(random);
        for (int i = 0; i < n; ++i) {
            // Four times out of five the piece comes from the list whose turn it is: opening,
            // name, what follows the name, close. Four such picks running can give "<", "br", " ",
            // ">", which is a break.
            const bool inTurn = std::uniform_int_distribution<int>(0, 4)(random) > 0;
            text += any(kinds[inTurn ? i % 4 : std::uniform_int_distribution<int>(0, 3)(random)]);
        }
        const bool hasTag = text.contains(tag);
        QCOMPARE(markup::hasTag(text), hasTag);
        // The breaks are replaced before the tags are removed. "</p>" fits both patterns, and the
        // other order would delete it and lose the new row: "a</p>b" has to become "a", a line
        // break and "b".
        QString expected = text;
        expected.replace(lineBreak, QStringLiteral("\n"));
        // Counted by whether the text changed at all, so a round with several breaks counts once.
        // The same holds for the tags below.
        breaks += expected != text ? 1 : 0;
        expected.remove(tag);
        tags += hasTag ? 1 : 0;
        QCOMPARE(markup::breaksKeptTagsRemoved(text), expected);
    }
    // Both kinds were met often enough to mean something.
    QVERIFY2(tags > 2000 && breaks > 500,
             qPrintable(QStringLiteral("%1 %2").arg(tags).arg(breaks)));
}

// Supplies main(), which runs the slots of the class. As the class with Q_OBJECT is declared in a
// source file and not in a header, its generated code has to be included here, after the class.
QTEST_MAIN(ConvertTest)
#include "tst_convert.moc"
