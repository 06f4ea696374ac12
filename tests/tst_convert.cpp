#include "AikenReader.h"
#include "Cp1251.h"
#include "Examples.h"
#include "FileCheck.h"
#include "FileFormat.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// A question file: the given lines, then "EXIT", in code page 1251 with CR LF.
QByteArray questionFile(const QStringList& lines) {
    return cp1251Text(lines + QStringList{QStringLiteral("EXIT")});
}

QString readable(const QByteArray& questionFileBytes) {
    return cp1251::decode(
        Bytes(questionFileBytes.constData(), static_cast<size_t>(questionFileBytes.size())));
}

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
    return QLatin1Char('?');
}

// A remark as "line|kind|text", kind N note, C changed, L left out, F fatal.
QStringList described(const std::vector<Remark>& remarks) {
    QStringList out;
    for (const Remark& r : remarks)
        out << QStringLiteral("%1|%2|%3").arg(r.line).arg(kindLetter(r.kind)).arg(r.text);
    return out;
}

// Each remark starts with the line and kind of its expectation and holds its words.
void compareRemarks(const std::vector<Remark>& remarks, const QStringList& expected) {
    const QStringList got = described(remarks);
    QVERIFY2(got.size() == expected.size(),
             qPrintable(QStringLiteral("got:\n") + got.join(QLatin1Char('\n')) +
                        QStringLiteral("\nexpected:\n") + expected.join(QLatin1Char('\n'))));
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QStringList want = expected[i].split(QLatin1Char('|'));
        QVERIFY2(got[i].startsWith(want[0] + QLatin1Char('|') + want[1] + QLatin1Char('|')) &&
                     got[i].contains(want[2]),
                 qPrintable(got[i] + QStringLiteral("\n  expected: ") + expected[i]));
    }
}

void compareFile(const TestModel& test, const QStringList& lines) {
    const QByteArray got = writeQuestionFile(test);
    const QByteArray want = questionFile(lines);
    QVERIFY2(got == want, qPrintable(QStringLiteral("got:\n") + readable(got) +
                                     QStringLiteral("\nexpected:\n") + readable(want)));
}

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

class ConvertTest : public QObject {
    Q_OBJECT
private slots:
    void gift_data();
    void gift();
    void aiken_data();
    void aiken();
    void unreadableText_data();
    void unreadableText();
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
    void inputThatIsNoTextFile_data();
    void inputThatIsNoTextFile();
};

void ConvertTest::gift_data() {
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");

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
    QTest::newRow("weights only, several right")
        << QStringLiteral("Чётные числа?{~%50%2 ~%-50%3 ~%50%8 ~%-50%9}")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные числа?", "END.", "GOTHIC:", "+", "2", "-",
                      "3", "+", "8", "-", "9", "END."})
        << QStringList();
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
    QTest::newRow("numerical without tolerance")
        << QStringLiteral("Сколько будет 2+2?{#4}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Сколько будет 2+2?", "END.", "GOTHIC:", "4", "END."})
        << QStringList();
    QTest::newRow("numerical with zero tolerance")
        << QStringLiteral("Сколько будет 7·8?{#=56:0#Верно!}")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Сколько будет 7·8?", "END.", "GOTHIC:", "56", "END."})
        << QStringList();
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
    QTest::newRow("escapes")
        << QStringLiteral(
               "Что значат \\{ и \\}\\: \\~, \\=, \\#, \\\\?\\nВторая строка{=Скобки\\: \\{\\} "
               "~Тильда \\~ ~Равно \\= ~Решётка \\##отзыв}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Что значат { и }: ~, =, #, \\?", "Вторая строка",
                      "END.", "GOTHIC:", "+", "Скобки: {}", "-", "Тильда ~", "-", "Равно =", "-",
                      "Решётка #", "END."})
        << QStringList();
    QTest::newRow("HTML reduced to its text")
        << QStringLiteral("[html]<p>Столица <b>России</b>?</p><p>Выберите &laquo;один&raquo; "
                          "ответ.</p>{=Москва ~Казань ~Самара ~Омск}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Столица России?", "Выберите «один» ответ.", "END.",
                      "GOTHIC:", "+", "Москва", "-", "Казань", "-", "Самара", "-", "Омск", "END."})
        << QStringList{QStringLiteral("1|C|убрана разметка HTML")};
    QTest::newRow("HTML that holds only text")
        << QStringLiteral("[html]Столица России?{=Москва ~Казань ~Самара ~Омск}")
        << kCapitalQuestion << QStringList();
    QTest::newRow("Markdown kept as typed")
        << QStringLiteral(
               "[markdown]Какое слово **главное**?{=*Первое* ~Второе ~Третье ~Четвёртое}")
        << utf8Lines({"STYLE 2", "#", "QWST:", "Какое слово **главное**?", "END.", "GOTHIC:", "+",
                      "*Первое*", "-", "Второе", "-", "Третье", "-", "Четвёртое", "END."})
        << QStringList();
    QTest::newRow("nine rows kept with a warning")
        << QStringLiteral("1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\nНайдите девятое{=9}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "1", "2", "3", "4", "5", "6", "7", "8",
                      "Найдите девятое", "END.", "GOTHIC:", "9", "END."})
        << QStringList{QStringLiteral("1|C|в тексте 9 строк, а на экране помещаются 8")};
    QTest::newRow("text character outside the code page")
        << QStringLiteral("Найдите x, если x ≤ 2 и x > 1{#2}")
        << utf8Lines({"STYLE 4", "#", "QWST:", "Найдите x, если x ? 2 и x > 1", "END.",
                      "GOTHIC:", "2", "END."})
        << QStringList{QStringLiteral("1|C|знак «≤» (U+2264)")};

    // What is left out; the question after it still comes over.
    const QString next = QStringLiteral("\n\nСамое глубокое озеро?{=Байкал}");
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
    QTest::newRow("five pairs")
        << QStringLiteral(
               "Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов =Обь -> Карское = -> "
               "Чёрное}") +
               next
        << baikal << QStringList{QStringLiteral("1|L|пар для соединения 5")};
    QTest::newRow("answer character outside the code page")
        << QStringLiteral("Корень из 4?{\n=2\n~√2\n~4\n~16\n}") + next << baikal
        << QStringList{QStringLiteral("3|L|в ответе «√2» есть знак «√» (U+221A)")};
    QTest::newRow("item character outside the code page")
        << QStringLiteral("Соедините{=α -> альфа =β -> бета =γ -> гамма =δ -> дельта}") + next
        << baikal << QStringList{QStringLiteral("1|L|знак «α» (U+03B1)")};
    QTest::newRow("two equal matching items")
        << QStringLiteral(
               "Соедините{\n=Волга -> Каспий\n=Урал -> Каспий\n=Дон -> Азов\n=Нева -> Балтика\n}") +
               next
        << baikal << QStringList{QStringLiteral("3|L|два одинаковых пункта «Каспий»")};
    QTest::newRow("several answers marked =")
        << QStringLiteral("Чётные?{=2 =4 ~3 ~5}") + next << baikal
        << QStringList{QStringLiteral("1|L|знаком «=» отмечены 2 варианта")};
    QTest::newRow("no right option")
        << QStringLiteral("Чётные?{~%-50%1 ~3 ~5 ~7}") + next << baikal
        << QStringList{QStringLiteral("1|L|ни один вариант не отмечен верным")};
    QTest::newRow("unbalanced open brace")
        << QStringLiteral("Столица?{=Москва ~Казань ~Омск ~Тверь") + next << baikal
        << QStringList{QStringLiteral("1|L|не закрыты знаком «}»")};
    QTest::newRow("two answer blocks")
        << QStringLiteral("Столица {=Москва} и река {=Волга}") + next << baikal
        << QStringList{QStringLiteral("1|L|несколько блоков ответов")};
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
    const ImportResult result = readGift(gift.toUtf8());
    compareRemarks(result.remarks, remarks);
    compareFile(result.test, lines);
}

void ConvertTest::aiken_data() {
    QTest::addColumn<QString>("aiken");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("remarks");

    const QStringList volga =
        utf8Lines({"STYLE 2", "#", "QWST:", "Самая длинная река Европы?", "END.", "GOTHIC:", "-",
                   "Дон", "+", "Волга", "-", "Днепр", "-", "Урал", "END."});
    const QString volgaAiken =
        QStringLiteral("Самая длинная река Европы?\nA) Дон\nB) Волга\nC) Днепр\nD) "
                       "Урал\nANSWER: B\n");
    QTest::newRow("four options with brackets") << volgaAiken << volga << QStringList();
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
    QTest::newRow("answer letter without an option")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: F\n") +
               volgaAiken
        << volga << QStringList{QStringLiteral("6|L|буква F, а такого варианта нет")};
    QTest::newRow("option character outside the code page")
        << QStringLiteral("Корень из 4?\nA) 2\nB) √2\nC) 4\nD) 16\nANSWER: A\n") + volgaAiken
        << volga << QStringList{QStringLiteral("3|L|знак «√» (U+221A)")};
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
    QTest::newRow("NUL bytes") << QByteArray("Вопрос?\n{=Да}\0\0\0", 24)
                               << QStringLiteral("2|F|нулевые байты");
}

void ConvertTest::unreadableText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, remark);
    for (const ImportResult& r : {readGift(bytes), readAiken(bytes)}) {
        compareRemarks(r.remarks, {remark});
        QVERIFY(r.test.questions.empty());
        QCOMPARE(r.exitStatus(), 2);
    }
}

void ConvertTest::formats_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::newRow("question file by name")
        << QStringLiteral("ТЕСТ.TVX") << QByteArray("anything") << int(FileFormat::QuestionFile);
    QTest::newRow("question file by its first line")
        << QStringLiteral("test.txt") << questionFile(kCapitalQuestion)
        << int(FileFormat::QuestionFile);
    QTest::newRow("GIFT") << QStringLiteral("bank.txt") << QByteArray("Q?{=A ~B}")
                          << int(FileFormat::Gift);
    QTest::newRow("Aiken") << QStringLiteral("bank.txt")
                           << QByteArray("Q?\nA) a\nB) b\nANSWER: A\n") << int(FileFormat::Aiken);
    QTest::newRow("escaped braces only")
        << QStringLiteral("bank.txt") << QByteArray("Q \\{ not a block \\}")
        << int(FileFormat::Unknown);
    QTest::newRow("neither") << QStringLiteral("notes.txt") << QByteArray("Просто текст\n")
                             << int(FileFormat::Unknown);
}

void ConvertTest::formats() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QCOMPARE(int(guessFormat(name, bytes)), format);
}

// Each style in GIFT as a GIFT reader takes it back.
void ConvertTest::giftWriter_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QStringList>("remarks");
    QTest::newRow("several right: weights that add up to nothing when all are ticked")
        << utf8Lines({"STYLE 1", "#", "QWST:", "Чётные?", "END.", "GOTHIC:", "+", "2", "-", "3",
                      "+", "8", "+", "4", "END."})
        << QStringLiteral(
               "::Вопрос 1::Чётные?\n{\n~%33.33333%2\n~%-100%3\n~%33.33333%8\n~%33.33333%4\n}\n")
        << QStringList();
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
    QTest::newRow("typed answer, text that looks like HTML")
        << utf8Lines(
               {"STYLE 4", "#", "QWST:", "Тег <b> значит?", "END.", "GOTHIC:", "ЖИРНЫЙ", "END."})
        << QStringLiteral("::Вопрос 1::[plain]Тег <b> значит? {=ЖИРНЫЙ}\n") << QStringList();
    QTest::newRow("spaces at the ends of a row")
        << utf8Lines({"STYLE 4", "#", "QWST:", "  Отступ", "END.", "GOTHIC:", "ДА", "END."})
        << QStringLiteral("::Вопрос 1::  Отступ {=ДА}\n")
        << QStringList{QStringLiteral("0|C|прочтётся из GIFT не совсем таким")};
}

void ConvertTest::giftWriter() {
    QFETCH(QStringList, lines);
    QFETCH(QString, gift);
    QFETCH(QStringList, remarks);
    // The lines are written into the model by hand: the question file reader has its own test.
    TestModel test;
    Question q;
    q.style = static_cast<Style>(lines[0].back().digitValue());
    const qsizetype textEnd = lines.indexOf(QStringLiteral("END."));
    for (qsizetype i = 3; i < textEnd; ++i)
        q.text.push_back(cp1251::encode(lines[i]));
    const QStringList rest = lines.mid(textEnd + 2);
    for (size_t i = 0; i < 4; ++i) {
        const auto at = static_cast<qsizetype>(i);
        if (q.style == Style::SeveralRight || q.style == Style::OneRight)
            q.options[i] = {cp1251::encode(rest[2 * at + 1]), rest[2 * at] == QStringLiteral("+")};
        if (q.style == Style::Matching)
            q.pairs[i] = {cp1251::encode(rest[at]), cp1251::encode(rest[at + 4])};
    }
    if (q.style == Style::TypedAnswer)
        q.answer = cp1251::encode(rest[0]);
    test.questions.push_back(q);
    QCOMPARE(writeQuestionFile(test), questionFile(lines));

    const GiftExport out = writeGift(test);
    QCOMPARE(QString::fromUtf8(out.utf8), gift.isEmpty() ? QString() : gift + QStringLiteral("\n"));
    compareRemarks(out.remarks, remarks);
    if (remarks.isEmpty())
        QCOMPARE(readGift(out.utf8).test, test);
}

// The supported kinds go to the question file, which the program takes without an error, and
// come back from it the same.
void ConvertTest::supportedGiftComesBack() {
    const ImportResult fromGift = readGift(kSupportedGift);
    compareRemarks(fromGift.remarks, {QStringLiteral("2|N|категории")});
    QCOMPARE(fromGift.test.questions.size(), size_t(6));
    QCOMPARE(fromGift.exitStatus(), 0);
    const QByteArray file = writeQuestionFile(fromGift.test);
    const FileCheck check = checkQuestionBytes(file);
    QCOMPARE(check.exitStatus(), 0);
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
    QVERIFY(!sample.isEmpty());
    const ImportResult read = readQuestionFile(sample);
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join(QLatin1Char('\n'))));
    QCOMPARE(read.test.questions.size(), size_t(10));
    const GiftExport gift = writeGift(read.test);
    QVERIFY(gift.remarks.empty());
    QCOMPARE(gift.written, 10);
    const ImportResult back = readGift(gift.utf8);
    QVERIFY2(back.remarks.empty(), qPrintable(described(back.remarks).join(QLatin1Char('\n'))));
    QCOMPARE(writeQuestionFile(back.test), sample);
}

// The four-question example reads as its questions, its empty mark line as the "-" the writer
// uses, and comes back the same from GIFT.
void ConvertTest::exampleComesBackAsTheSameQuestions() {
    QStringList lines = exampleTestLines();
    const QByteArray example = questionFile(lines.mid(0, lines.size() - 1));
    const ImportResult read = readQuestionFile(example);
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join(QLatin1Char('\n'))));
    QCOMPARE(read.test.questions.size(), size_t(4));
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
    QCOMPARE(read.exitStatus(), 2);
    const GiftExport gift = writeGift(read.test);
    QCOMPARE(gift.written, 0);
}

namespace {

struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args, const QString& dir) {
    QProcess tool;
    tool.setWorkingDirectory(dir);
    tool.start(QStringLiteral(CONVERT_PATH), args);
    ToolRun run;
    if (!tool.waitForFinished(30000)) {
        tool.kill();
        tool.waitForFinished();
        run.err = QStringLiteral("did not finish");
        return run;
    }
    run.status = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -2;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

const QByteArray kOldOut = "what was there before\n";

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void ConvertTest::tool_data() {
    QTest::addColumn<QString>("inName");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("messages"); // each a piece of the error output
    QTest::addColumn<QString>("outKind");      // "qwst", "gift" or "" for untouched

    const QByteArray clean = QString::fromUtf8(kSupportedGift).toUtf8();
    QTest::newRow("GIFT, all questions")
        << QStringLiteral("bank.gift") << clean << utf8Lines({"bank.gift", "QWST.TVX"}) << 0
        << QStringList{QStringLiteral("bank.gift:2: категории")} << QStringLiteral("qwst");
    QTest::newRow("GIFT, some left out")
        << QStringLiteral("bank.txt") << QByteArray(clean + "\nВолга впадает в Каспий?{TRUE}\n")
        << utf8Lines({"bank.txt", "out.tvx"}) << 1
        << QStringList{QStringLiteral("bank.txt:27: вопрос «Волга впадает в Каспий?» не перенесён")}
        << QStringLiteral("qwst");
    QTest::newRow("Aiken")
        << QStringLiteral("bank.txt")
        << QStringLiteral("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: A\n").toUtf8()
        << utf8Lines({"bank.txt", "QWST.TVX"}) << 0 << QStringList() << QStringLiteral("qwst");
    QTest::newRow("GIFT, nothing to convert")
        << QStringLiteral("bank.gift") << QByteArray("Верно?{T}\n")
        << utf8Lines({"bank.gift", "QWST.TVX"}) << 2
        << utf8Lines({"bank.gift:1: вопрос «Верно?» не перенесён", "QWST.TVX не записан"})
        << QStringLiteral("");
    QTest::newRow("neither format")
        << QStringLiteral("notes.txt") << QByteArray("Просто заметки\n")
        << utf8Lines({"notes.txt", "QWST.TVX"}) << 2
        << QStringList{QStringLiteral("notes.txt: не удалось определить формат")}
        << QStringLiteral("");
    QTest::newRow("format given") << QStringLiteral("notes.txt")
                                  << QByteArray("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) "
                                                "Тверь\nANSWER: A\n")
                                  << utf8Lines({"notes.txt", "QWST.TVX", "--from", "aiken", "--to",
                                                "qwst"})
                                  << 0 << QStringList() << QStringLiteral("qwst");
    QTest::newRow("question file to GIFT")
        << QStringLiteral("QWST.TVX") << assetBytes("QWST.TVX")
        << utf8Lines({"QWST.TVX", "bank.gift"}) << 0 << QStringList() << QStringLiteral("gift");
    QTest::newRow("question file with errors")
        << QStringLiteral("QWST.TVX") << QByteArray(assetBytes("QWST.TVX")).replace("EXIT\r\n", "")
        << utf8Lines({"QWST.TVX", "bank.gift"}) << 2
        << utf8Lines({"QWST.TVX:", "строки «EXIT» тест не встретил", "bank.gift не записан"})
        << QStringLiteral("");
    QTest::newRow("GIFT to GIFT") << QStringLiteral("bank.gift") << clean
                                  << utf8Lines({"bank.gift", "out.gift", "--to", "gift"}) << 2
                                  << QStringList{QStringLiteral("не делается")}
                                  << QStringLiteral("");
    QTest::newRow("unknown option")
        << QStringLiteral("bank.gift") << clean
        << utf8Lines({"bank.gift", "out.gift", "--from", "docx"}) << 2
        << QStringList{QStringLiteral("qwst-convert ИСХОДНЫЙ ГОТОВЫЙ")} << QStringLiteral("");
    QTest::newRow("missing input")
        << QStringLiteral("") << QByteArray() << utf8Lines({"nothing.gift", "QWST.TVX"}) << 2
        << QStringList{QStringLiteral("nothing.gift: не удалось прочитать: файла нет")}
        << QStringLiteral("");
    QTest::newRow("output into a missing folder")
        << QStringLiteral("bank.gift") << clean << utf8Lines({"bank.gift", "no/such/QWST.TVX"}) << 2
        << QStringList{QStringLiteral("no/such/QWST.TVX: не удалось записать")}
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
    if (!inName.isEmpty())
        writeFile(dir.filePath(inName), in);
    const QString out = dir.filePath(args[1]);
    const bool outFolder = QDir(dir.path()).exists(QFileInfo(args[1]).path());
    if (outFolder)
        writeFile(out, kOldOut);
    const ToolRun run = runTool(args, dir.path());
    QVERIFY2(run.status == status,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    for (const QString& m : messages)
        QVERIFY2(run.err.contains(m), qPrintable(run.err + QStringLiteral("\n  expected: ") + m));
    const QByteArray written = readFile(out);
    if (outKind.isEmpty()) {
        QVERIFY2(written == kOldOut || written == "<missing>", written.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 (inName.isEmpty() ? 0 : 1) + (outFolder ? 1 : 0)); // no temporary file left
        return;
    }
    QVERIFY(run.out.contains(QStringLiteral("перенесено вопросов")));
    if (outKind == QStringLiteral("qwst")) {
        const FileCheck check = checkQuestionBytes(written);
        QCOMPARE(check.exitStatus(), 0);
        QVERIFY(check.reachesEnd);
    } else {
        QCOMPARE(readGift(written).test, readQuestionFile(in).test);
    }
}

// Whatever the input is, the tool answers with a message and status 2, and leaves the output
// alone.
void ConvertTest::inputThatIsNoTextFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("это папка");
    QTest::newRow("pipe without a writer")
        << QStringLiteral("pipe") << QStringLiteral("это не обычный файл");
    QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("это не обычный файл");
    QTest::newRow("binary garbage")
        << QStringLiteral("garbage") << QStringLiteral("не в кодировке UTF-8");
    QTest::newRow("too big") << QStringLiteral("big") << QStringLiteral("файл больше 64 МБ");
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
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919 + 13) % 251 + 5); // no NUL, mostly not UTF-8
        writeFile(in, "{" + bytes + "}");
    } else if (kind == QStringLiteral("big")) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(65 * 1024 * 1024)); // sparse: no disk taken
    } else if (kind == QStringLiteral("line")) {
        QByteArray line(50 * 1024 * 1024, '{');
        line[1] = '~';
        writeFile(in, "Вопрос" + line);
    }
    const QString out = dir.filePath(QStringLiteral("QWST.TVX"));
    writeFile(out, kOldOut);
    const ToolRun run =
        runTool({in, out, QStringLiteral("--from"), QStringLiteral("gift")}, dir.path());
    QVERIFY2(run.status == 2,
             qPrintable(QStringLiteral("status %1\n%2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(readFile(out), kOldOut);
}

QTEST_MAIN(ConvertTest)
#include "tst_convert.moc"
