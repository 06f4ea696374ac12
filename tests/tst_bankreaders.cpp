/*
 * Runs the three bank parsers on small texts held in memory and compares what they hand to their
 * sink with expected lines of text. For a test such as gift, gift_data fills a table and QTest
 * calls gift once for each of its rows. compareParsed turns the row's bank into UTF-8, calls the
 * parser with a new ImportResult and a new Recorder, and compares Recorder::seen as a whole. The
 * recorder writes its entries in the order of the parser's calls, so order, line numbers and count
 * are all compared.
 */
#include "AikenReader.h"
#include "GiftReader.h"
#include "MoodleXmlReader.h"

#include <QTest>

// What each bank reader understands of its syntax: the questions its parse hands on, before any
// of them is built into the program's question.
class BankReadersTest : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs the slots by name: gift_data fills the table that gift reads, so renaming one of
    // the two alone leaves the test without its rows.
    void gift_data();
    void gift();
    void aiken_data();
    void aiken();
    void moodle_data();
    void moodle();
};

namespace {

// What reading a text took away, as " [pictures a.png] [attached b.png] [html] [rows joined]".
QString lossWords(const BankLoss& loss) {
    // Each part starts with its own blank, so the result can stand right behind a closing quote,
    // and it is empty when nothing was lost. A picture and removed markup give " [pictures a.png]
    // [html]".
    QString out;
    if (!loss.pictures.isEmpty())
        out += QStringLiteral(" [pictures %1]").arg(loss.pictures.join(QLatin1Char(' ')));
    if (!loss.attached.isEmpty())
        out += QStringLiteral(" [attached %1]").arg(loss.attached.join(QLatin1Char(' ')));
    if (loss.markupRemoved)
        out += QStringLiteral(" [html]");
    if (loss.rowsJoined)
        out += QStringLiteral(" [rows joined]");
    return out;
}

// Two kinds split in two here: a choice by severalRight, a typed answer by typedInCapitals, where
// false gives "number".
QString kindWord(const BankQuestion& q) {
    switch (q.kind) {
    case BankQuestion::Kind::Choice:
        return q.severalRight ? QStringLiteral("several") : QStringLiteral("one");
    case BankQuestion::Kind::Matching:
        return QStringLiteral("pairs");
    case BankQuestion::Kind::Typed:
        return q.typedInCapitals ? QStringLiteral("typed") : QStringLiteral("number");
    }
    return {};
}

// Writes down everything a reader hands on: a question as its head "line/answers line kind
// «text»" (rows split by "|") and a line for each answer "line +|- «text» weight%" or pair
// "line «left» -> «right» as «written»"; a question left out as "line left out name: why".
class Recorder : public BankSink {
public:
    QStringList seen;

    void begin() override {}
    void leaveOut(int line, const QString& name, const QString& why) override {
        // Name and reason go in with one arg call, which fills both places at once, so a "%1"
        // inside a question's name stays text. The « » around a name come from the parser.
        seen << QStringLiteral("%1 left out %2: %3").arg(line).arg(name, why);
    }
    bool build(const BankQuestion& q) override {
        // A copy, because replace changes the string in place and q is const. With "|" for a line
        // feed, a text of two rows stays one entry.
        QString text = q.text;
        seen << QStringLiteral("%1/%2 %3 «%4»%5")
                    .arg(q.line)
                    .arg(q.answersLine)
                    .arg(kindWord(q), text.replace(QLatin1Char('\n'), QLatin1Char('|')),
                         lossWords(q.textLoss));
        // Answers and pairs are both written whatever the kind, so a stray answer in a matching
        // question would show. A weight is printed when it is set: 0 gives " 0%", an unset one
        // gives nothing.
        for (const BankAnswer& a : q.answers)
            seen << QStringLiteral("  %1 %2 «%3»%4%5")
                        .arg(a.line)
                        .arg(a.right ? QLatin1Char('+') : QLatin1Char('-'))
                        .arg(a.text, a.weight ? QStringLiteral(" %1%").arg(*a.weight) : QString(),
                             lossWords(a.loss));
        for (const BankPair& p : q.pairs)
            seen << QStringLiteral("  %1 «%2» -> «%3»%4%5%6")
                        .arg(p.line)
                        .arg(p.left, p.right,
                             p.asWritten.isEmpty() ? QString()
                                                   : QStringLiteral(" as «%1»").arg(p.asWritten),
                             lossWords(p.leftLoss), lossWords(p.rightLoss));
        return true;
    }
};

using Parse = void (*)(const QByteArray&, ImportResult&, BankSink&);

// Both objects are new for each row, so nothing carries over between banks. A failing QVERIFY2
// leaves just this function, which is enough because the callers do nothing after the call.
void compareParsed(Parse parse, const QString& bank, const QStringList& expected) {
    ImportResult result;
    Recorder recorder;
    parse(bank.toUtf8(), result, recorder);
    // List equality covers the number of entries, their order and their text. The message holds
    // both lists so that the differing entry can be found.
    QVERIFY2(recorder.seen == expected,
             qPrintable(QStringLiteral("got:\n") + recorder.seen.join(QLatin1Char('\n')) +
                        QStringLiteral("\nexpected:\n") + expected.join(QLatin1Char('\n'))));
}

// The names and types must match the QFETCH lines of the tests, and the columns must exist before
// the first newRow.
void addColumns() {
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QStringList>("parsed");
}

} // namespace

void BankReadersTest::gift_data() {
    addColumns();
    QTest::newRow("one right by its mark, weights, lines, feedback cut off")
        << QStringLiteral("::Столица::Столица России?{\n=Москва\n~%50%Казань\n~Самара # нет\n"
                          "~%-25%Омск\n}")
        << QStringList{QStringLiteral("1/2 one «Столица России?»"),
                       QStringLiteral("  2 + «Москва»"), QStringLiteral("  3 - «Казань» 50%"),
                       QStringLiteral("  4 - «Самара»"), QStringLiteral("  5 - «Омск» -25%")};
    // With no "=" answer the sign of the weight decides: 50 gives "+", -50 gives "-", and the
    // question becomes "several".
    QTest::newRow("weights only: several right, each of a positive weight")
        << QStringLiteral("Чётные числа?{~%50%2 ~%-50%3 ~%50%8 ~%-50%9}")
        << QStringList{QStringLiteral("1/1 several «Чётные числа?»"),
                       QStringLiteral("  1 + «2» 50%"), QStringLiteral("  1 - «3» -50%"),
                       QStringLiteral("  1 + «8» 50%"), QStringLiteral("  1 - «9» -50%")};
    // Four pairs come without the "as" part; the five pairs of the next row get it on each pair.
    QTest::newRow("four pairs, none named as written")
        << QStringLiteral("Реки{\n=Волга -> Каспийское\n=Нева -> Балтийское\n=Дон -> Азовское\n"
                          "=Енисей -> Карское\n}")
        << QStringList{QStringLiteral("1/2 pairs «Реки»"),
                       QStringLiteral("  2 «Волга» -> «Каспийское»"),
                       QStringLiteral("  3 «Нева» -> «Балтийское»"),
                       QStringLiteral("  4 «Дон» -> «Азовское»"),
                       QStringLiteral("  5 «Енисей» -> «Карское»")};
    // Nothing stands before the last arrow: the left item is empty, and the written form is
    // trimmed to "-> 5".
    QTest::newRow("five pairs, each named as written, a right item alone")
        << QStringLiteral("Реки{=a -> 1 =b -> 2 =c -> 3 =d -> 4 = -> 5}")
        << QStringList{QStringLiteral("1/1 pairs «Реки»"),
                       QStringLiteral("  1 «a» -> «1» as «a -> 1»"),
                       QStringLiteral("  1 «b» -> «2» as «b -> 2»"),
                       QStringLiteral("  1 «c» -> «3» as «c -> 3»"),
                       QStringLiteral("  1 «d» -> «4» as «d -> 4»"),
                       QStringLiteral("  1 «» -> «5» as «-> 5»")};
    QTest::newRow("short answer: every answer right")
        << QStringLiteral("Озеро?{=Байкал =Baikal}")
        << QStringList{QStringLiteral("1/1 typed «Озеро?»"), QStringLiteral("  1 + «Байкал»"),
                       QStringLiteral("  1 + «Baikal»")};
    QTest::newRow("number: the first answer taken, the others as written")
        << QStringLiteral("Сколько?\n{#\n=3\n=3.0\n}")
        << QStringList{QStringLiteral("1/3 number «Сколько?»"), QStringLiteral("  3 - «3»"),
                       QStringLiteral("  4 - «3.0»")};
    // Text goes on behind the closing brace, so the gap takes the place of the braces and the
    // comma follows it directly.
    QTest::newRow("missing word: a gap where the answers stand")
        << QStringLiteral("Река — {=Волга ~Дон ~Днепр ~Урал}, впадает в Каспий.")
        << QStringList{QStringLiteral("1/1 one «Река — _____, впадает в Каспий.»"),
                       QStringLiteral("  1 + «Волга»"), QStringLiteral("  1 - «Дон»"),
                       QStringLiteral("  1 - «Днепр»"), QStringLiteral("  1 - «Урал»")};
    // An answer with no format of its own follows the question's: "Казань<br>" loses its markup.
    // "Омск" had none to lose and gets no [html]. The <br> in the text becomes a line feed, shown
    // as "|".
    QTest::newRow("html: markup reduced, a picture named, an answer in its own format")
        << QStringLiteral("[html]Столица <b>России</b>?<br>Одна <img src=\"a.png\">{\n"
                          "=[html]<i>Москва</i>\n~Казань<br>\n~Омск\n~Тверь\n}")
        << QStringList{QStringLiteral("1/2 one «Столица России?|Одна [рисунок a.png]» [pictures "
                                      "a.png] [html]"),
                       QStringLiteral("  2 + «Москва» [html]"),
                       QStringLiteral("  3 - «Казань» [html]"), QStringLiteral("  4 - «Омск»"),
                       QStringLiteral("  5 - «Тверь»")};
    // C++ takes one backslash of each pair, so the bank holds \n as two characters and the reader
    // makes the line feed. An escaped "#" is answer text, not the start of feedback.
    QTest::newRow("escapes and a line break")
        << QStringLiteral("Знаки \\{ \\= \\~ и\\nвторая строка{=\\# ~a\\:b ~c ~d}")
        << QStringList{QStringLiteral("1/1 one «Знаки { = ~ и|вторая строка»"),
                       QStringLiteral("  1 + «#»"), QStringLiteral("  1 - «a:b»"),
                       QStringLiteral("  1 - «c»"), QStringLiteral("  1 - «d»")};
    // Skipped lines still count: the comment, the category and an empty line are 1 to 3, so the
    // questions fall on 4, 6 and 8. The comment and the category leave no entry.
    QTest::newRow("comments and categories skipped, questions in their lines")
        << QStringLiteral("// комментарий\n$CATEGORY: $course$/Тема\n\nПервый?{=a ~b ~c ~d}\n\n"
                          "Второй?{T}\n\nОписание без ответов.")
        << QStringList{QStringLiteral("4/4 one «Первый?»"),
                       QStringLiteral("  4 + «a»"),
                       QStringLiteral("  4 - «b»"),
                       QStringLiteral("  4 - «c»"),
                       QStringLiteral("  4 - «d»"),
                       QStringLiteral("6 left out «Второй?»: вопрос «верно/неверно»: в программе "
                                      "такого вида вопросов нет, а вариантов ответа всегда "
                                      "четыре"),
                       QStringLiteral("8 left out «Описание без ответов.»: нет ответов в фигурных "
                                      "скобках {…}: это описание, а не вопрос")};
}

void BankReadersTest::gift() {
    QFETCH(QString, bank);
    QFETCH(QStringList, parsed);
    compareParsed(parseGift, bank, parsed);
}

void BankReadersTest::aiken_data() {
    addColumns();
    QTest::newRow("four options with brackets")
        << QStringLiteral("Самая длинная река?\nA) Дон\nB) Волга\nC) Днепр\nD) Урал\nANSWER: B\n")
        << QStringList{QStringLiteral("1/1 one «Самая длинная река?»"),
                       QStringLiteral("  2 - «Дон»"), QStringLiteral("  3 + «Волга»"),
                       QStringLiteral("  4 - «Днепр»"), QStringLiteral("  5 - «Урал»")};
    QTest::newRow("two rows of text, Cyrillic letters with full stops, the answer in small")
        << QStringLiteral("\nВопрос\nвторая строка\nА. да\nБ.нет\n\nОТВЕТ: б\n")
        << QStringList{QStringLiteral("2/2 one «Вопрос|вторая строка»"),
                       QStringLiteral("  4 - «да»"), QStringLiteral("  5 + «нет»")};
    QTest::newRow("a letter that only looks like an option's")
        << QStringLiteral("Вопрос?\nA) a\nB) b\nC) c\nD) d\nANSWER: С")
        << QStringList{QStringLiteral("1/1 one «Вопрос?»"), QStringLiteral("  2 - «a»"),
                       QStringLiteral("  3 - «b»"), QStringLiteral("  4 + «c»"),
                       QStringLiteral("  5 - «d»")};
    // The parser doesn't leave this question out: build gets it with both answers "-", so a sink
    // has to expect a choice with no right answer.
    QTest::newRow("no option of the answer's letter: handed on with none right")
        << QStringLiteral("Вопрос?\nA) a\nB) b\nANSWER: E")
        << QStringList{QStringLiteral("1/1 one «Вопрос?»"), QStringLiteral("  2 - «a»"),
                       QStringLiteral("  3 - «b»")};
    QTest::newRow("two options of one letter")
        << QStringLiteral("Вопрос?\nA) a\nB) b\nA) c\nD) d\nANSWER: A")
        << QStringList{QStringLiteral("4 left out «Вопрос?»: буква A у двух вариантов")};
    QTest::newRow("no answer line, then the next question")
        << QStringLiteral("Первый?\nA) a\nB) b\nВторой?\nA) c\nB) d\nANSWER: B")
        << QStringList{QStringLiteral("1 left out «Первый?»: нет строки «ANSWER:» после "
                                      "вариантов"),
                       QStringLiteral("4/4 one «Второй?»"), QStringLiteral("  5 - «c»"),
                       QStringLiteral("  6 + «d»")};
    QTest::newRow("an answer line with no question before it")
        << QStringLiteral("ANSWER: A")
        << QStringList{
               QStringLiteral("1 left out без текста: строка «ANSWER:» без вопроса перед ней")};
}

void BankReadersTest::aiken() {
    QFETCH(QString, bank);
    QFETCH(QStringList, parsed);
    compareParsed(parseAiken, bank, parsed);
}

void BankReadersTest::moodle_data() {
    addColumns();
    const auto quiz = [](const char* questions) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n") +
               QString::fromUtf8(questions) + QStringLiteral("</quiz>\n");
    };
    QTest::newRow("one right of a full mark, fractions as weights, HTML text")
        << quiz("<question type=\"multichoice\">\n"
                "<name><text>Столица</text></name>\n"
                "<questiontext format=\"html\"><text><![CDATA[<p>Столица <b>России</b>?</p>]]>"
                "</text></questiontext>\n"
                "<answer fraction=\"100\"><text>Москва</text></answer>\n"
                "<answer fraction=\"0\"><text>Казань</text></answer>\n"
                "<answer fraction=\"-50\" format=\"html\"><text>&lt;b&gt;Омск&lt;/b&gt;</text>"
                "</answer>\n"
                "</question>\n")
        << QStringList{QStringLiteral("3/3 one «Столица России?» [html]"),
                       QStringLiteral("  3 + «Москва» 100%"), QStringLiteral("  3 - «Казань» 0%"),
                       QStringLiteral("  3 - «Омск» -50% [html]")};
    QTest::newRow("several right: each of a fraction above 0")
        << quiz("<question type=\"multichoice\"><single>false</single>\n"
                "<questiontext format=\"plain_text\"><text>Моря?</text></questiontext>\n"
                "<answer fraction=\"50\"><text>Балтийское</text></answer>\n"
                "<answer fraction=\"-50\"><text>Красное</text></answer>\n"
                "<answer fraction=\"50\"><text>Японское</text></answer>\n"
                "<answer fraction=\"0\"><text>Белое</text></answer>\n"
                "</question>\n")
        << QStringList{QStringLiteral("3/3 several «Моря?»"),
                       QStringLiteral("  3 + «Балтийское» 50%"),
                       QStringLiteral("  3 - «Красное» -50%"),
                       QStringLiteral("  3 + «Японское» 50%"), QStringLiteral("  3 - «Белое» 0%")};
    // The "as" part is built from both items with the arrow between, so an empty left item leaves
    // a blank in front: " -> Белое", where GIFT gives "-> 5".
    QTest::newRow("five pairs, each named as written, a right item alone")
        << quiz("<question type=\"matching\">\n"
                "<questiontext><text>Реки</text></questiontext>\n"
                "<subquestion><text>Волга</text><answer><text>Каспийское</text></answer>"
                "</subquestion>\n"
                "<subquestion><text>Нева</text><answer><text>Балтийское</text></answer>"
                "</subquestion>\n"
                "<subquestion><text>Дон</text><answer><text>Азовское</text></answer>"
                "</subquestion>\n"
                "<subquestion><text>Енисей</text><answer><text>Карское</text></answer>"
                "</subquestion>\n"
                "<subquestion><text></text><answer><text>Белое</text></answer></subquestion>\n"
                "</question>\n")
        << QStringList{QStringLiteral("3/3 pairs «Реки»"),
                       QStringLiteral("  3 «Волга» -> «Каспийское» as «Волга -> Каспийское»"),
                       QStringLiteral("  3 «Нева» -> «Балтийское» as «Нева -> Балтийское»"),
                       QStringLiteral("  3 «Дон» -> «Азовское» as «Дон -> Азовское»"),
                       QStringLiteral("  3 «Енисей» -> «Карское» as «Енисей -> Карское»"),
                       QStringLiteral("  3 «» -> «Белое» as « -> Белое»")};
    // The first answer of 100 moves to the front, so Ладога, Байкал, Baikal come out as Байкал,
    // Ладога, Baikal. The fractions set "+" or "-" but aren't handed on as weights.
    QTest::newRow("short answer: the first of a full mark taken, the others after it")
        << quiz("<question type=\"shortanswer\">\n"
                "<questiontext><text>Озеро?</text></questiontext>\n"
                "<answer fraction=\"0\"><text>Ладога</text></answer>\n"
                "<answer fraction=\"100\"><text>Байкал</text></answer>\n"
                "<answer fraction=\"100\"><text>Baikal</text></answer>\n"
                "</question>\n")
        << QStringList{QStringLiteral("3/3 typed «Озеро?»"), QStringLiteral("  3 + «Байкал»"),
                       QStringLiteral("  3 - «Ладога»"), QStringLiteral("  3 + «Baikal»")};
    QTest::newRow("number of no tolerance, kept as written")
        << quiz("<question type=\"numerical\">\n"
                "<questiontext><text>Сколько?</text></questiontext>\n"
                "<answer fraction=\"100\"><text> 1e5 </text><tolerance>0</tolerance></answer>\n"
                "</question>\n")
        << QStringList{QStringLiteral("3/3 number «Сколько?»"), QStringLiteral("  3 + «1e5»")};
    // The category leaves no entry, while the true-or-false question is left out with a reason.
    // The attached files include the picture that the text shows, and an <img> tag alone doesn't
    // bring the [html] mark.
    QTest::newRow("a picture shown and a file attached; a category and a type left out")
        << quiz("<question type=\"category\"><category><text>Тема</text></category></question>\n"
                "<question type=\"multichoice\">\n"
                "<questiontext format=\"html\"><text><![CDATA[Карта <img "
                "src=\"@@PLUGINFILE@@/map.png\">]]></text>\n"
                "<file name=\"map.png\" encoding=\"base64\">AAAA</file>\n"
                "<file name=\"b.png\" encoding=\"base64\">AAAA</file></questiontext>\n"
                "<answer fraction=\"100\"><text>a</text></answer>\n"
                "</question>\n"
                "<question type=\"truefalse\">\n"
                "<name><text>Правда</text></name>\n"
                "</question>\n")
        << QStringList{QStringLiteral("4/4 one «Карта [рисунок map.png]» [pictures map.png] "
                                      "[attached map.png b.png]"),
                       QStringLiteral("  4 + «a» 100%"),
                       QStringLiteral("10 left out «Правда»: вопрос «верно/неверно»: в программе "
                                      "такого вида вопросов нет, а вариантов ответа всегда "
                                      "четыре")};
}

void BankReadersTest::moodle() {
    QFETCH(QString, bank);
    QFETCH(QStringList, parsed);
    compareParsed(parseMoodleXml, bank, parsed);
}

// This main makes a QCoreApplication, enough for tests without windows. The .moc file is included
// below because the class with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(BankReadersTest)
#include "tst_bankreaders.moc"
