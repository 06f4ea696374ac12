/*
 * Runs table-driven Qt tests over reading Moodle XML banks, writing them, and the command-line
 * tool that converts between them and question files. Small builders put together XML and the
 * expected question-file lines as text; the reader turns the XML into a model plus remarks, and
 * the checks compare the model, by its written bytes or by equality, and the exact wording of the
 * remarks. A slot whose name ends in _data fills the rows that the slot of the same name fetches
 * by column name. Expected remarks carry line numbers, so the line layout of the generated XML
 * matters. Written XML also goes to xmllint, as the last step, because a missing xmllint ends the
 * test with a skip.
 */
#include "Cp1251.h"
#include "FileFormat.h"
#include "GiftReader.h"
#include "MoodleXmlReader.h"
#include "MoodleXmlWriter.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// A question file: the given lines, then "EXIT", in code page 1251 with CR LF.
QByteArray questionFile(const QStringList& lines) {
    // Callers leave the closing EXIT out of their lists, since it is added here; a list that
    // already ended in EXIT would expect the line twice.
    return cp1251Text(lines + QStringList{QStringLiteral("EXIT")});
}

// Turns file bytes back into text for the failure message of compareFile, which would otherwise
// show Cyrillic as unreadable bytes. The comparison itself is made on the bytes, not on this text.
QString readable(const QByteArray& questionFileBytes) {
    return cp1251::decode(
        Bytes(questionFileBytes.constData(), static_cast<size_t>(questionFileBytes.size())));
}

// The letters are part of the expected strings in the tables, so changing one here means changing
// those rows too. The switch has no default branch, which lets a compiler with switch warnings
// point out an enumerator that has no case.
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
    // Reached when the value matches none of the four enumerators. The question mark then shows up
    // in the compared text instead of passing for one of the known kinds.
    return QLatin1Char('?');
}

// Each remark as "line|kind|text", kind N note, C changed, L left out, F fatal.
QStringList described(const std::vector<Remark>& remarks) {
    // Keeps the order in which the reader gave the remarks, so a table row checks order as well as
    // wording. The text goes in with the last arg call: a percent sign followed by a digit inside
    // a remark is then not taken for a place marker of the pattern.
    QStringList out;
    for (const Remark& r : remarks)
        out << QStringLiteral("%1|%2|%3").arg(r.line).arg(kindLetter(r.kind)).arg(r.text);
    return out;
}

// Lists of texts compared, both shown whole and readable when they differ.
#define COMPARE_TEXTS(got, want)                                                                   \
    do {                                                                                           \
        const QStringList g_ = (got);                                                              \
        const QStringList w_ = (want);                                                             \
        QVERIFY2(g_ == w_,                                                                         \
                 qPrintable(QStringLiteral("got:\n") + g_.join(QLatin1Char('\n')) +                \
                            QStringLiteral("\nexpected:\n") + w_.join(QLatin1Char('\n'))));        \
    } while (false)

// Writes the model with the real writer and compares bytes, so code page, line ends and the EXIT
// line count as well as the words. A failed QVERIFY2 returns from this helper alone: the calling
// test function has the failure recorded and goes on with its next statement.
void compareFile(const TestModel& test, const QStringList& lines) {
    const QByteArray got = writeQuestionFile(test);
    const QByteArray want = questionFile(lines);
    QVERIFY2(got == want, qPrintable(QStringLiteral("got:\n") + readable(got) +
                                     QStringLiteral("\nexpected:\n") + readable(want)));
}

// A bank of the given question elements: the first stands on line 3.
QByteArray quiz(const QString& body) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n") + body +
            QStringLiteral("</quiz>\n"))
        .toUtf8();
}

// A question on one line, with the given text and answers (each a fraction and a text).
QString question(const char* type, const char* text, const QString& inside) {
    // The text and the inner part are put in as raw XML, so callers escape HTML themselves, for
    // example writing an opening paragraph as &lt;p&gt;. The three values go in by one arg call,
    // which fills the markers in a single pass and leaves a percent sign inside a value alone.
    return QStringLiteral("<question type=\"%1\"><questiontext format=\"html\"><text>%2</text>"
                          "</questiontext>%3</question>\n")
        .arg(QLatin1String(type), QString::fromUtf8(text), inside);
}

// The question element `xml` with the name `name` given first inside it.
QString named(const QString& name, const QString& xml) {
    // The first closing bracket ends the opening tag, so the name lands right behind it. For a
    // question of type essay the bracket has index 22 and the cut is at 23. The opening tag must
    // hold no such bracket inside an attribute value, or the name would land in the middle of the
    // tag.
    const qsizetype at = xml.indexOf(QLatin1Char('>')) + 1;
    return xml.first(at) + QStringLiteral("<name><text>%1</text></name>").arg(name) +
           xml.sliced(at);
}

// Builds the answer elements in list order; fractions stay text, so a row can give 100 or
// 100.0000000. The feedback inside each one is there to be ignored: the expected files do not
// contain its word, so a reader that mixed up the two text elements would fail. There is no
// tolerance element, so numerical rows that need one write the answer out by hand.
QString answers(std::initializer_list<std::pair<const char*, const char*>> list) {
    QString out;
    for (const auto& [fraction, text] : list)
        out += QStringLiteral("<answer fraction=\"%1\" format=\"html\"><text>%2</text>"
                              "<feedback format=\"html\"><text>Отзыв</text></feedback></answer>")
                   .arg(QLatin1String(fraction), QString::fromUtf8(text));
    return out;
}

// An empty left text gives a subquestion whose own text element is empty but whose answer is
// filled. That is how Moodle holds an extra wrong answer, and several rows depend on it. Results
// can be joined with a plus, since each is a run of complete elements.
QString pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
    QString out;
    for (const auto& [left, right] : list)
        out += QStringLiteral("<subquestion format=\"html\"><text>%1</text><answer><text>%2</text>"
                              "</answer></subquestion>")
                   .arg(QString::fromUtf8(left), QString::fromUtf8(right));
    return out;
}

// The first argument is a raw piece of XML, either a whole single element or nothing; the other
// four are the fractions of the cities in the fixed order Москва, Казань, Самара, Омск. The
// question text is wrapped in one escaped paragraph, and the rows that expect no remarks show that
// such a paragraph is taken off silently.
QString capitals(const char* single, const char* a, const char* b, const char* c, const char* d) {
    return question("multichoice", "&lt;p&gt;Столица России?&lt;/p&gt;",
                    QString::fromUtf8(single) +
                        answers({{a, "Москва"}, {b, "Казань"}, {c, "Самара"}, {d, "Омск"}}));
}

// Style 2 is the question with one right answer: a line with a plus or a minus stands before each
// option. It matches capitals() with 100 on the first city, so the two must be changed together.
const QStringList kCapitalQuestion =
    utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+", "Москва", "-",
               "Казань", "-", "Самара", "-", "Омск", "END."});
// Style 3 lists the four left items first and then the four right ones, so item n of the first
// half belongs to item n of the second: Волга, the first, goes with Каспийское, the fifth line of
// the block.
const QStringList kRivers =
    utf8Lines({"STYLE 3", "#", "QWST:", "Соедините реку и море", "END.", "GOTHIC:", "Волга", "Нева",
               "Дон", "Енисей", "Каспийское", "Балтийское", "Азовское", "Карское", "END."});
const char kRiversText[] = "Соедините реку и море";
// The same four pairs as kRivers, but side by side, as XML keeps them. The reader has to regroup
// them into lefts and rights, which is what comparing the two constants checks.
const QString kFourRivers = pairs(
    {{"Волга", "Каспийское"}, {"Нева", "Балтийское"}, {"Дон", "Азовское"}, {"Енисей", "Карское"}});

const QString kNoneCameOver = QStringLiteral("0|F|ни один вопрос не перенесён");

// xmllint's verdict on a file: empty when it is well-formed, else what xmllint says.
QString xmllintComplaint(const QByteArray& xml) {
    // The folder and the file in it are removed when this object goes out of scope, on the early
    // returns too. Each failure before the verdict returns a text of its own, so a full disk or a
    // missing folder is reported as a complaint and does not pass for a well-formed file.
    QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString path = dir.filePath(QStringLiteral("bank.xml"));
    QFile f(path);
    // A short write counts as a failure as well: xmllint would otherwise judge a cut file and
    // blame the writer under test.
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return QStringLiteral("not written");
    // Closing flushes what QFile still buffers. The file has to be whole on disk before another
    // process opens it.
    f.close();
    QProcess lint;
    // The arguments go over as a list, without a shell, so a temporary path with spaces needs no
    // quoting. With --noout xmllint prints no copy of the document, just its complaints.
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // False comes back both when the program could not be started and when 30 seconds were not
    // enough; errorString tells which of the two it was.
    if (!lint.waitForFinished(30000))
        return QStringLiteral("xmllint did not run: ") + lint.errorString();
    // The exit status is looked at first because the exit code means nothing after a crash. The
    // code is added to the message, so the complaint is not empty even when xmllint wrote nothing
    // to its error stream.
    if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
        return QString::fromUtf8(lint.readAllStandardError()) +
               QStringLiteral(" (exit %1)").arg(lint.exitCode());
    return {};
}

// Looks the program up on the search path at each call. CHECK_WITH_XMLLINT asks this first, so
// that a machine without xmllint gives a skip and not a failed start.
bool hasXmllint() {
    return !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

} // namespace

// xmllint's check of a file, last in a test: without xmllint the test says so and skips it.
#define CHECK_WITH_XMLLINT(xml, shown)                                                             \
    do {                                                                                           \
        if (!hasXmllint())                                                                         \
            QSKIP("xmllint is not installed (libxml2-utils): the file is not checked by it");      \
        const QString lint_ = xmllintComplaint(xml);                                               \
        QVERIFY2(lint_.isEmpty(), qPrintable(lint_ + QStringLiteral("\n") + (shown)));             \
    } while (false)

// Qt Test calls the private slots by way of the meta-object, in the order they are declared. A
// slot ending in _data runs before its partner, which is then run once per row; slots without such
// a partner, like realExport, run once. A new test needs its line here, and a table slot must keep
// the exact name of its partner plus the ending.
class MoodleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mapping_data();
    void mapping();
    void sameWordsAsGift_data();
    void sameWordsAsGift();
    void realExport();
    void handedOnAsRead_data();
    void handedOnAsRead();
    void encodings_data();
    void encodings();
    void brokenInput_data();
    void brokenInput();
    void formatGuess_data();
    void formatGuess();
    void writer_data();
    void writer();
    void sampleTestComesBackByteForByte();
    void supportedXmlComesBack();
    void giftThroughMoodleGivesTheSameFile();
    void tool_data();
    void tool();
};

// Qt Test calls this once before the first test function. It warns and does not fail, because the
// missing program affects the last step of a few tests and not the conversions they check before
// it.
void MoodleTest::initTestCase() {
    if (!hasXmllint())
        qWarning("xmllint is not installed (libxml2-utils): the checks of written files by it "
                 "are skipped");
}

// The column names and types must agree with the QFETCH lines in mapping(). An empty list of lines
// means that nothing comes over; an empty list of remarks means that the reader must stay silent.
// The expected status is not a column, since mapping() works it out from these two.
void MoodleTest::mapping_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");

    // What maps.
    QTest::newRow("multichoice, single true")
        << quiz(capitals("<single>true</single>", "100", "0", "0", "0")) << false
        << kCapitalQuestion << QStringList();
    // No single element means one right answer, so this row expects the same file as the row
    // before it. The fraction is written with seven decimals, as Moodle exports it, and has to be
    // read as the number 100, not compared as text.
    QTest::newRow("multichoice without <single>")
        << quiz(capitals("", "100.0000000", "0", "0", "0")) << false << kCapitalQuestion
        << QStringList();
    // The sign alone decides here: 50 and 50 give two pluses, while -50 and 0 both give a minus.
    // The size of a fraction is dropped without a remark in this kind of question, unlike in one
    // with a single right answer.
    QTest::newRow("multichoice, single false: + on every positive fraction")
        << quiz(question("multichoice", "Чётные числа?",
                         QStringLiteral("<single>false</single>") +
                             answers({{"50", "2"}, {"-50", "3"}, {"50", "8"}, {"0", "9"}})))
        << false
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные числа?", "END.", "GOTHIC:", "+", "2", "-",
                      "3", "+", "8", "-", "9", "END."})
        << QStringList();
    QTest::newRow("matching") << quiz(question("matching", kRiversText, kFourRivers)) << false
                              << kRivers << QStringList();
    QTest::newRow("match, the older name")
        << quiz(question("match", kRiversText, kFourRivers)) << false << kRivers << QStringList();
    // The kept answer is the first one at 100, not the first in the list: Эдо at 50 stands before
    // Токио and is passed over. Токио is written as ТОКИО, and the two dropped answers are named
    // in one remark in their own order.
    QTest::newRow("shortanswer: the first full answer in capitals, the others named")
        << quiz(question("shortanswer", "Столица Японии?",
                         QStringLiteral("<usecase>0</usecase>") +
                             answers({{"50", "Эдо"}, {"100", "Токио"}, {"100", "Tokyo"}})))
        << false
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END."})
        << utf8Lines({"3|C|вопрос «Столица Японии?»: другие ответы отброшены: «Эдо», «Tokyo» "
                      "(программа принимает один ответ)"});
    // Here the dropped answer was worth 100 too, so the remark calls it another right answer,
    // while the row above, with a half-right answer among the dropped, uses the wider wording.
    QTest::newRow("shortanswer: others all full")
        << quiz(question("shortanswer", "Столица Японии?",
                         answers({{"100", "Токио"}, {"100", "Tokyo"}})))
        << false
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END."})
        << utf8Lines({"3|C|вопрос «Столица Японии?»: другие верные ответы отброшены: «Tokyo» "
                      "(программа принимает один ответ)"});
    // A tolerance of 0 asks for an exact number, which a typed answer can hold, so there is no
    // remark. The number comes over as style 4, the same as a short answer.
    QTest::newRow("numerical, exact")
        << quiz(question("numerical", "Сколько будет 7·8?",
                         QStringLiteral("<answer fraction=\"100\"><text>56</text>"
                                        "<tolerance>0</tolerance></answer>")))
        << false
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Сколько будет 7·8?", "END.", "GOTHIC:", "56", "END."})
        << QStringList();
    // Two category elements give one note, on the line of the first of them. A note is not a
    // change: with no C remark in the row, mapping() expects the status Clean.
    QTest::newRow("category: one note for the file")
        << quiz(QStringLiteral("<question type=\"category\"><category><text>$course$/Гео"
                               "</text></category></question>\n<question type=\"category\">"
                               "<category><text>$course$/Гео/Реки</text></category></question>\n") +
                capitals("", "100", "0", "0", "0"))
        << false << kCapitalQuestion
        << utf8Lines({"3|N|категории в программу не переносятся, все вопросы идут одним тестом"});

    // What is left out, and why.
    const auto leftOut = [](const char* name, const QByteArray& xml, const char* why) {
        QTest::newRow(name) << xml << false << QStringList()
                            << QStringList{kNoneCameOver,
                                           QStringLiteral("3|L|") + QString::fromUtf8(why)};
    };
    // Both answers are well-formed and one is worth 100, yet the type decides before the answers
    // are looked at as options: two options would not fill the four places of the program's choice
    // question.
    leftOut("truefalse",
            quiz(question("truefalse", "Волга впадает в Каспий.",
                          answers({{"100", "true"}, {"0", "false"}}))),
            "вопрос «Волга впадает в Каспий.» не перенесён: вопрос «верно/неверно»: в программе "
            "такого вида вопросов нет, а вариантов ответа всегда четыре");
    leftOut("essay", quiz(question("essay", "Опишите Волгу.", {})),
            "вопрос «Опишите Волгу.» не перенесён: эссе (ответ в свободной форме): в программе "
            "такого вида вопросов нет");
    leftOut("description", quiz(question("description", "Раздел о реках", {})),
            "вопрос «Раздел о реках» не перенесён: это описание, а не вопрос");
    leftOut("cloze", quiz(question("cloze", "Волга впадает в {1:SHORTANSWER:=Каспий}", {})),
            "вопрос «Волга впадает в {1:SHORTANSWER:=Каспий}» не перенесён: вопрос с пропусками "
            "(cloze): в программе такого вида вопросов нет");
    leftOut("multianswer", quiz(question("multianswer", "Пропуски", {})),
            "вопрос «Пропуски» не перенесён: вопрос с пропусками (multianswer): в программе "
            "такого вида вопросов нет");
    leftOut("calculated", quiz(question("calculated", "{a} + {b}?", {})),
            "вопрос «{a} + {b}?» не перенесён: вычисляемый вопрос (calculated): в программе "
            "такого вида вопросов нет");
    leftOut("calculatedmulti", quiz(question("calculatedmulti", "{a} · 2?", {})),
            "вопрос «{a} · 2?» не перенесён: вычисляемый вопрос (calculatedmulti): в программе "
            "такого вида вопросов нет");
    // A type with no wording of its own is named by the raw value of its type attribute, so the
    // reader of the remark can still find out what it was.
    leftOut("ddwtos, named by its type", quiz(question("ddwtos", "Перетащите слова", {})),
            "вопрос «Перетащите слова» не перенесён: вопрос вида «ddwtos»: в программе такого "
            "вида вопросов нет");
    // The hint about --fit tells what the option would do in this very case, adding wrong answers;
    // the row for five answers hints at dropping some. The same bank read with --fit stands
    // further down and gives a file.
    leftOut("three answers",
            quiz(question("multichoice", "Столица?",
                          answers({{"100", "Москва"}, {"0", "Омск"}, {"0", "Тула"}}))),
            "вопрос «Столица?» не перенесён: вариантов ответа 3, а в программе их ровно четыре "
            "(с --fit вопрос дополнится неверными вариантами)");
    leftOut(
        "five answers",
        quiz(question(
            "multichoice", "Столица?",
            answers(
                {{"100", "Москва"}, {"0", "Омск"}, {"0", "Тула"}, {"0", "Орёл"}, {"0", "Псков"}}))),
        "вопрос «Столица?» не перенесён: вариантов ответа 5, а в программе их ровно четыре "
        "(с --fit останутся все верные и первые неверные варианты)");
    // Unlike the row with five pairs, this message has no hint about --fit: surplus pairs can be
    // dropped, but a missing pair cannot be made up.
    leftOut("three pairs",
            quiz(question(
                "matching", kRiversText,
                pairs({{"Волга", "Каспийское"}, {"Нева", "Балтийское"}, {"Дон", "Азовское"}}))),
            "вопрос «Соедините реку и море» не перенесён: пар для соединения 3, а в программе их "
            "ровно четыре");
    leftOut("five pairs",
            quiz(question("matching", kRiversText, kFourRivers + pairs({{"Обь", "Карское море"}}))),
            "вопрос «Соедините реку и море» не перенесён: пар для соединения 5, а в программе их "
            "ровно четыре (с --fit останутся первые четыре пары)");
    // Four subquestions stand here, but one has no left text, so there are three whole pairs. The
    // count of elements alone must not be enough to accept the question.
    leftOut("subquestion with empty text",
            quiz(question("matching", kRiversText,
                          pairs({{"Волга", "Каспийское"},
                                 {"Нева", "Балтийское"},
                                 {"", "Белое"},
                                 {"Дон", "Азовское"}}))),
            "вопрос «Соедините реку и море» не перенесён: правый пункт «Белое» без левой пары: в "
            "программе ровно четыре пары");
    // Two rivers share one sea. The program compares pairs by text, so the two equal items could
    // not be told apart, and the question is refused even though it has exactly four pairs.
    leftOut("two equal items",
            quiz(question("matching", kRiversText,
                          pairs({{"Волга", "Каспийское"},
                                 {"Нева", "Балтийское"},
                                 {"Урал", "Каспийское"},
                                 {"Дон", "Азовское"}}))),
            "вопрос «Соедините реку и море» не перенесён: два одинаковых пункта «Каспийское»: "
            "пары сравниваются по тексту, и их не различить");
    // Two of the answers hold a character that the code page lacks, and the remark names the first
    // one found. In an answer this costs the whole question; in the question text, as a later row
    // shows, the character becomes a question mark and the question stays.
    leftOut("character outside code page 1251 in an answer",
            quiz(question("multichoice", "Меньше или равно?",
                          answers({{"100", "≤"}, {"0", "="}, {"0", "&gt;"}, {"0", "≠"}}))),
            "вопрос «Меньше или равно?» не перенесён: в ответе «≤» есть знак «≤» (U+2264), "
            "которого нет в кодировке Windows-1251");
    // The best answer is worth 50. With one right answer allowed, only 100 counts as right, so a
    // half-right option is not raised to the right one.
    leftOut("none right in a one-answer question",
            quiz(capitals("<single>true</single>", "50", "0", "0", "0")),
            "вопрос «Столица России?» не перенесён: ни один вариант не отмечен верным (оценкой "
            "100 %)");
    // With several right answers the bar is any fraction above 0, and the remark words it so. The
    // fractions here are 0 and -50, so no option clears it.
    leftOut("none right in a several-answer question",
            quiz(capitals("<single>false</single>", "0", "-50", "0", "-50")),
            "вопрос «Столица России?» не перенесён: ни один вариант не отмечен верным (оценкой "
            "больше 0)");
    // The same fractions are accepted with single set to 0 in a later row, where both options get
    // a plus. The remark therefore tells the user which element to change.
    leftOut("two full answers in a one-answer question",
            quiz(capitals("<single>true</single>", "100", "100", "0", "0")),
            "вопрос «Столица России?» не перенесён: оценку 100 % получают 2 варианта, а в "
            "вопросе с одним ответом верен один; если верных несколько, напишите "
            "<single>false</single>");
    leftOut("shortanswer without a full answer",
            quiz(question("shortanswer", "Столица Японии?", answers({{"50", "Эдо"}}))),
            "вопрос «Столица Японии?» не перенесён: ни один ответ не оценён в 100 %");
    // The answer is one blank and is worth 100, so the search for a full answer succeeds; it is
    // the check for an empty text after trimming that leaves the question out.
    leftOut("shortanswer with an empty answer",
            quiz(question("shortanswer", "Столица Японии?", answers({{"100", " "}}))),
            "вопрос «Столица Японии?» не перенесён: пустой ответ");
    // The number and its tolerance appear in the remark as they stand in the XML. The question is
    // left out and not rounded to the bare number, because the program would then refuse answers
    // that Moodle accepts.
    leftOut("numerical with a tolerance",
            quiz(question("numerical", "Число пи?",
                          QStringLiteral("<answer fraction=\"100\"><text>3.14</text>"
                                         "<tolerance>0.01</tolerance></answer>"))),
            "вопрос «Число пи?» не перенесён: числовой ответ с допуском «3.14 ± 0.01»: программа "
            "сравнивает ответ точно");
    // Moodle allows an asterisk as a catch-all in a numerical question. It is worth 100 here, but
    // it is no number that a pupil could type.
    leftOut("numerical that is no number",
            quiz(question("numerical", "Число пи?", answers({{"100", "*"}}))),
            "вопрос «Число пи?» не перенесён: числовой ответ «*» не число");
    // The text is 70,000 characters against a limit of 65,536. The question has no name, so the
    // remark quotes its text, cut after 40 characters and closed with an ellipsis.
    const std::string longText(70000, 'x');
    leftOut("a text longer than any screen",
            quiz(question("shortanswer", longText.c_str(), answers({{"100", "Да"}}))),
            "вопрос «xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…» не перенесён: в нём текст длиннее "
            "65536 знаков: это не вопрос, который ученик прочтёт на экране");
    // Typed answers are stored in capitals, so exit turns into EXIT, which is the line that ends a
    // question file. The check has to look at the text after the change of case, or the file would
    // end in the middle of the question.
    leftOut("a line the program would take for a keyword",
            quiz(question("shortanswer", "Ключевое слово?", answers({{"100", "exit"}}))),
            "вопрос «Ключевое слово?» не перенесён: ответ — строка «EXIT»: программа примет её "
            "за служебную строку файла");

    // What comes over changed.
    QTest::newRow("partial credit in a one-answer question")
        << quiz(capitals("", "100", "50", "0", "-25")) << false << kCapitalQuestion
        << utf8Lines({"3|C|вопрос «Столица России?»: вес 50% у варианта «Казань» отброшен: в "
                      "вопросе с одним верным ответом другой вариант даёт 0 баллов",
                      "3|C|вопрос «Столица России?»: вес -25% у варианта «Омск» отброшен: в "
                      "вопросе с одним верным ответом другой вариант даёт 0 баллов"});
    // The text holds the first sign twice and the second once: three question marks appear in the
    // file, while the remark lists each sign a single time with its code point.
    QTest::newRow("character outside code page 1251 in the text")
        << quiz(question("shortanswer", "2 ≤ x ≤ 3, x целое, x ≠ 2?", answers({{"100", "3"}})))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "2 ? x ? 3, x целое, x ? 2?", "END.", "GOTHIC:", "3",
                      "END."})
        << utf8Lines({"3|C|вопрос «2 ≤ x ≤ 3, x целое, x ≠ 2?»: в тексте есть знаки «≤» (U+2264), "
                      "«≠» (U+2260), которых нет в кодировке Windows-1251: на их месте будет «?»"});
    // The text is decoded twice. XML turns &amp;laquo; into &laquo;, and the HTML step then turns
    // that into a quotation mark. The end of a paragraph and a line break each end a row, and the
    // hard space becomes a plain one. The title in the remark joins the rows with blanks and is
    // cut at 40 characters.
    QTest::newRow("HTML reduced to rows, entities decoded")
        << quiz(question("shortanswer",
                         "&lt;p&gt;Самое &lt;b&gt;глубокое&lt;/b&gt; озеро?&lt;/p&gt;&lt;p&gt;"
                         "Ответ &amp;laquo;одним&amp;raquo;&amp;nbsp;словом&lt;br&gt;без "
                         "кавычек&lt;/p&gt;",
                         answers({{"100", "Байкал"}})))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "Ответ «одним» словом",
                      "без кавычек", "END.", "GOTHIC:", "БАЙКАЛ", "END."})
        << utf8Lines({"3|C|вопрос «Самое глубокое озеро? Ответ «одним» слов…»: в тексте "
                      "убрана разметка HTML, оставлен текст"});
    // The question is written out by hand because the file elements have to stand inside the
    // questiontext element, where question() has no place for them. The file kolba.png is used by
    // the picture and is covered by that remark; shema.png is mentioned nowhere in the text, so it
    // gets a remark of its own.
    QTest::newRow("picture in the text and a file beside it")
        << quiz(QStringLiteral(
                    "<question type=\"shortanswer\"><questiontext format=\"html\"><text><![CDATA["
                    "<p>Что это? <img src=\"@@PLUGINFILE@@/kolba.png\" alt=\"колба\"></p>]]>"
                    "</text><file name=\"kolba.png\" path=\"/\" encoding=\"base64\">iVBORw0K"
                    "</file><file name=\"shema.png\" encoding=\"base64\">iVBO</file>"
                    "</questiontext>") +
                answers({{"100", "Колба"}}) + QStringLiteral("</question>\n"))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "Что это? [рисунок kolba.png]", "END.",
                      "GOTHIC:", "КОЛБА", "END."})
        << utf8Lines({"3|C|вопрос «Что это? [рисунок kolba.png]»: в тексте был рисунок "
                      "«kolba.png»: в программе рисунков нет, на месте рисунка стоит «[рисунок …]»",
                      "3|C|вопрос «Что это? [рисунок kolba.png]»: в тексте приложенный файл "
                      "«shema.png» отброшен: в программе рисунков нет"});
    // An option takes one line in the file, so the two paragraphs are joined by a blank into
    // «Москва город». That makes two changes, the mark-up and the rows, and each brings its own
    // remark. The replacement is made in the finished question and hits one place, since the city
    // occurs once there.
    QTest::newRow("answer in HTML over two rows")
        << quiz(capitals("", "100", "0", "0", "0")
                    .replace(QStringLiteral("Москва"),
                             QStringLiteral("&lt;p&gt;&lt;i&gt;Москва&lt;/i&gt;&lt;/p&gt;&lt;p&gt;"
                                            "город&lt;/p&gt;")))
        << false
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+",
                      "Москва город", "-", "Казань", "-", "Самара", "-", "Омск", "END."})
        << utf8Lines({"3|C|вопрос «Столица России?»: в ответе убрана разметка HTML, оставлен "
                      "текст",
                      "3|C|вопрос «Столица России?»: ответ разбит на строки; в программе он одна "
                      "строка, переносы заменены пробелами"});
    // The ampersand is escaped twice, once for HTML and once for XML, and both layers come off,
    // leaving R&D. In the question file a single ampersand underlines the next letter, so it is
    // written doubled. The pupil sees the same text as in Moodle, hence no remark.
    QTest::newRow("ampersand shown as the pupil sees it")
        << quiz(question("multichoice", "Что такое R&amp;amp;D?",
                         answers({{"100", "Наука &amp;amp; техника"},
                                  {"0", "Спорт"},
                                  {"0", "Кино"},
                                  {"0", "Музыка"}})))
        << false
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что такое R&&D?", "END.", "GOTHIC:", "+",
                      "Наука && техника", "-", "Спорт", "-", "Кино", "-", "Музыка", "END."})
        << QStringList();
    // Breaks inside a cell become blanks, so a cell cannot split its row: the paragraph and the
    // line break leave «И» and «Л (ложь)». The empty last cell still leaves its bar at the end of
    // the row. The ampersand is doubled in the file but single in the title of the remark.
    QTest::newRow("a table: its cells parted by \" | \", a row of the text for each of its rows")
        << quiz(question("shortanswer",
                         "&lt;p&gt;Таблица:&lt;table&gt;&lt;tr&gt;&lt;th&gt;P&lt;/th&gt;&lt;th&gt;"
                         "Q&lt;/th&gt;&lt;th&gt;P &amp;amp; Q&lt;/th&gt;&lt;/tr&gt;&lt;tr&gt;&lt;td"
                         " class=\"c\"&gt;&lt;p&gt;И&lt;/p&gt;&lt;/td&gt;&lt;td&gt;Л&lt;br&gt;"
                         "(ложь)&lt;/td&gt;&lt;td&gt;&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;Что в "
                         "пустой клетке?&lt;/p&gt;",
                         answers({{"100", "Л"}})))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "Таблица:", "P | Q | P && Q", "И | Л (ложь) |",
                      "Что в пустой клетке?", "END.", "GOTHIC:", "Л", "END."})
        << utf8Lines({"3|C|вопрос «Таблица: P | Q | P & Q И | Л (ложь) | Чт…»: в тексте "
                      "убрана разметка HTML, оставлен текст"});
    // HTML lets the ends of cells and rows be left out. The start of the next cell or row then has
    // to end the one before: this gives the rows «1 | 2» and «3», and, as an answer is one line,
    // they are joined as «1 | 2 3».
    QTest::newRow("a table's rows without their ends, an answer in cells")
        << quiz(question("multichoice", "Какая строка?",
                         answers({{"100", "&lt;table&gt;&lt;tr&gt;&lt;td&gt;1&lt;td&gt;2&lt;tr&gt;"
                                          "&lt;td&gt;3&lt;/table&gt;"},
                                  {"0", "Б"},
                                  {"0", "В"},
                                  {"0", "Г"}})))
        << false
        << utf8Lines({"STYLE 2", "#", "QWST:", "Какая строка?", "END.", "GOTHIC:", "+", "1 | 2 3",
                      "-", "Б", "-", "В", "-", "Г", "END."})
        << utf8Lines({"3|C|вопрос «Какая строка?»: в ответе убрана разметка HTML, оставлен текст",
                      "3|C|вопрос «Какая строка?»: ответ разбит на строки; в программе он одна "
                      "строка, переносы заменены пробелами"});
    QTest::newRow("a heading's end ends a row")
        << quiz(question("shortanswer", "&lt;h6&gt;Раздел 2&lt;/h6&gt;Столица Японии?",
                         answers({{"100", "Токио"}})))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "Раздел 2", "Столица Японии?", "END.",
                      "GOTHIC:", "ТОКИО", "END."})
        << utf8Lines({"3|C|вопрос «Раздел 2 Столица Японии?»: в тексте убрана разметка HTML, "
                      "оставлен текст"});
    // The name mixes an entity with a CDATA section, and the reader has to join all pieces of the
    // element: «Столица-7 & Япония». Both remarks use the name, not the text, although the text is
    // there too.
    QTest::newRow("named: every remark names the question by its name")
        << quiz(named(QStringLiteral("Столица-7 &amp; <![CDATA[Япония]]>"),
                      question("shortanswer", "&lt;b&gt;Столица&lt;/b&gt; Японии?",
                               answers({{"50", "Эдо"}, {"100", "Токио"}}))))
        << false
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END."})
        << utf8Lines({"3|C|вопрос «Столица-7 & Япония»: в тексте убрана разметка HTML, оставлен "
                      "текст",
                      "3|C|вопрос «Столица-7 & Япония»: другие ответы отброшены: «Эдо» "
                      "(программа принимает один ответ)"});
    // A name made of blanks counts as none, and the remark falls back on the question text.
    // Without that fallback the remark would quote an empty title.
    QTest::newRow("an empty name: named by its text")
        << quiz(named(QStringLiteral(" "), question("shortanswer", "Столица Японии?",
                                                    answers({{"50", "Эдо"}, {"100", "Токио"}}))))
        << false
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END."})
        << utf8Lines({"3|C|вопрос «Столица Японии?»: другие ответы отброшены: «Эдо» (программа "
                      "принимает один ответ)"});
    // The phrase has 23 characters with its closing blank, so 20 copies make 460. The cut at 255
    // falls two letters into the twelfth copy, which keeps a blank from standing right before the
    // ellipsis. Names are cut at 255, while titles taken from the text are cut at 40.
    const QString longName = QStringLiteral("Очень длинное название ").repeated(20);
    QTest::newRow("named, left out: a name longer than Moodle's 255 characters cut")
        << quiz(named(longName, question("essay", "Опишите Волгу.", {}))) << false << QStringList()
        << QStringList{kNoneCameOver,
                       QStringLiteral("3|L|вопрос «%1…» не перенесён: эссе (ответ в свободной "
                                      "форме): в программе такого вида вопросов нет")
                           .arg(longName.left(255))};
    QString attributes;
    QString htmlAttributes;
    // Gives 31 attributes; with the type attribute already in the tag that makes 32, the largest
    // number the reader accepts. The values are runs of equals signs, so counting those signs
    // instead of attributes would go over the limit.
    for (int i = 1; i < 32; ++i)
        attributes += QStringLiteral(" a%1=\"%2\"").arg(i).arg(QStringLiteral("=").repeated(i));
    // Forty attributes for a tag that stands in a comment and in CDATA. That is above the limit of
    // 32, but neither place holds elements of the bank, so they must not be counted.
    for (int i = 1; i <= 40; ++i)
        htmlAttributes += QStringLiteral(" a%1=\"%1\"").arg(i);
    // The question is built with an empty text and then patched: the first replacement adds the
    // attributes to its tag, the second fills the text. The answer and its feedback have texts of
    // their own, so the empty text element occurs once. Nothing here is worth a remark, not even
    // the crowded paragraph tag.
    QTest::newRow("32 attributes, \"=\" in their values, a tag of 40 in character data: read")
        << quiz(QStringLiteral("<!-- <x") + htmlAttributes + QStringLiteral("> -->") +
                question("shortanswer", "", answers({{"100", "Байкал"}}))
                    .replace(QStringLiteral("<question type=\"shortanswer\">"),
                             QStringLiteral("<question type=\"shortanswer\"") + attributes +
                                 QStringLiteral(">"))
                    .replace(QStringLiteral("<text></text>"),
                             QStringLiteral("<text><![CDATA[<p") + htmlAttributes +
                                 QStringLiteral(">Озеро?</p>]]></text>")))
        << false
        << utf8Lines({"STYLE 4", "#", "QWST:", "Озеро?", "END.", "GOTHIC:", "БАЙКАЛ", "END."})
        << QStringList();
    // The value 0 means the same as false. If it were missed, the question would count as one with
    // a single right answer and be left out for its two answers at 100.
    QTest::newRow("several right as <single>0</single>: two full answers both right")
        << quiz(capitals("<single>0</single>", "100", "100", "0", "0")) << false
        << utf8Lines({"STYLE 1", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+", "Москва",
                      "+", "Казань", "-", "Самара", "-", "Омск", "END."})
        << QStringList();
    QTest::newRow("several right as <single> false </single>, blanks around it")
        << quiz(capitals("<single> false </single>", "100", "100", "0", "0")) << false
        << utf8Lines({"STYLE 1", "#", "QWST:", "Столица России?", "END.", "GOTHIC:", "+", "Москва",
                      "+", "Казань", "-", "Самара", "-", "Омск", "END."})
        << QStringList();
    // One place is free, so one filler is added at the end, as a wrong answer. The number in
    // brackets in the remark is the count of fillers.
    QTest::newRow("--fit: three answers padded")
        << quiz(question("multichoice", "Столица?",
                         answers({{"100", "Москва"}, {"0", "Омск"}, {"0", "Тула"}})))
        << true
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица?", "END.", "GOTHIC:", "+", "Москва", "-",
                      "Омск", "-", "Тула", "-", "Нет верного ответа", "END."})
        << utf8Lines({"3|C|вопрос «Столица?»: вариантов ответа 3, добавлены неверные варианты "
                      "«Нет верного ответа» (1)"});
    // The subquestion without a left item stands second, and the four whole pairs are kept around
    // it. The list cannot simply be cut after four elements: that would keep «Белое» and lose
    // Енисей with Карское. The dropped item is shown with an empty left side before the arrow.
    QTest::newRow("--fit: the extra wrong answer of a matching question dropped")
        << quiz(question(
               "matching", kRiversText,
               pairs({{"Волга", "Каспийское"}, {"", "Белое"}}) +
                   pairs({{"Нева", "Балтийское"}, {"Дон", "Азовское"}, {"Енисей", "Карское"}})))
        << true << kRivers
        << utf8Lines({"3|C|вопрос «Соедините реку и море»: пар для соединения 5, оставлены первые "
                      "четыре; отброшены « -> Белое»"});
}

// Each row of the table: the question file the bank becomes, and every remark, word for word.
void MoodleTest::mapping() {
    // The remarks are compared before the file, so when a row fails the reader's own explanation
    // is shown first.
    QFETCH(QByteArray, xml);
    QFETCH(bool, fit);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, remarks);
    ImportOptions options;
    options.fit = fit;
    const ImportResult read = readMoodleXml(xml, options);
    COMPARE_TEXTS(described(read.remarks), remarks);
    // An empty expected list stands for a bank that gives no question. It is checked on the model
    // and not through compareFile, which would compare against a file holding the EXIT line alone.
    if (!lines.isEmpty())
        compareFile(read.test, lines);
    else
        QVERIFY(read.test.questions.empty());
    // The expected status follows from the row: no lines means Nothing, a C remark next to lines
    // means Changed, and the rest is Clean, a note included. The table has no row where one
    // question is kept and another left out; that mixture is covered in tool_data with exit status
    // 1.
    QCOMPARE(read.exitStatus(), lines.isEmpty() ? ImportResult::Status::Nothing
                                : remarks.join(QString()).contains(QStringLiteral("|C|"))
                                    ? ImportResult::Status::Changed
                                    : ImportResult::Status::Clean);
}

// Where a case is the same in both formats, the XML reader words it as the GIFT reader does.
void MoodleTest::sameWordsAsGift_data() {
    // Each row holds the same question twice, once in GIFT and once in XML, and no expected words:
    // each reader is the measure for the other. A change of wording in one of them fails here
    // until the other follows, while mapping_data pins the XML wording itself.
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("fit");

    QTest::newRow("true or false")
        << QStringLiteral("Волга впадает в Каспий.{T}")
        << quiz(question("truefalse", "Волга впадает в Каспий.", answers({{"100", "true"}})))
        << false;
    QTest::newRow("essay") << QStringLiteral("Опишите Волгу.{}")
                           << quiz(question("essay", "Опишите Волгу.", {})) << false;
    QTest::newRow("three answers")
        << QStringLiteral("Столица?{=Москва ~Омск ~Тула}")
        << quiz(question("multichoice", "Столица?",
                         answers({{"100", "Москва"}, {"0", "Омск"}, {"0", "Тула"}})))
        << false;
    QTest::newRow("three answers fitted")
        << QStringLiteral("Столица?{=Москва ~Омск ~Тула}")
        << quiz(question("multichoice", "Столица?",
                         answers({{"100", "Москва"}, {"0", "Омск"}, {"0", "Тула"}})))
        << true;
    // The GIFT form needs no flag for several right answers, while the XML has to say single
    // false. Of the six answers 2 and 4 are right, so fitting to four leaves room for two wrong
    // ones: 3 and 5, the first in order, stay, and 7 and 9 go.
    QTest::newRow("six answers fitted")
        << QStringLiteral("Чётные?{~%50%2 ~%-50%3 ~%50%4 ~%-50%5 ~%-50%7 ~%-50%9}")
        << quiz(question("multichoice", "Чётные?",
                         QStringLiteral("<single>false</single>") + answers({{"50", "2"},
                                                                             {"-50", "3"},
                                                                             {"50", "4"},
                                                                             {"-50", "5"},
                                                                             {"-50", "7"},
                                                                             {"-50", "9"}})))
        << true;
    QTest::newRow("five pairs")
        << QStringLiteral("Реки{=Волга -> Каспийское =Нева -> Балтийское =Дон -> Азовское "
                          "=Енисей -> Карское =Обь -> Карское море}")
        << quiz(question("matching", "Реки", kFourRivers + pairs({{"Обь", "Карское море"}})))
        << false;
    QTest::newRow("right item without a left one")
        << QStringLiteral("Реки{=Волга -> Каспийское =Нева -> Балтийское = -> Белое =Дон -> "
                          "Азовское}")
        << quiz(question("matching", "Реки",
                         pairs({{"Волга", "Каспийское"},
                                {"Нева", "Балтийское"},
                                {"", "Белое"},
                                {"Дон", "Азовское"}})))
        << false;
    QTest::newRow("partial credit")
        << QStringLiteral("Столица?{=Москва ~%50%Казань ~Омск ~Тула}")
        << quiz(question(
               "multichoice", "Столица?",
               answers({{"100", "Москва"}, {"50", "Казань"}, {"0", "Омск"}, {"0", "Тула"}})))
        << false;
    // GIFT can hold the angle signs as they are, while the XML has to escape them. After reading,
    // both must come to the same four answers and stop at the same first one outside the code
    // page.
    QTest::newRow("answer outside code page 1251")
        << QStringLiteral("Знак?{=≤ ~> ~< ~≠}")
        << quiz(question("multichoice", "Знак?",
                         answers({{"100", "≤"}, {"0", "&gt;"}, {"0", "&lt;"}, {"0", "≠"}})))
        << false;
    // The same HTML stands raw in GIFT behind the [html] mark and escaped in XML. Both readers
    // thus have to reduce mark-up and name the picture in the same words.
    QTest::newRow("picture and bold text")
        << QStringLiteral("[html]<p>Что <b>это</b>? <img src=\"@@PLUGINFILE@@/kolba.png\"></p>"
                          "{=Колба}")
        << quiz(question("shortanswer",
                         "&lt;p&gt;Что &lt;b&gt;это&lt;/b&gt;? &lt;img "
                         "src=\"@@PLUGINFILE@@/kolba.png\"&gt;&lt;/p&gt;",
                         answers({{"100", "Колба"}})))
        << false;
    // The rows are parted by \n in GIFT and by line breaks in HTML. The row is of use only if nine
    // rows bring a remark from both readers, since an empty list of remarks is refused in the
    // test.
    QTest::newRow("nine rows") << QStringLiteral("1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9{=Да}")
                               << quiz(question(
                                      "shortanswer",
                                      "1&lt;br&gt;2&lt;br&gt;3&lt;br&gt;4&lt;br&gt;5&lt;br&gt;"
                                      "6&lt;br&gt;7&lt;br&gt;8&lt;br&gt;9",
                                      answers({{"100", "Да"}})))
                               << false;
}

void MoodleTest::sameWordsAsGift() {
    QFETCH(QString, gift);
    QFETCH(QByteArray, xml);
    QFETCH(bool, fit);
    ImportOptions options;
    options.fit = fit;
    const ImportResult fromGift = readGift(gift.toUtf8(), options);
    const ImportResult fromXml = readMoodleXml(xml, options);
    QStringList giftWords;
    QStringList xmlWords;
    for (const Remark& r : fromGift.remarks)
        giftWords << QStringLiteral("%1 %2").arg(kindLetter(r.kind)).arg(r.text);
    for (const Remark& r : fromXml.remarks)
        xmlWords << QStringLiteral("%1 %2").arg(kindLetter(r.kind)).arg(r.text);
    // Two empty lists would agree without showing anything. A row must therefore be a case in
    // which the readers have something to say.
    QVERIFY(!giftWords.isEmpty());
    COMPARE_TEXTS(xmlWords, giftWords);
    // The models have to agree as well: empty on both sides where the question is left out, and
    // with the same kept or added answers where --fit is on.
    QCOMPARE(fromXml.test, fromGift.test);
}

// A bank as Moodle exports it: a category first, comments, feedback, penalties and tags
// around every question, in Russian, of every kind the program asks.
void MoodleTest::handedOnAsRead_data() {
    // The second column is the count the result must report once the reading is over, so it also
    // tells how many questions the finished file may hold.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("handedOver");

    const QString truefalse =
        question("truefalse", "Земля круглая", answers({{"100", "true"}, {"0", "false"}}));
    // The true/false question stands between two that come over. Two of three are handed on, and
    // the one left out must not disturb the numbering that the remarks of later questions use.
    QTest::newRow("questions come over, one left out between them")
        << quiz(capitals("", "100", "0", "0", "0") + truefalse +
                question("matching", kRiversText, kFourRivers))
        << 2;
    QTest::newRow("none comes over") << quiz(truefalse) << 0;
    // The open question tag meets the end of the quiz, so the bank breaks after a complete first
    // question. The count must be 0 then, the same as if nothing had been read, because a broken
    // file gives no questions at all.
    QTest::newRow("broken after a question was handed on: only the fatal remark")
        << quiz(capitals("", "100", "0", "0", "0") + QStringLiteral("<question>")) << 0;
}

// Handing each question on as it is read gives the file and the remarks of reading the bank
// whole, and keeps no question in the result.
void MoodleTest::handedOnAsRead() {
    QFETCH(QByteArray, xml);
    QFETCH(int, handedOver);
    // The bank is read twice, once collecting the questions and once giving them to the callback.
    // The first result is the measure for the second, so the rows need no expected remarks of
    // their own.
    const ImportResult whole = readMoodleXml(xml);
    QuestionFileWriter file;
    // The callback gets one question at a time and adds it straight to the file writer. It refers
    // to that writer by reference, so the writer has to be made before the call and outlive it.
    const ImportResult handed = readMoodleXml(xml, {}, [&](Question&& q) { file.add(q); });
    QVERIFY(handed.test.questions.empty());
    QCOMPARE(handed.handedOver, handedOver);
    QCOMPARE(handed.exitStatus(), whole.exitStatus());
    QCOMPARE(handed.questionsFound, whole.questionsFound);
    // The sizes are compared first because a failed QCOMPARE leaves the function. The loop below
    // can then use one index for both lists without running past the end of the shorter one.
    QCOMPARE(handed.remarks.size(), whole.remarks.size());
    for (size_t i = 0; i < whole.remarks.size(); ++i) {
        QCOMPARE(handed.remarks[i].line, whole.remarks[i].line);
        QCOMPARE(handed.remarks[i].text, whole.remarks[i].text);
        QCOMPARE(handed.remarks[i].question, whole.remarks[i].question);
    }
    // The file is finished and compared when something was handed over. In the broken row the
    // count is 0 and the writer is left aside, whatever it may have received before the break.
    if (handedOver > 0)
        QCOMPARE(file.finish(), writeQuestionFile(whole.test));
}

void MoodleTest::realExport() {
    // The raw string has to start with the XML declaration directly after the bracket, as XML
    // allows nothing before it. Line numbers count from there, so adding or removing a line above
    // the category changes the number expected below. The export carries feedback, penalties,
    // hints and tags that must leave no trace in the questions.
    const QByteArray xml = QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<quiz>
<!-- question: 0  -->
  <question type="category">
    <category>
      <text>$course$/top/По умолчанию для 9 класс/География</text>
    </category>
    <info format="html">
      <text><![CDATA[<p>Вопросы по географии России</p>]]></text>
    </info>
    <idnumber></idnumber>
  </question>

<!-- question: 101  -->
  <question type="multichoice">
    <name>
      <text>Самая длинная река</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p dir="ltr" style="text-align: left;">Какая река является самой длинной в Европе?<br></p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text><![CDATA[<p>Волга — 3530 км.</p>]]></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber>geo-1</idnumber>
    <single>true</single>
    <shuffleanswers>true</shuffleanswers>
    <answernumbering>abc</answernumbering>
    <showstandardinstruction>0</showstandardinstruction>
    <correctfeedback format="html">
      <text>Ваш ответ верный.</text>
    </correctfeedback>
    <partiallycorrectfeedback format="html">
      <text>Ваш ответ частично правильный.</text>
    </partiallycorrectfeedback>
    <incorrectfeedback format="html">
      <text>Ваш ответ неправильный.</text>
    </incorrectfeedback>
    <shownumcorrect/>
    <answer fraction="100" format="html">
      <text><![CDATA[<p dir="ltr" style="text-align: left;">Волга<br></p>]]></text>
      <feedback format="html">
        <text><![CDATA[<p>Верно!</p>]]></text>
      </feedback>
    </answer>
    <answer fraction="0" format="html">
      <text><![CDATA[<p>Дон</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <answer fraction="0" format="html">
      <text><![CDATA[<p>Днепр</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <answer fraction="0" format="html">
      <text><![CDATA[<p>Урал</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <hint format="html">
      <text>Подумайте о Каспии.</text>
    </hint>
    <tags>
      <tag><text>реки</text>
</tag>
    </tags>
  </question>

<!-- question: 102  -->
  <question type="multichoice">
    <name>
      <text>Моря России</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p>Какие из перечисленных морей омывают берега России?</p><p>Отметьте все правильные ответы.</p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
    <single>false</single>
    <shuffleanswers>true</shuffleanswers>
    <answernumbering>abc</answernumbering>
    <showstandardinstruction>0</showstandardinstruction>
    <correctfeedback format="html">
      <text>Ваш ответ верный.</text>
    </correctfeedback>
    <partiallycorrectfeedback format="html">
      <text>Ваш ответ частично правильный.</text>
    </partiallycorrectfeedback>
    <incorrectfeedback format="html">
      <text>Ваш ответ неправильный.</text>
    </incorrectfeedback>
    <shownumcorrect/>
    <answer fraction="50" format="html">
      <text><![CDATA[<p>Балтийское море</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <answer fraction="-50" format="html">
      <text><![CDATA[<p>Средиземное море</p>]]></text>
      <feedback format="html">
        <text><![CDATA[<p>Нет, оно омывает Европу с юга.</p>]]></text>
      </feedback>
    </answer>
    <answer fraction="50" format="html">
      <text><![CDATA[<p>Японское море</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <answer fraction="-50" format="html">
      <text><![CDATA[<p>Красное море</p>]]></text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
  </question>

<!-- question: 103  -->
  <question type="shortanswer">
    <name>
      <text>Байкал</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p>Назовите самое глубокое озеро на Земле.</p><p>Оно находится в Восточной Сибири.</p><p>Ответ запишите одним словом.</p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
    <usecase>0</usecase>
    <answer fraction="100" format="moodle_auto_format">
      <text>Байкал</text>
      <feedback format="html">
        <text><![CDATA[<p>Верно, 1642 м.</p>]]></text>
      </feedback>
    </answer>
  </question>

<!-- question: 104  -->
  <question type="matching">
    <name>
      <text>Реки и моря</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p>Установите соответствие между рекой и морем,<br>в которое она впадает.</p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
    <shuffleanswers>true</shuffleanswers>
    <correctfeedback format="html">
      <text>Ваш ответ верный.</text>
    </correctfeedback>
    <partiallycorrectfeedback format="html">
      <text>Ваш ответ частично правильный.</text>
    </partiallycorrectfeedback>
    <incorrectfeedback format="html">
      <text>Ваш ответ неправильный.</text>
    </incorrectfeedback>
    <shownumcorrect/>
    <subquestion format="html">
      <text><![CDATA[<p>Волга</p>]]></text>
      <answer>
        <text>Каспийское море</text>
      </answer>
    </subquestion>
    <subquestion format="html">
      <text><![CDATA[<p>Нева</p>]]></text>
      <answer>
        <text>Балтийское море</text>
      </answer>
    </subquestion>
    <subquestion format="html">
      <text><![CDATA[<p>Дон</p>]]></text>
      <answer>
        <text>Азовское море</text>
      </answer>
    </subquestion>
    <subquestion format="html">
      <text><![CDATA[<p>Енисей</p>]]></text>
      <answer>
        <text>Карское море</text>
      </answer>
    </subquestion>
  </question>

<!-- question: 105  -->
  <question type="numerical">
    <name>
      <text>Высота Эльбруса</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p>Высота Эльбруса в метрах (5642 или 5621)?</p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>0.3333333</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
    <answer fraction="100" format="moodle_auto_format">
      <text>5642</text>
      <feedback format="html">
        <text></text>
      </feedback>
      <tolerance>0</tolerance>
    </answer>
    <unitgradingtype>0</unitgradingtype>
    <unitpenalty>0.1000000</unitpenalty>
    <showunits>3</showunits>
    <unitsleft>0</unitsleft>
  </question>

<!-- question: 106  -->
  <question type="truefalse">
    <name>
      <text>Волга и Каспий</text>
    </name>
    <questiontext format="html">
      <text><![CDATA[<p>Волга впадает в Каспийское море.</p>]]></text>
    </questiontext>
    <generalfeedback format="html">
      <text></text>
    </generalfeedback>
    <defaultgrade>1.0000000</defaultgrade>
    <penalty>1.0000000</penalty>
    <hidden>0</hidden>
    <idnumber></idnumber>
    <answer fraction="100" format="moodle_auto_format">
      <text>true</text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
    <answer fraction="0" format="moodle_auto_format">
      <text>false</text>
      <feedback format="html">
        <text></text>
      </feedback>
    </answer>
  </question>

</quiz>
)");
    const ImportResult read = readMoodleXml(xml);
    const int categoryLine = 4;
    // The line is worked out from the data: the line feeds before the tag, plus one. With three
    // line feeds in front, as for the category, that gives 4. The tag has to occur once, since the
    // search stops at the first hit.
    const int trueFalseLine =
        static_cast<int>(xml.left(xml.indexOf("<question type=\"truefalse\">")).count('\n') + 1);
    // These two remarks are the complete list, so everything else in the export has to be read
    // silently: styled paragraphs, closing line breaks, empty feedback and identification numbers.
    // The left-out question is called by its name, not by its text.
    QCOMPARE(described(read.remarks),
             (QStringList{QStringLiteral("%1|N|категории в программу не переносятся, все вопросы "
                                         "идут одним тестом")
                              .arg(categoryLine),
                          QStringLiteral("%1|L|вопрос «Волга и Каспий» не "
                                         "перенесён: вопрос «верно/неверно»: в программе такого "
                                         "вида вопросов нет, а вариантов ответа всегда четыре")
                              .arg(trueFalseLine)}));
    // Seven question elements stand in the bank, but the category is not a question, which leaves
    // 6. Five of them come over, as the true/false one is left out.
    QCOMPARE(read.questionsFound, 6);
    const QByteArray sample = assetBytes("QWST.TVX");
    QVERIFY(!sample.isEmpty());
    // The first four are the sample test's, written the way Moodle writes them.
    const ImportResult fromSample = readQuestionFile(sample);
    // Checked before the loop and the two accesses at index 4, because a shorter list would be
    // read past its end.
    QCOMPARE(read.test.questions.size(), size_t(5));
    // Compares whole questions, not just texts, so style, options, pairs and answers have to agree
    // with the first four of the sample file. Changing one of these questions in the XML or in the
    // sample breaks the match.
    for (size_t i = 0; i < 4; ++i)
        QVERIFY2(read.test.questions[i] == fromSample.test.questions[i],
                 qPrintable(QStringLiteral("question %1").arg(i + 1)));
    QCOMPARE(read.test.questions[4].answer, cp1251::fromUtf8("5642"));
    // The question has to remember the line of its opening tag, so that a later message can point
    // into the user's bank. The line is counted in the same way as for the true/false question.
    QCOMPARE(
        read.test.questions[4].sourceLine,
        static_cast<int>(xml.left(xml.indexOf("<question type=\"numerical\">")).count('\n') + 1));
}

void MoodleTest::encodings_data() {
    QTest::addColumn<QByteArray>("xml");
    // The same body is used for every encoding, and its Cyrillic letters take different bytes in
    // each of them. A bank read in the wrong encoding could not give the expected words. The
    // format plain_text also keeps the HTML step out of this test.
    const QString body =
        QStringLiteral("<quiz><question type=\"shortanswer\"><questiontext format=\"plain_text\">"
                       "<text>Самое глубокое озеро?</text></questiontext><answer fraction=\"100\">"
                       "<text>Байкал</text></answer></question></quiz>\n");
    // Builds one bank per encoding and picks the way to write the bytes by the name of the row, so
    // a misspelt name would silently fall through to UTF-8 bytes under another declaration.
    const auto in = [&](const char* name, const char* declared) {
        const Bytes b = cp1251::encode(body);
        QByteArray bytes = QByteArray("<?xml version=\"1.0\" encoding=\"") + declared + "\"?>\n";
        if (QByteArray(name) == "cp1251")
            bytes += QByteArray(b.data(), static_cast<qsizetype>(b.size()));
        else if (QByteArray(name) == "utf-16") {
            // Little-endian behind its mark, as Windows writes it.
            const QString all =
                QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n") + body;
            // Starts over instead of appending, because the declaration has to be in two-byte
            // units too. The size is doubled as utf16() gives units and the byte array counts
            // bytes. The units come in the byte order of the machine, which agrees with the mark
            // FF FE on a little-endian one.
            bytes = QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char*>(all.utf16()), all.size() * 2);
        } else
            bytes += body.toUtf8();
        QTest::newRow(name) << bytes;
    };
    in("utf-8", "UTF-8");
    in("cp1251", "windows-1251");
    in("utf-16", "UTF-16");
    // Without a declaration the parser has to go by the mark or by the XML default, and both say
    // UTF-8. The mark itself must not be taken for text before the first element.
    QTest::newRow("utf-8 with a byte order mark, no declaration")
        << QByteArray("\xEF\xBB\xBF") + body.toUtf8();
}

// The file is read in the encoding it names.
void MoodleTest::encodings() {
    // All rows share one expected file and no remarks: the encoding of the input must leave no
    // trace in the result.
    QFETCH(QByteArray, xml);
    const ImportResult read = readMoodleXml(xml);
    COMPARE_TEXTS(described(read.remarks), QStringList());
    compareFile(read.test, utf8Lines({"STYLE 4", "#", "QWST:", "Самое глубокое озеро?", "END.",
                                      "GOTHIC:", "БАЙКАЛ", "END."}));
}

void MoodleTest::brokenInput_data() {
    // The second column is the beginning of the expected remark. Several rows stop right after the
    // word for the column, so the number and the parser's own English message are pinned only
    // where the row spells them out.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("remark");

    QTest::newRow("not XML") << QByteArray("Столица?{=Москва}\n")
                             << QStringLiteral("1|F|файл не XML или испорчен: строка 1, столбец");
    QTest::newRow("truncated")
        << quiz(capitals("", "100", "0", "0", "0")).left(200)
        << QStringLiteral("3|F|файл не XML или оборван: строка 3, столбец 141, элементы не "
                          "закрыты (Premature end of document.)");
    QTest::newRow("tags crossed")
        << QByteArray("<quiz>\n<question type=\"essay\">\n<name></question></name>\n</quiz>\n")
        << QStringLiteral("3|F|файл не XML или испорчен: строка 3, столбец 17 (Opening and ending "
                          "tag mismatch.)");
    // The hard space is an entity of HTML and not one of the five that XML knows by itself.
    // Without a declaration the parser has to stop, even though browsers accept the same text.
    QTest::newRow("entity not declared")
        << QByteArray("<quiz>\n<question type=\"essay\">&nbsp;</question>\n</quiz>\n")
        << QStringLiteral("2|F|файл не XML или испорчен: строка 2, столбец");
    QString bomb =
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n<!ENTITY a \"ha\">\n");
    for (int i = 1; i < 10; ++i)
        bomb += QStringLiteral("<!ENTITY %1 \"%2\">\n")
                    .arg(QChar(u'a' + i))
                    .arg(QStringLiteral("&%1;").arg(QChar(u'a' + i - 1)).repeated(10));
    bomb += QStringLiteral("]>\n<quiz><question type=\"essay\">&j;</question></quiz>\n");
    QTest::newRow("billion laughs")
        << bomb.toUtf8()
        << QStringLiteral("13|F|в файле есть объявление типа документа <!DOCTYPE …>: в файлах "
                          "Moodle XML его не бывает, и такой файл не читается");
    // The declaration names a file that does not exist here and holds no entities. It is refused
    // for being there at all, with no need to look at what it declares or to open the other file.
    QTest::newRow("a document type declaration of an outside file, no entities")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz SYSTEM \"quiz.dtd\">\n<quiz>"
                      "<question type=\"essay\"></question></quiz>\n")
        << QStringLiteral("2|F|в файле есть объявление типа документа <!DOCTYPE …>");
    QString attributeList = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n"
                                           "<!-- it's \"a\" > comment -->\n<!ATTLIST quiz");
    for (int i = 0; i < 5000; ++i)
        attributeList += QStringLiteral(" a%1 CDATA \"]>\"").arg(i);
    attributeList += QStringLiteral(">\n]>\n<quiz></quiz>\n");
    QTest::newRow("a declaration listing thousands of attributes: refused at its end")
        << attributeList.toUtf8()
        << QStringLiteral("5|F|в файле есть объявление типа документа <!DOCTYPE …>");
    QTest::newRow("a declaration the file ends in")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n<!ENTITY a \"b\">\n")
        << QStringLiteral("4|F|в файле есть объявление типа документа <!DOCTYPE …>");
    // The type attribute counts as the first, so the loop adds count minus one: 33 asks for a1 to
    // a32, one more than the reader allows. Each eighth attribute starts a new line, which spreads
    // the tag of 33 over five lines. The values are in single quotes, the other form XML permits.
    const auto manyAttributes = [](int count) {
        QString tag = QStringLiteral("<question type=\"essay\"");
        for (int i = 1; i < count; ++i)
            tag += QStringLiteral("%1a%2='%2'")
                       .arg(i % 8 == 0 ? QStringLiteral("\n") : QStringLiteral(" "))
                       .arg(i);
        return tag + QStringLiteral(">");
    };
    const QString tooMany =
        QStringLiteral("<quiz>\n<!-- <a b=1> -->\n<question type=\"essay\"></question>\n") +
        manyAttributes(33) + QStringLiteral("</question>\n</quiz>\n");
    // The marker %1 stands twice in the text, before the kind and inside the message, and one arg
    // call fills both with the same line number.
    const auto tooManyAt = [](int line) {
        return QStringLiteral("%1|F|в строке %1 у элемента <question> больше 32 атрибутов: в "
                              "файлах Moodle XML их не больше нескольких, и такой файл не "
                              "читается")
            .arg(line);
    };
    QTest::newRow("an element with 33 attributes, over lines: the line of its start")
        << tooMany.toUtf8() << tooManyAt(4);
    const Bytes inCp1251 = cp1251::encode(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") + tooMany);
    // The declaration adds a line in front of the same bank, so the expected line moves from 4 to
    // 5. The count has to work on the decoded text in this encoding and in the UTF-16 row below.
    QTest::newRow("the same in code page 1251, named in the declaration")
        << QByteArray(inCp1251.data(), static_cast<qsizetype>(inCp1251.size())) << tooManyAt(5);
    QTest::newRow("the same in UTF-16 behind its mark")
        << QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(tooMany.utf16()), tooMany.size() * 2)
        << tooManyAt(4);
    QTest::newRow("thousands of attributes with a namespace's prefix")
        << (QStringLiteral("<quiz><q:question xmlns:q=\"urn:q\"") +
            manyAttributes(40000).sliced(QStringLiteral("<question").size()) +
            QStringLiteral("</q:question></quiz>"))
               .toUtf8()
        << QStringLiteral("1|F|в строке 1 у элемента <question> больше 32 атрибутов");
    QTest::newRow("unknown encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?>\n<quiz></quiz>\n")
        << QStringLiteral("1|F|файл не XML или испорчен: строка 1, столбец");
    QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?>\n<html><p>x</p></html>\n")
                                  << QStringLiteral("2|F|это не Moodle XML: первый элемент <html>, "
                                                    "а не <quiz>");
    QTest::newRow("no questions") << quiz({})
                                  << QStringLiteral("0|F|в файле нет вопросов Moodle XML "
                                                    "(элементов <question>)");
    QTest::newRow("garbage after the quiz")
        << quiz(capitals("", "100", "0", "0", "0")) + "<quiz>"
        << QStringLiteral("5|F|файл не XML или испорчен: строка 5, столбец 6 (Extra content");
    QTest::newRow("empty file") << QByteArray()
                                << QStringLiteral("1|F|файл не XML или оборван: строка 1");
}

// A file that is not a well-formed bank gives one fatal remark and no question, whatever came
// before the place where it breaks.
void MoodleTest::brokenInput() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, remark);
    const ImportResult read = readMoodleXml(xml);
    const QStringList got = described(read.remarks);
    // The count is tested first, so the access to the first remark is not reached with an empty
    // list. More than one remark fails too: a note or a change found before the break must not be
    // left over.
    QVERIFY2(got.size() == 1 && got[0].startsWith(remark), qPrintable(got.join(QLatin1Char('\n'))));
    QVERIFY(read.test.questions.empty());
    QCOMPARE(read.exitStatus(), ImportResult::Status::Nothing);
}

void MoodleTest::formatGuess_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // The format is stored as int, and formatGuess() casts the result the same way, so the table
    // and the comparison need nothing but a plain number.
    QTest::addColumn<int>("format");
    // The name says text file, but the content starts with an XML declaration, and the content
    // wins.
    QTest::newRow("declaration") << QStringLiteral("bank.txt")
                                 << quiz(capitals("", "100", "0", "0", "0"))
                                 << int(FileFormat::MoodleXml);
    // There is neither a suffix nor a declaration. The guess has to pass over the byte order mark,
    // the blanks and a comment before it meets the quiz element.
    QTest::newRow("byte order mark, blanks, a comment")
        << QStringLiteral("bank") << QByteArray("\xEF\xBB\xBF\n  <!-- банк -->\n<quiz></quiz>")
        << int(FileFormat::MoodleXml);
    // The suffix is in capitals and still counts. The content is no XML at all, so the name
    // decides here, and the XML reader is then the one to report what is wrong.
    QTest::newRow("named .xml, broken")
        << QStringLiteral("BANK.XML") << QByteArray("Столица?") << int(FileFormat::MoodleXml);
    // Starting with an angle bracket is not enough for XML, because a GIFT question may begin with
    // an HTML tag.
    QTest::newRow("GIFT starting with a tag")
        << QStringLiteral("bank.txt") << QByteArray("<p>Столица?</p>{=Москва ~Омск}")
        << int(FileFormat::Gift);
    QTest::newRow("GIFT with HTML inside")
        << QStringLiteral("bank.gift") << QByteArray("[html]<p>Столица?</p>{=Москва ~Омск}")
        << int(FileFormat::Gift);
    // The suffix of a question file outweighs content that would otherwise be taken for a bank.
    QTest::newRow("a .TVX name over XML content")
        << QStringLiteral("QWST.TVX") << QByteArray("<quiz>") << int(FileFormat::QuestionFile);
}

void MoodleTest::formatGuess() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QCOMPARE(int(guessFormat(name, bytes)), format);
}

namespace {

// Fills the model directly, without a reader, so the writer is tested apart from them. The flags
// belong to the options 2, 3, 4 and 5 in that order and are not checked against the style, which
// lets a row ask for a question with no right option.
Question choiceQuestion(Style style, std::array<bool, 4> right) {
    Question q;
    q.style = style;
    q.text = {cp1251::fromUtf8("Какие числа чётные?")};
    const char* texts[] = {"2", "3", "4", "5"};
    for (size_t i = 0; i < 4; ++i)
        q.options[i] = {cp1251::fromUtf8(texts[i]), right[i]};
    return q;
}

} // namespace

void MoodleTest::writer_data() {
    QTest::addColumn<Question>("question");
    QTest::addColumn<QStringList>("parts");   // what the file holds, in this order
    QTest::addColumn<QStringList>("remarks"); // "L|…" left out, "C|…" changed

    // Two right options share 100, which gives 50 each, and two wrong ones share -100. A pupil who
    // ticks all four therefore ends at 0. The name starts with the number of the question, as XML
    // names would otherwise be equal for equal texts.
    QTest::newRow("several right: right share 100, wrong share -100")
        << choiceQuestion(Style::SeveralRight, {true, false, true, false})
        << utf8Lines({"<question type=\"multichoice\">", "<text>1 Какие числа чётные?</text>",
                      "<questiontext format=\"html\">", "<text><![CDATA[Какие числа чётные?]]>",
                      "<defaultgrade>1</defaultgrade>", "<single>false</single>",
                      "<shuffleanswers>false</shuffleanswers>", "fraction=\"50\"", "<text>2</text>",
                      "fraction=\"-50\"", "fraction=\"50\"", "fraction=\"-50\""})
        << QStringList();
    // 100 divided by three is written with five decimals, 33.33333, and the one wrong option bears
    // the full -100. On reading back the sign is what counts, so the rounding does no harm to the
    // question.
    QTest::newRow("several right, three of four")
        << choiceQuestion(Style::SeveralRight, {true, true, false, true})
        << utf8Lines({"fraction=\"33.33333\"", "fraction=\"33.33333\"", "fraction=\"-100\"",
                      "fraction=\"33.33333\""})
        << QStringList();
    QTest::newRow("several right, all four")
        << choiceQuestion(Style::SeveralRight, {true, true, true, true})
        << utf8Lines({"fraction=\"25\"", "fraction=\"25\"", "fraction=\"25\"", "fraction=\"25\""})
        << QStringList();
    QTest::newRow("one right: 100 and 0, order kept")
        << choiceQuestion(Style::OneRight, {false, false, true, false})
        << utf8Lines({"<single>true</single>", "<shuffleanswers>false</shuffleanswers>",
                      "fraction=\"0\"", "fraction=\"0\"", "fraction=\"100\"", "fraction=\"0\""})
        << QStringList();
    // No text parts are expected, since the question is left out. The file is still a well-formed
    // bank with an empty quiz, and writer() checks that as well.
    QTest::newRow("none right: left out")
        << choiceQuestion(Style::SeveralRight, {false, false, false, false}) << QStringList()
        << utf8Lines({"L|вопрос «Какие числа чётные?» не перенесён: ни один вариант не отмечен "
                      "«+», а в Moodle один из вариантов всегда верен"});
    Question match;
    match.style = Style::Matching;
    match.text = {cp1251::fromUtf8("Соедините"), cp1251::fromUtf8("реку <и> море & залив")};
    const char* lefts[] = {"Волга", "Нева", "Дон", "Енисей"};
    const char* rights[] = {"Каспийское", "Балтийское", "Азовское", "Карское"};
    for (size_t i = 0; i < 4; ++i)
        match.pairs[i] = {cp1251::fromUtf8(lefts[i]), cp1251::fromUtf8(rights[i])};
    // Replaces the second row by one with the ampersand doubled, which is how the model holds a
    // shown one. A lone ampersand would be an underline mark and bring a remark, as the underline
    // row below does, and this row expects none.
    match.text[1] = cp1251::fromUtf8("реку <и> море && залив");
    // The name joins the rows with a blank, while the question text joins them with a line break.
    // Inside the CDATA section the signs are still escaped, because the content is HTML and a bare
    // angle bracket would be read as a tag. The first and the last pair are enough to show the
    // order.
    QTest::newRow("matching: rows joined by <br>, escaped, items shuffled")
        << match
        << utf8Lines({"<question type=\"matching\">",
                      "<text>1 Соедините реку &lt;и&gt; море &amp; залив</text>",
                      "<text><![CDATA[Соедините<br>реку &lt;и&gt; море &amp; залив]]></text>",
                      "<shuffleanswers>true</shuffleanswers>",
                      "<subquestion format=\"plain_text\">", "<text>Волга</text>",
                      "<text>Каспийское</text>", "<text>Енисей</text>", "<text>Карское</text>"})
        << QStringList();
    Question typed;
    typed.style = Style::TypedAnswer;
    typed.text = {cp1251::fromUtf8("Фирма?")};
    // A typed answer holds its ampersand singly, unlike a row of question text. The row has no
    // remarks, so the answer also has to come back unchanged when the file is read again.
    typed.answer = cp1251::fromUtf8("R&D");
    QTest::newRow("typed answer: shortanswer, case ignored, the answer at 100")
        << typed
        << utf8Lines({"<question type=\"shortanswer\">", "<usecase>0</usecase>",
                      "<answer fraction=\"100\" format=\"plain_text\">", "<text>R&amp;D</text>"})
        << QStringList();
    Question underline = typed;
    underline.text = {cp1251::fromUtf8("&Фирма?")};
    QTest::newRow("an underline mark comes back as a shown &")
        << underline << utf8Lines({"<text><![CDATA[&amp;Фирма?]]></text>"})
        << utf8Lines({"C|вопрос «&Фирма?» прочтётся из Moodle XML не совсем таким: одиночный знак "
                      "«&» в программе подчёркивает следующую букву, а в Moodle он виден как «&»"});
    // The two blanks are written as they are, but reading XML text joins blanks in a row, so the
    // question would come back different. The writer says so in advance. The title in the remark
    // already shows a single blank.
    Question spaces = typed;
    spaces.text = {cp1251::fromUtf8("Фирма,  два пробела?")};
    QTest::newRow("spaces in a row do not come back")
        << spaces << utf8Lines({"<text><![CDATA[Фирма,  два пробела?]]></text>"})
        << utf8Lines({"C|вопрос «Фирма, два пробела?» прочтётся из Moodle XML не совсем таким: "
                      "пробелы по краям и подряд, пустые строки текста, строчные буквы и пустой "
                      "ответ в Moodle XML не сохраняются"});
    Question control = typed;
    // The control character is a string of its own, joined to the text by a plus, so that its
    // hexadecimal escape ends where it should. XML 1.0 cannot hold such characters even escaped,
    // which is why a question mark takes their place.
    control.text = {Bytes("\x01") + cp1251::fromUtf8("Фирма?")};
    control.answer = Bytes("R\x02");
    QTest::newRow("control characters XML cannot hold")
        << control << utf8Lines({"<text><![CDATA[?Фирма?]]></text>", "<text>R?</text>"})
        << utf8Lines({"C|вопрос «\x01Фирма?» прочтётся из Moodle XML не совсем таким: управляющие "
                      "знаки XML не хранит, вместо них записаны «?»"});
    Question below = choiceQuestion(Style::OneRight, {true, false, false, false});
    // The codes 1F, 0B and 0C are the edge cases: 1F lies directly below the blank at 20, and the
    // other two lie between line feed and carriage return, which XML allows. They stand in the
    // name, in both rows of the text and in an option, yet one remark per question is enough.
    below.text = {Bytes("\x1F") + cp1251::fromUtf8("Какие"), Bytes("\x0B\x0C")};
    below.options[1].text = Bytes("3\x1F");
    QTest::newRow("the control character just below a blank, a tab's neighbours, in every place")
        << below
        << utf8Lines({"<text>1 ?Какие</text>", "<text><![CDATA[?Какие<br>??]]>", "<text>2</text>",
                      "<text>3?</text>"})
        << utf8Lines({"C|вопрос «\x1FКакие» прочтётся из Moodle XML не совсем "
                      "таким: управляющие знаки XML не хранит, вместо них записаны «?»"});
    Question pairsBelow = match;
    // One item consists of nothing but a control character and the other starts with one. Both
    // sides of a pair are cleaned, and the copy of the matching question above keeps its other
    // three pairs.
    pairsBelow.pairs[2] = {Bytes("\x1F"), Bytes("\x1E") + cp1251::fromUtf8("Азовское")};
    QTest::newRow("control characters in the items of pairs")
        << pairsBelow << utf8Lines({"<text>?</text>", "<text>?Азовское</text>"})
        << utf8Lines({"C|вопрос «Соедините реку <и> море && залив» прочтётся из Moodle XML не "
                      "совсем таким: управляющие знаки XML не хранит, вместо них записаны «?»"});
}

// What the writer puts in the file; every file passes xmllint and reads back.
void MoodleTest::writer() {
    QFETCH(Question, question);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, remarks);
    TestModel test;
    test.questions = {question};
    const MoodleExport out = writeMoodleXml(test);
    const QString xml = QString::fromUtf8(out.utf8);
    QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n")));
    qsizetype at = 0;
    // The search goes on behind the part found last, so the parts must occur in the order given,
    // with other text allowed between them. That is how the row with fractions 50, -50, 50, -50
    // checks four different places and not the same one twice.
    for (const QString& part : parts) {
        const qsizetype found = xml.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(part + QStringLiteral("\nnot after ") +
                                        QString::number(at) + QStringLiteral(" in\n") + xml));
        at = found + part.size();
    }
    QStringList got;
    for (const Remark& r : out.remarks) {
        got << QStringLiteral("%1|%2").arg(kindLetter(r.kind)).arg(r.text);
        // The bank has one question, so its remarks must carry the index 0. The line number is
        // left out of the compared text, as a question made in memory comes from no file.
        QCOMPARE(r.question, 0);
    }
    COMPARE_TEXTS(got, remarks);
    const bool leftOut = remarks.join(QString()).startsWith(QLatin1String("L|"));
    QCOMPARE(out.written, leftOut ? 0 : 1);
    // A question without remarks must come back equal. Those with a remark are excused here,
    // because the remark says that they will not read back quite the same.
    if (remarks.isEmpty())
        QCOMPARE(readMoodleXml(out.utf8).test, test);
    // This has to stay the last statement: without xmllint it skips, which leaves the function,
    // and checks placed after it would not run.
    CHECK_WITH_XMLLINT(out.utf8, xml);
}

// The sample test goes to Moodle XML and back to the very same bytes.
void MoodleTest::sampleTestComesBackByteForByte() {
    const QByteArray sample = assetBytes("QWST.TVX");
    // Guards against a missing sample file, which would otherwise show up further down as a
    // confusing difference in the number of questions.
    QVERIFY(!sample.isEmpty());
    const ImportResult read = readQuestionFile(sample);
    QCOMPARE(read.test.questions.size(), size_t(10));
    const MoodleExport moodle = writeMoodleXml(read.test);
    COMPARE_TEXTS(described(moodle.remarks), QStringList());
    QCOMPARE(moodle.written, 10);
    const ImportResult back = readMoodleXml(moodle.utf8);
    COMPARE_TEXTS(described(back.remarks), QStringList());
    // Comparing the bytes of the file and not the models also covers the order of questions, the
    // letter case and the line ends. The two empty lists of remarks above make this a promise: a
    // silent conversion has to be an exact one.
    QCOMPARE(writeQuestionFile(back.test), sample);
    CHECK_WITH_XMLLINT(moodle.utf8, QString());
}

// A bank of the kinds the program asks goes to a question file and back to the same questions.
void MoodleTest::supportedXmlComesBack() {
    // One question of each kind that comes over. The numerical one has no tolerance element, which
    // counts as an exact answer, so it brings no remark.
    const QByteArray xml =
        quiz(capitals("<single>true</single>", "100", "0", "0", "0") +
             question("multichoice", "Чётные?",
                      QStringLiteral("<single>false</single>") +
                          answers({{"50", "2"}, {"-50", "3"}, {"50", "4"}, {"-50", "5"}})) +
             question("matching", kRiversText, kFourRivers) +
             question("shortanswer", "&lt;p&gt;Озеро?&lt;/p&gt;", answers({{"100", "Байкал"}})) +
             question("numerical", "7·8?", answers({{"100", "56"}})));
    const ImportResult read = readMoodleXml(xml);
    COMPARE_TEXTS(described(read.remarks), QStringList());
    QCOMPARE(read.test.questions.size(), size_t(5));
    // First round: the model is written as a question file and read again. The second round starts
    // from the model read back, not from the first one, so an error in either format shows against
    // the same original.
    const QByteArray file = writeQuestionFile(read.test);
    const ImportResult fromFile = readQuestionFile(file);
    QCOMPARE(fromFile.test, read.test);
    // The numerical question has become a typed answer by now and goes out as a short answer. The
    // models can still be equal, because the program keeps one style for both.
    const MoodleExport moodle = writeMoodleXml(fromFile.test);
    COMPARE_TEXTS(described(moodle.remarks), QStringList());
    QCOMPARE(readMoodleXml(moodle.utf8).test, read.test);
}

// GIFT → question file → Moodle XML → question file gives the file GIFT gives.
void MoodleTest::giftThroughMoodleGivesTheSameFile() {
    // The names q1 to q7 do not reach the question file, and q7 holds mark-up that is taken off on
    // reading. The remarks of the GIFT reader are not compared here; the file it leads to is the
    // starting point of the round trip.
    const QString gift = QStringLiteral(
        "::q1::Столица России?{=Москва ~Казань ~Самара ~Омск}\n\n"
        "::q2::Чётные числа?{~%50%2 ~%-50%3 ~%50%8 ~%-50%9}\n\n"
        "::q3::Соедините реку\\nи море{=Волга -> Каспийское =Нева -> Балтийское =Дон -> "
        "Азовское =Енисей -> Карское}\n\n"
        "::q4::Фирма R&D — это?{=Наука & техника ~Спорт ~Кино ~Музыка}\n\n"
        "::q5::Самое глубокое озеро?{=Байкал}\n\n"
        "::q6::Сколько будет 7·8?{#56}\n\n"
        "::q7::[html]<p>Река <i>Европы</i>?</p>{=Волга ~Дон ~Днепр ~Урал}\n");
    const ImportResult fromGift = readGift(gift.toUtf8());
    QCOMPARE(fromGift.test.questions.size(), size_t(7));
    const QByteArray viaGift = writeQuestionFile(fromGift.test);
    // The path goes through the bytes of the question file and not through the model from GIFT, so
    // what the file format cannot hold is already gone before Moodle XML is written. From here on
    // no further loss is allowed.
    const MoodleExport moodle = writeMoodleXml(readQuestionFile(viaGift).test);
    COMPARE_TEXTS(described(moodle.remarks), QStringList());
    const ImportResult back = readMoodleXml(moodle.utf8);
    COMPARE_TEXTS(described(back.remarks), QStringList());
    QCOMPARE(writeQuestionFile(back.test), viaGift);
}

void MoodleTest::tool_data() {
    QTest::addColumn<QString>("input"); // what stands at "in.xml": a file, a folder, a pipe
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("outKind"); // "qwst", "moodle", or empty: OUT untouched

    // The names are relative, because the tool is run in the temporary folder of the row. The
    // first two arguments are the input and the output; tool() relies on that order. The output
    // exists before the run, hence --force.
    const QStringList toTest{QStringLiteral("in.xml"), QStringLiteral("QWST.TVX"),
                             QStringLiteral("--force")};
    const QByteArray clean = quiz(capitals("", "100", "0", "0", "0"));
    QTest::newRow("clean bank") << QStringLiteral("file") << clean << toTest << 0
                                << QStringLiteral("перенесено вопросов: 1 из 1") << "qwst";
    QTest::newRow("a question left out")
        << QStringLiteral("file")
        << quiz(capitals("", "100", "0", "0", "0") + question("essay", "Опишите.", {})) << toTest
        << 1 << QStringLiteral("in.xml:4: вопрос «Опишите.» не перенесён") << "qwst";
    QTest::newRow("not well-formed") << QStringLiteral("file") << clean.left(120) << toTest << 2
                                     << QStringLiteral("in.xml:3: файл не XML или оборван: "
                                                       "строка 3")
                                     << QString();
    QTest::newRow("entity bomb")
        << QStringLiteral("file")
        << QByteArray("<!DOCTYPE quiz [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n"
                      "<quiz>&b;&b;</quiz>")
        << toTest << 2 << QStringLiteral("in.xml:1: в файле есть объявление типа документа")
        << QString();
    QTest::newRow("nothing comes over")
        << QStringLiteral("file") << quiz(question("essay", "Опишите.", {})) << toTest << 2
        << QStringLiteral("ни один вопрос не перенесён") << QString();
    // Fills the empty question text with 52,428,800 characters. The tool has to finish with the
    // ordinary remark about a text that is too long and not fail on the size of the file.
    QTest::newRow("one text of 50 MB")
        << QStringLiteral("file")
        << quiz(question("shortanswer", "", answers({{"100", "Да"}})))
               .replace("<text></text>", "<text>" + QByteArray(50 * 1024 * 1024, 'x') + "</text>")
        << toTest << 2 << QStringLiteral("в нём текст длиннее 65536 знаков") << QString();
    QByteArray manyAttributes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n<question";
    // These 40,000 attributes have distinct names, so the element would be well-formed; it is
    // refused for their number and not for a repeated name.
    for (int i = 0; i < 40000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
    manyAttributes += "></question>\n</quiz>\n";
    QTest::newRow("an element with 40,000 attributes")
        << QStringLiteral("file") << manyAttributes << toTest << 2
        << QStringLiteral("in.xml:3: в строке 3 у элемента <question> больше 32 атрибутов")
        << QString();
    QTest::newRow("folder") << QStringLiteral("folder") << QByteArray() << toTest << 2
                            << QStringLiteral("это папка") << QString();
    // Opening a pipe for reading waits until somebody opens the other end, and nobody does here.
    // The tool has to recognise the kind of the input before it opens it, or the run would hang.
    QTest::newRow("pipe") << QStringLiteral("pipe") << QByteArray() << toTest << 2
                          << QStringLiteral("это именованный канал, а не обычный файл")
                          << QString();
    // The sample goes the other way, so the input has the suffix of a question file and the target
    // format is named by --to. The column with the input bytes is empty because tool() copies the
    // sample itself.
    QTest::newRow("question file to Moodle XML")
        << QStringLiteral("sample") << QByteArray()
        << QStringList{QStringLiteral("in.TVX"), QStringLiteral("bank.xml"), QStringLiteral("--to"),
                       QStringLiteral("moodle"), QStringLiteral("--force")}
        << 0 << QStringLiteral("перенесено вопросов: 10 из 10") << "moodle";
    // Both names and both formats are known, but this pair is not offered. The output must stay
    // untouched in spite of --force.
    QTest::newRow("Moodle XML to GIFT is no conversion")
        << QStringLiteral("file") << clean
        << QStringList{QStringLiteral("in.xml"), QStringLiteral("out.gift"), QStringLiteral("--to"),
                       QStringLiteral("gift"), QStringLiteral("--force")}
        << 2 << QStringLiteral("Перевод «Moodle XML» → «GIFT» не делается") << QString();
}

// Exit statuses; on any failure the output stays as it was.
void MoodleTest::tool() {
    QFETCH(QString, input);
    QFETCH(QByteArray, in);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(QString, outKind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each row gets its own temporary folder, so files of one run cannot be seen by the next, and
    // everything is removed at the end of the function.
    const QString inPath = dir.filePath(args[0]);
    if (input == QLatin1String("folder"))
        QVERIFY(QDir(dir.path()).mkdir(args[0]));
    else if (input == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(inPath).constData(), 0600), 0);
    else if (input == QLatin1String("sample"))
        writeFile(inPath, assetBytes("QWST.TVX"));
    else
        writeFile(inPath, in);
    const QString out = dir.filePath(args[1]);
    // Known old content is put in the place of the output before the run. Without it, an output
    // left alone could not be told from one that was emptied or removed.
    writeFile(out, kOldOut);
    const ToolRun run = runTool(args, dir.path());
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    // The two streams are joined, so a row need not say on which of them the message is printed.
    // The status is checked before, with the error text shown if it differs.
    QVERIFY2((run.err + run.out).contains(message),
             qPrintable(run.err + run.out + QStringLiteral("\n  expected: ") + message));
    const QByteArray written = readFile(out);
    if (outKind.isEmpty()) {
        QCOMPARE(written, kOldOut);
    } else if (outKind == QLatin1String("qwst")) {
        // The tool's file is compared through the models: what it wrote must read as the same
        // questions that the reader in this process gets from the input. In the row with an essay,
        // both sides lack that question.
        QCOMPARE(readQuestionFile(written).test, readMoodleXml(in).test);
    } else {
        // The opposite direction: the bank the tool wrote must hold the questions of the sample.
        // The xmllint check follows as the last step, since it may end the test with a skip.
        QCOMPARE(readMoodleXml(written).test, readQuestionFile(assetBytes("QWST.TVX")).test);
        CHECK_WITH_XMLLINT(written, QString());
    }
}

// Makes a main function with a core application and no windows, so the tests run on a machine
// without a display. The generated file included below belongs here because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(MoodleTest)
#include "tst_moodle.moc"
