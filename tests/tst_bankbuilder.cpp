/*
 * Hands hand-made questions to BankBuilder and checks what comes out: the answer of build(), the
 * question stored in the ImportResult, and the remarks on what was changed or left out. The tests
 * of choices, texts, pairs, typed answers and losses are table driven: a data slot fills rows, and
 * its partner runs once per row with a fresh result and builder. begin() comes before each
 * question built. The helpers give the answer block, the text and the answers different line
 * numbers, so the number that opens a remark shows which part it points to. The last two tests
 * follow remarks across several questions and questions passed on to a taker.
 */
#include "BankBuilder.h"
#include "Cp1251.h"

#include <QTest>

// The builder behind every bank reader: what it makes of a question a reader understood.
class BankBuilderTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so
    // the two names must change together.
    void choice_data();
    void choice();
    void text_data();
    void text();
    void matching_data();
    void matching();
    void typed_data();
    void typed();
    void losses_data();
    void losses();
    void remarksBelongToTheirQuestion();
    void questionsGoToTheTaker();
};

namespace {

// "+text" for a right answer, "-text" for a wrong one, each on line 10, 11, …
BankQuestion question(const QStringList& answers, bool severalMayBeRight = true) {
    BankQuestion q;
    q.text = QStringLiteral("Вопрос");
    // The name is a callable, set apart from the text, so remarks go on saying «Вопрос» when a
    // test replaces the text.
    q.name = [] { return QStringLiteral("«Вопрос»"); };
    q.line = 9;
    q.answersLine = 5;
    q.severalMayBeRight = severalMayBeRight;
    int line = 10;
    for (const QString& a : answers) {
        // The reference is used only within this pass, because the next emplace_back may move the
        // elements.
        BankAnswer& b = q.answers.emplace_back();
        // Drops the sign, so each string needs at least one character; a bare "+" makes a right
        // answer with empty text, which the typed tests use.
        b.text = a.sliced(1);
        b.right = a.startsWith(QLatin1Char('+'));
        b.line = line++;
    }
    return q;
}

// Each remark as "line kind text", kind one of N, C, L, F.
QStringList remarks(const ImportResult& r) {
    QStringList out;
    // The number of the kind picks the letter from "NCLF", so the order of Remark::Kind must match
    // these letters; reordering the enumeration would change the expected strings' meaning.
    for (const Remark& m : r.remarks)
        out << QStringLiteral("%1 %2 %3")
                   .arg(m.line)
                   .arg(QLatin1Char("NCLF"[static_cast<int>(m.kind)]))
                   .arg(m.text);
    return out;
}

// The options of the only question built, as question() writes answers; empty when none.
QStringList optionsOf(const ImportResult& r) {
    QStringList out;
    // Two questions would give the same empty list as none, so choice() also checks what build()
    // returned.
    if (r.test.questions.size() != 1)
        return out;
    // The stored order is kept, so a comparison also proves that fitting did not shuffle the
    // options. Doubled ampersands stay visible as stored.
    for (const Option& o : r.test.questions.front().options)
        out << (o.right ? QLatin1Char('+') : QLatin1Char('-')) + cp1251::decode(o.text);
    return out;
}

// The common start of the left-out remarks; a row puts the line and "L" before it and the reason
// after it.
const QString kLeftOut = QStringLiteral("вопрос «Вопрос» не перенесён: ");

} // namespace

void BankBuilderTest::choice_data() {
    // Column names and types must match the QFETCH lines in choice(), which look them up by name.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("severalMayBeRight");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QStringList>("expected"); // the options; empty when left out
    QTest::addColumn<QStringList>("remarks");

    const QStringList four{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"),
                           QStringLiteral("-d")};
    const QString fill = QStringLiteral("Нет верного ответа");
    QTest::newRow("four options as they stand")
        << four << true << false << fill << four << QStringList();
    QTest::newRow("five fitted: the right one and the first wrong ones")
        << QStringList{QStringLiteral("-a"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d"), QStringLiteral("+e")}
        << false << true << fill
        << QStringList{QStringLiteral("-a"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("+e")}
        << QStringList{QStringLiteral("10 C вопрос «Вопрос»: вариантов ответа 5, оставлены "
                                      "четыре: верный и первые неверные; отброшены «d»")};
    // Two right answers leave 4 - 2 = 2 slots for wrong ones, so a and c stay while d and e go.
    // The order remains a, b, c, f.
    QTest::newRow("six fitted: every right one kept")
        << QStringList{QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"),
                       QStringLiteral("-d"), QStringLiteral("-e"), QStringLiteral("+f")}
        << true << true << fill
        << QStringList{QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"),
                       QStringLiteral("+f")}
        << QStringList{QStringLiteral("10 C вопрос «Вопрос»: вариантов ответа 6, оставлены "
                                      "четыре: верные и первые неверные; отброшены «d», «e»")};
    // 4 - 2 = 2 slots are missing, so the same fill is added twice; the number in brackets in the
    // remark is that count.
    QTest::newRow("two padded with the fill")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b")} << false << true
        << QStringLiteral("Все неверны")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-Все неверны"),
                       QStringLiteral("-Все неверны")}
        << QStringList{QStringLiteral("10 C вопрос «Вопрос»: вариантов ответа 2, добавлены "
                                      "неверные варианты «Все неверны» (2)")};
    QTest::newRow("three without --fit, told how it would come")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c")} << false
        << false << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 3, а в программе их ровно четыре (с --fit "
                                      "вопрос дополнится неверными вариантами)")};
    // The hint speaks of one right option because severalMayBeRight is false. The next row has the
    // same five answers and differs only in that flag, so the flag, not the number of right
    // answers, chooses the wording.
    QTest::newRow("five without --fit, one right by the format")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d"), QStringLiteral("-e")}
        << false << false << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 5, а в программе их ровно четыре (с --fit "
                                      "останутся верный и первые неверные варианты)")};
    QTest::newRow("five without --fit, several may be right")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d"), QStringLiteral("-e")}
        << true << false << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 5, а в программе их ровно четыре (с --fit "
                                      "останутся все верные и первые неверные варианты)")};
    // Fitting is on and the question is still refused, so the remark ends without the hint about
    // --fit. Two options are enough to be padded, as an earlier row shows.
    QTest::newRow("one option cannot be fitted")
        << QStringList{QStringLiteral("+a")} << true << true << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 1, а в программе их ровно четыре")};
    // Right answers are not dropped to make room: five of them cannot go into four slots, so the
    // question is left out and the remark adds how many are right.
    QTest::newRow("five right ones are too many")
        << QStringList{QStringLiteral("+a"), QStringLiteral("+b"), QStringLiteral("+c"),
                       QStringLiteral("+d"), QStringLiteral("+e")}
        << true << true << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 5, а в программе их ровно четыре, а "
                                      "верных из них 5")};
    // Three options need one fill, which would read exactly like the right answer; a pupil could
    // not tell them apart, so the question is left out rather than padded.
    QTest::newRow("the right one reads as the fill")
        << QStringList{QStringLiteral("+Нет верного ответа"), QStringLiteral("-b"),
                       QStringLiteral("-c")}
        << false << true << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("верный вариант «Нет верного ответа» читается так же, как "
                                      "добавляемые неверные: их не различить")};
    QTest::newRow("an option the code page cannot hold")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-x ≤ y"), QStringLiteral("-c"),
                       QStringLiteral("-d")}
        << true << false << fill << QStringList()
        << QStringList{QStringLiteral("11 L ") + kLeftOut +
                       QStringLiteral("в ответе «x ≤ y» есть знак «≤» (U+2264), которого нет в "
                                      "кодировке Windows-1251")};
    // The option is stored with the ampersand doubled so that one is shown. As the pupil sees no
    // change, no remark is expected.
    QTest::newRow("an ampersand is shown as one")
        << QStringList{QStringLiteral("+R&D"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d")}
        << true << false << fill
        << QStringList{QStringLiteral("+R&&D"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d")}
        << QStringList();
    // The option gets the doubled ampersand, but the remark quotes the fill as it was given, with
    // a single one.
    QTest::newRow("the fill's ampersand is shown as one")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c")} << true
        << true << QStringLiteral("A & B")
        << QStringList{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-A && B")}
        << QStringList{QStringLiteral("10 C вопрос «Вопрос»: вариантов ответа 3, добавлены "
                                      "неверные варианты «A & B» (1)")};
}

void BankBuilderTest::choice() {
    QFETCH(QStringList, answers);
    QFETCH(bool, severalMayBeRight);
    QFETCH(bool, fit);
    QFETCH(QString, fill);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, remarks);
    ImportResult result;
    const ImportOptions options{fit, fill};
    BankBuilder builder(result, options);
    builder.begin();
    // An empty expected list stands for a question left out, for which build() must return false.
    QCOMPARE(builder.build(question(answers, severalMayBeRight)), !expected.isEmpty());
    QCOMPARE(optionsOf(result), expected);
    // The fetched column hides the helper of the same name, so the helper needs the leading "::".
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("remarks");

    QTest::newRow("one row") << QStringLiteral("Столица?")
                             << QStringList{QStringLiteral("Столица?")} << QStringList();
    // Each ampersand is doubled by itself, so a pair already in the text becomes four. The line
    // break separates the rows.
    QTest::newRow("an ampersand is shown as one")
        << QStringLiteral("Том & Джерри\nR&&D")
        << QStringList{QStringLiteral("Том && Джерри"), QStringLiteral("R&&&&D")} << QStringList();
    QTest::newRow("a character the code page lacks becomes a question mark")
        << QStringLiteral("x ≤ y\n√2") << QStringList{QStringLiteral("x ? y"), QStringLiteral("?2")}
        << QStringList{QStringLiteral("9 C вопрос «Вопрос»: в тексте есть знаки «≤» (U+2264), "
                                      "«√» (U+221A), которых нет в кодировке Windows-1251: на "
                                      "их месте будет «?»")};
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << QString::number(i);
    // The limit itself: eight rows bring no remark, and the next row of the table adds just one
    // more.
    QTest::newRow("eight rows fit the window")
        << eight.join(QLatin1Char('\n')) << eight << QStringList();
    // All nine rows are expected in the built question: the remark only warns of what will not be
    // seen, and nothing is cut.
    const QStringList nine = eight + QStringList{QStringLiteral("9")};
    QTest::newRow("a ninth row is not seen")
        << nine.join(QLatin1Char('\n')) << nine
        << QStringList{QStringLiteral("9 C вопрос «Вопрос»: в тексте 9 строк, а на экране "
                                      "помещаются 8: строки с 9-й ученик не увидит")};
}

void BankBuilderTest::text() {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, remarks);
    ImportResult result;
    const ImportOptions options;
    BankBuilder builder(result, options);
    // Four sound options, so that any remark can only come from the text.
    BankQuestion q = question(
        {QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"), QStringLiteral("-d")});
    q.text = text;
    builder.begin();
    // QVERIFY leaves the slot when the build fails, so at(0) below has a question to read.
    QVERIFY(builder.build(q));
    QStringList built;
    for (const Bytes& row : result.test.questions.at(0).text)
        built << cp1251::decode(row);
    QCOMPARE(built, rows);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::matching_data() {
    QTest::addColumn<QStringList>("pairs"); // "left=right", each on line 10, 11, …
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QStringList>("expected"); // empty when left out
    QTest::addColumn<QStringList>("remarks");

    const QStringList four{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3"),
                           QStringLiteral("d=4")};
    QTest::newRow("four pairs as they stand") << four << false << four << QStringList();
    QTest::newRow("the first four kept, a right item alone dropped")
        << QStringList{QStringLiteral("a=1"), QStringLiteral("=9"),  QStringLiteral("b=2"),
                       QStringLiteral("c=3"), QStringLiteral("d=4"), QStringLiteral("e=5")}
        << true << four
        << QStringList{QStringLiteral("5 C вопрос «Вопрос»: пар для соединения 6, оставлены "
                                      "первые четыре; отброшены «=9 как написано», «e=5 как "
                                      "написано»")};
    QTest::newRow("five pairs without --fit")
        << (four + QStringList{QStringLiteral("e=5")}) << false << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("пар для соединения 5, а в программе их ровно четыре (с "
                                      "--fit останутся первые четыре пары)")};
    QTest::newRow("a right item alone among four")
        << QStringList{QStringLiteral("a=1"), QStringLiteral("=2"), QStringLiteral("c=3"),
                       QStringLiteral("d=4")}
        << false << QStringList()
        << QStringList{QStringLiteral("11 L ") + kLeftOut +
                       QStringLiteral("правый пункт «2» без левой пары: в программе ровно четыре "
                                      "пары")};
    QTest::newRow("two left items alike")
        << QStringList{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("a=3"),
                       QStringLiteral("d=4")}
        << false << QStringList()
        << QStringList{QStringLiteral("12 L ") + kLeftOut +
                       QStringLiteral("два одинаковых пункта «a»: пары сравниваются по тексту, и "
                                      "их не различить")};
    // Both sides of a pair are doubled, as options are.
    QTest::newRow("ampersands shown as one")
        << QStringList{QStringLiteral("R&D=1"), QStringLiteral("b=2&3"), QStringLiteral("c=3"),
                       QStringLiteral("d=4")}
        << false
        << QStringList{QStringLiteral("R&&D=1"), QStringLiteral("b=2&&3"), QStringLiteral("c=3"),
                       QStringLiteral("d=4")}
        << QStringList();
}

void BankBuilderTest::matching() {
    QFETCH(QStringList, pairs);
    QFETCH(bool, fit);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, remarks);
    ImportResult result;
    const ImportOptions options{fit, QStringLiteral("Нет")};
    BankBuilder builder(result, options);
    // No answers are given: the kind set below makes the builder work from the pairs.
    BankQuestion q = question({});
    q.kind = BankQuestion::Kind::Matching;
    int line = 10;
    for (const QString& p : pairs) {
        BankPair& pair = q.pairs.emplace_back();
        // The left side ends at the first "=", and the right side is everything after it, so "=9"
        // gives an empty left and "9" on the right.
        pair.left = p.section(QLatin1Char('='), 0, 0);
        pair.right = p.section(QLatin1Char('='), 1);
        // The added words make this differ from the two sides joined, so a remark shows that it
        // quotes the pair as written.
        pair.asWritten = p + QStringLiteral(" как написано");
        pair.line = line++;
    }
    builder.begin();
    QCOMPARE(builder.build(q), !expected.isEmpty());
    QStringList built;
    // Going over all questions gives an empty list when none was built, which is what a left-out
    // row expects.
    for (const Question& made : result.test.questions)
        for (const MatchPair& p : made.pairs)
            built << cp1251::decode(p.left) + QLatin1Char('=') + cp1251::decode(p.right);
    QCOMPARE(built, expected);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::typed_data() {
    QTest::addColumn<QStringList>("answers"); // as question() takes them
    QTest::addColumn<bool>("inCapitals");
    QTest::addColumn<QString>("expected"); // empty when left out
    QTest::addColumn<QStringList>("remarks");

    QTest::newRow("kept in capitals") << QStringList{QStringLiteral("+Байкал")} << true
                                      << QStringLiteral("БАЙКАЛ") << QStringList();
    // With inCapitals false the case is untouched; otherwise the answer would become "1E5".
    QTest::newRow("a number as written")
        << QStringList{QStringLiteral("+1e5")} << false << QStringLiteral("1e5") << QStringList();
    // Unlike options and pairs, a typed answer is not doubled: a doubled one would no longer be
    // the text that the bank asks for.
    QTest::newRow("an ampersand stays one")
        << QStringList{QStringLiteral("+R&D")} << true << QStringLiteral("R&D") << QStringList();
    QTest::newRow("other right answers dropped")
        << QStringList{QStringLiteral("+Байкал"), QStringLiteral("+Baikal"), QStringLiteral("+B")}
        << true << QStringLiteral("БАЙКАЛ")
        << QStringList{QStringLiteral("11 C вопрос «Вопрос»: другие верные ответы отброшены: "
                                      "«Baikal», «B» (программа принимает один ответ)")};
    // The wrong "-6" is among those dropped, so the remark no longer calls them right answers.
    QTest::newRow("other answers dropped, not all of them right")
        << QStringList{QStringLiteral("+5"), QStringLiteral("+5.0"), QStringLiteral("-6")} << false
        << QStringLiteral("5")
        << QStringList{QStringLiteral("11 C вопрос «Вопрос»: другие ответы отброшены: «5.0», "
                                      "«6» (программа принимает один ответ)")};
    QTest::newRow("an empty answer")
        << QStringList{QStringLiteral("+")} << true << QString()
        << QStringList{QStringLiteral("10 L ") + kLeftOut + QStringLiteral("пустой ответ")};
    // An answer that cannot be encoded leaves the question out, as an option does; a "?" in its
    // place would change what counts as right.
    QTest::newRow("an answer the code page cannot hold")
        << QStringList{QStringLiteral("+√2")} << true << QString()
        << QStringList{QStringLiteral("10 L ") + kLeftOut +
                       QStringLiteral("в ответе «√2» есть знак «√» (U+221A), которого нет в "
                                      "кодировке Windows-1251")};
}

void BankBuilderTest::typed() {
    QFETCH(QStringList, answers);
    QFETCH(bool, inCapitals);
    QFETCH(QString, expected);
    QFETCH(QStringList, remarks);
    ImportResult result;
    const ImportOptions options;
    BankBuilder builder(result, options);
    BankQuestion q = question(answers);
    q.kind = BankQuestion::Kind::Typed;
    q.typedInCapitals = inCapitals;
    builder.begin();
    QCOMPARE(builder.build(q), !expected.isEmpty());
    // A question left out leaves the list empty, so it is not indexed, and an empty string is
    // compared instead.
    QCOMPARE(result.test.questions.empty() ? QString()
                                           : cp1251::decode(result.test.questions[0].answer),
             expected);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::losses_data() {
    QTest::addColumn<bool>("severalRight");
    QTest::addColumn<bool>("textFirst");
    QTest::addColumn<QStringList>("remarks"); // in the order made

    const QString pictures = QStringLiteral(
        "11 C вопрос «Вопрос»: в ответе были рисунки «b.png», «c.png»: в программе рисунков нет, "
        "на месте рисунка стоит «[рисунок …]»");
    const QString rows = QStringLiteral("11 C вопрос «Вопрос»: ответ разбит на строки; в программе "
                                        "он одна строка, переносы заменены пробелами");
    // Expected only when one answer is right: the wrong option then gives 0 points, so its -50%
    // has nowhere to go.
    const QString weight = QStringLiteral("11 C вопрос «Вопрос»: вес -50% у варианта «b» "
                                          "отброшен: в вопросе с одним верным ответом другой "
                                          "вариант даёт 0 баллов");
    const QStringList text{
        QStringLiteral("9 C вопрос «Вопрос»: в тексте был рисунок «a.png»: в программе рисунков "
                       "нет, на месте рисунка стоит «[рисунок …]»"),
        QStringLiteral("9 C вопрос «Вопрос»: в тексте приложенный файл «d.png» отброшен: в "
                       "программе рисунков нет"),
        QStringLiteral("9 C вопрос «Вопрос»: в тексте убрана разметка HTML, оставлен текст")};
    // By default the answers' remarks come before the text's; the last row turns this round with
    // textRemarksFirst and expects the same remarks.
    QTest::newRow("one right: a wrong option's weight is dropped")
        << false << false << QStringList{pictures, rows, weight} + text;
    QTest::newRow("several right: weights are kept")
        << true << false << QStringList{pictures, rows} + text;
    QTest::newRow("the text's remarks first")
        << false << true << text + QStringList{pictures, rows, weight};
}

void BankBuilderTest::losses() {
    QFETCH(bool, severalRight);
    QFETCH(bool, textFirst);
    QFETCH(QStringList, remarks);
    ImportResult result;
    const ImportOptions options;
    BankBuilder builder(result, options);
    BankQuestion q = question(
        {QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"), QStringLiteral("-d")});
    // Set apart from the answers, of which only a is right in both cases, so the style checked
    // below follows this flag and not a count of right answers.
    q.severalRight = severalRight;
    q.textRemarksFirst = textFirst;
    q.textLoss.pictures = {QStringLiteral("a.png")};
    // A file attached beside the text is named once, and only when no picture shows it.
    q.textLoss.attached = {QStringLiteral("a.png"), QStringLiteral("d.png"),
                           QStringLiteral("d.png")};
    q.textLoss.markupRemoved = true;
    q.answers[1].loss.pictures = {QStringLiteral("b.png"), QStringLiteral("c.png")};
    q.answers[1].loss.rowsJoined = true;
    // Sits on the wrong answer b. With severalRight the weight is kept, and the remark about it
    // must not appear.
    q.answers[1].weight = -50;
    builder.begin();
    QVERIFY(builder.build(q));
    QCOMPARE(result.test.questions.at(0).style,
             severalRight ? Style::SeveralRight : Style::OneRight);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::remarksBelongToTheirQuestion() {
    ImportResult result;
    const ImportOptions options{true, QStringLiteral("Нет")};
    BankBuilder builder(result, options);
    const QStringList three{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c")};
    // Three options with fitting on: each question built here is padded with one fill and so
    // leaves one remark of its own.
    builder.begin();
    QVERIFY(builder.build(question(three)));
    // The reader's own remark on the second question, then the question left out: what would
    // have changed in it is taken back, what changed in the first, which ended when it was
    // built, stays.
    builder.change(20, QStringLiteral("«Второй»"), QStringLiteral("что-то изменено"));
    // Takes back the change remark made since the last build and leaves only its own remark in its
    // place.
    builder.leaveOut(21, QStringLiteral("«Второй»"), QStringLiteral("причина"));
    builder.begin();
    BankQuestion third = question(three);
    third.line = 30;
    QVERIFY(builder.build(third));
    QCOMPARE(result.test.questions.size(), size_t(2));
    QCOMPARE(remarks(result).size(), 3);
    QCOMPARE(result.remarks[0].question, 0);
    QCOMPARE(result.remarks[1].kind, Remark::Kind::LeftOut);
    // A question left out has no place in the test, so its remark carries -1 instead of an index.
    QCOMPARE(result.remarks[1].question, -1);
    // The index counts built questions only: the third one read is the second one built, so it has
    // index 1.
    QCOMPARE(result.remarks[2].question, 1);
}

void BankBuilderTest::questionsGoToTheTaker() {
    ImportResult result;
    const ImportOptions options;
    std::vector<Question> taken;
    // Takes the question by moving it, so the vector here owns it from then on.
    const QuestionSink take = [&](Question&& q) { taken.push_back(std::move(q)); };
    BankBuilder builder(result, options, take);
    builder.begin();
    QVERIFY(builder.build(question(
        {QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"), QStringLiteral("-d")})));
    // With a taker the result holds no questions; handedOver counts those passed on instead.
    QVERIFY(result.test.questions.empty());
    QCOMPARE(result.handedOver, 1);
    QCOMPARE(taken.size(), size_t(1));
    QCOMPARE(taken[0].sourceLine, 9);
    // Index 1 is b, the right answer, so the order and the marks reach the taker unchanged.
    QVERIFY(taken[0].options[1].right);
}

// Runs the slots without a GUI application, since nothing here opens a window. The .moc file must
// be included after the class because the class is declared in this source file.
QTEST_GUILESS_MAIN(BankBuilderTest)
#include "tst_bankbuilder.moc"
