#include "BankBuilder.h"
#include "Cp1251.h"

#include <QTest>

// The builder behind every bank reader: what it makes of a question a reader understood.
class BankBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void text_data();
    void text();
    void remarksBelongToTheirQuestion();
    void questionsGoToTheTaker();
};

namespace {

// "+text" for a right answer, "-text" for a wrong one, each on line 10, 11, …
BankQuestion question(const QStringList& answers, bool severalMayBeRight = true) {
    BankQuestion q;
    q.text = QStringLiteral("Вопрос");
    q.name = QStringLiteral("«Вопрос»");
    q.line = 9;
    q.answersLine = 5;
    q.severalMayBeRight = severalMayBeRight;
    int line = 10;
    for (const QString& a : answers)
        q.answers.push_back({a.sliced(1), a.startsWith(QLatin1Char('+')), line++});
    return q;
}

// Each remark as "line kind text", kind one of N, C, L, F.
QStringList remarks(const ImportResult& r) {
    QStringList out;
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
    if (r.test.questions.size() != 1)
        return out;
    for (const Option& o : r.test.questions.front().options)
        out << (o.right ? QLatin1Char('+') : QLatin1Char('-')) + cp1251::decode(o.text);
    return out;
}

const QString kLeftOut = QStringLiteral("вопрос «Вопрос» не перенесён: ");

} // namespace

void BankBuilderTest::choice_data() {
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
    QTest::newRow("six fitted: every right one kept")
        << QStringList{QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"),
                       QStringLiteral("-d"), QStringLiteral("-e"), QStringLiteral("+f")}
        << true << true << fill
        << QStringList{QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"),
                       QStringLiteral("+f")}
        << QStringList{QStringLiteral("10 C вопрос «Вопрос»: вариантов ответа 6, оставлены "
                                      "четыре: верные и первые неверные; отброшены «d», «e»")};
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
    QTest::newRow("one option cannot be fitted")
        << QStringList{QStringLiteral("+a")} << true << true << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 1, а в программе их ровно четыре")};
    QTest::newRow("five right ones are too many")
        << QStringList{QStringLiteral("+a"), QStringLiteral("+b"), QStringLiteral("+c"),
                       QStringLiteral("+d"), QStringLiteral("+e")}
        << true << true << fill << QStringList()
        << QStringList{QStringLiteral("5 L ") + kLeftOut +
                       QStringLiteral("вариантов ответа 5, а в программе их ровно четыре, а "
                                      "верных из них 5")};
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
    QTest::newRow("an ampersand is shown as one")
        << QStringList{QStringLiteral("+R&D"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d")}
        << true << false << fill
        << QStringList{QStringLiteral("+R&&D"), QStringLiteral("-b"), QStringLiteral("-c"),
                       QStringLiteral("-d")}
        << QStringList();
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
    QCOMPARE(builder.build(question(answers, severalMayBeRight)), !expected.isEmpty());
    QCOMPARE(optionsOf(result), expected);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("remarks");

    QTest::newRow("one row") << QStringLiteral("Столица?")
                             << QStringList{QStringLiteral("Столица?")} << QStringList();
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
    QTest::newRow("eight rows fit the window")
        << eight.join(QLatin1Char('\n')) << eight << QStringList();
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
    BankQuestion q = question(
        {QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c"), QStringLiteral("-d")});
    q.text = text;
    builder.begin();
    QVERIFY(builder.build(q));
    QStringList built;
    for (const Bytes& row : result.test.questions.at(0).text)
        built << cp1251::decode(row);
    QCOMPARE(built, rows);
    QCOMPARE(::remarks(result), remarks);
}

void BankBuilderTest::remarksBelongToTheirQuestion() {
    ImportResult result;
    const ImportOptions options{true, QStringLiteral("Нет")};
    BankBuilder builder(result, options);
    const QStringList three{QStringLiteral("+a"), QStringLiteral("-b"), QStringLiteral("-c")};
    builder.begin();
    QVERIFY(builder.build(question(three)));
    // The reader's own remark on the second question, then the question left out: what would
    // have changed in it is taken back, what changed in the first, which ended when it was
    // built, stays.
    builder.change(20, QStringLiteral("«Второй»"), QStringLiteral("что-то изменено"));
    builder.leaveOut(21, QStringLiteral("«Второй»"), QStringLiteral("причина"));
    builder.begin();
    BankQuestion third = question(three);
    third.line = 30;
    QVERIFY(builder.build(third));
    QCOMPARE(result.test.questions.size(), size_t(2));
    QCOMPARE(remarks(result).size(), 3);
    QCOMPARE(result.remarks[0].question, 0);
    QCOMPARE(result.remarks[1].kind, Remark::Kind::LeftOut);
    QCOMPARE(result.remarks[1].question, -1);
    QCOMPARE(result.remarks[2].question, 1);
}

void BankBuilderTest::questionsGoToTheTaker() {
    ImportResult result;
    const ImportOptions options;
    std::vector<Question> taken;
    const QuestionSink take = [&](Question&& q) { taken.push_back(std::move(q)); };
    BankBuilder builder(result, options, take);
    builder.begin();
    QVERIFY(builder.build(question(
        {QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("-c"), QStringLiteral("-d")})));
    QVERIFY(result.test.questions.empty());
    QCOMPARE(result.handedOver, 1);
    QCOMPARE(taken.size(), size_t(1));
    QCOMPARE(taken[0].sourceLine, 9);
    QVERIFY(taken[0].options[1].right);
}

QTEST_GUILESS_MAIN(BankBuilderTest)
#include "tst_bankbuilder.moc"
