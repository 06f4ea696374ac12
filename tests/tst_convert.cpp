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
    return cp1251Text(lines + QStringList{"EXIT"});
}

QString readable(const QByteArray& questionFileBytes) {
    return cp1251::decode(
        Bytes(questionFileBytes.constData(), static_cast<size_t>(questionFileBytes.size())));
}

QChar kindLetter(Remark::Kind kind) {
    switch (kind) {
    case Remark::Kind::Note:
        return 'N';
    case Remark::Kind::Changed:
        return 'C';
    case Remark::Kind::LeftOut:
        return 'L';
    case Remark::Kind::Fatal:
        return 'F';
    }
    return '?';
}

// A remark as "line|kind|text", kind N note, C changed, L left out, F fatal.
QStringList described(const std::vector<Remark>& remarks) {
    QStringList out;
    for (const Remark& r : remarks)
        out << QString("%1|%2|%3").arg(r.line).arg(kindLetter(r.kind)).arg(r.text);
    return out;
}

// Each remark starts with the line and kind of its expectation and holds its words.
void compareRemarks(const std::vector<Remark>& remarks, const QStringList& expected) {
    const QStringList got = described(remarks);
    QVERIFY2(got.size() == expected.size(),
             qPrintable("got:\n" + got.join('\n') + "\nexpected:\n" + expected.join('\n')));
    for (qsizetype i = 0; i < got.size(); ++i) {
        const QStringList want = expected[i].split('|');
        QVERIFY2(got[i].startsWith(want[0] + '|' + want[1] + '|') && got[i].contains(want[2]),
                 qPrintable(got[i] + "\n  expected: " + expected[i]));
    }
}

void compareFile(const TestModel& test, const QStringList& lines) {
    const QByteArray got = writeQuestionFile(test);
    const QByteArray want = questionFile(lines);
    QVERIFY2(got == want, qPrintable("got:\n" + readable(got) + "\nexpected:\n" + readable(want)));
}

const QStringList kCapitalQuestion{
    "STYLE 2", "#",      "QWST:", "Столица России?", "END.", "GOTHIC:", "+",   "Москва",
    "-",       "Казань", "-",     "Самара",          "-",    "Омск",    "END."};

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

    const QStringList rivers{"STYLE 3",  "#",       "QWST:",      "Соедините реку и море",
                             "END.",     "GOTHIC:", "Волга",      "Нева",
                             "Дон",      "Енисей",  "Каспийское", "Балтийское",
                             "Азовское", "Карское", "END."};

    // What maps.
    QTest::newRow("one of four right")
        << "Столица России?{=Москва ~Казань ~Самара ~Омск}" << kCapitalQuestion << QStringList();
    QTest::newRow("partial credit dropped")
        << "Столица России?{\n=Москва\n~%50%Казань\n~Самара\n~%-25%Омск\n}" << kCapitalQuestion
        << QStringList{"3|C|вес 50% у варианта «Казань» отброшен",
                       "5|C|вес -25% у варианта «Омск» отброшен"};
    QTest::newRow("weights only, several right")
        << "Чётные числа?{~%50%2 ~%-50%3 ~%50%8 ~%-50%9}"
        << QStringList{"STYLE 1", "#",       "QWST:", "Чётные числа?",
                       "END.",    "GOTHIC:", "+",     "2",
                       "-",       "3",       "+",     "8",
                       "-",       "9",       "END."}
        << QStringList();
    QTest::newRow("weights only, one right")
        << "Простое число?{~%100%7 ~9 ~%0%15 ~%-100%21}"
        << QStringList{"STYLE 1", "#",       "QWST:", "Простое число?",
                       "END.",    "GOTHIC:", "+",     "7",
                       "-",       "9",       "-",     "15",
                       "-",       "21",      "END."}
        << QStringList();
    QTest::newRow("four pairs")
        << "Соедините реку и море{=Волга -> Каспийское =Нева -> Балтийское =Дон -> Азовское "
           "=Енисей -> Карское}"
        << rivers << QStringList();
    QTest::newRow("short answer in capitals")
        << "Самое глубокое озеро?{=Байкал}"
        << QStringList{"STYLE 4", "#",       "QWST:",  "Самое глубокое озеро?",
                       "END.",    "GOTHIC:", "БАЙКАЛ", "END."}
        << QStringList();
    QTest::newRow("further short answers dropped")
        << "Столица Японии?{\n=Токио\n=Tokyo\n=Эдо}"
        << QStringList{"STYLE 4", "#",       "QWST:", "Столица Японии?",
                       "END.",    "GOTHIC:", "ТОКИО", "END."}
        << QStringList{"3|C|другие верные ответы отброшены: «Tokyo», «Эдо»"};
    QTest::newRow("numerical without tolerance")
        << "Сколько будет 2+2?{#4}"
        << QStringList{"STYLE 4", "#",       "QWST:", "Сколько будет 2+2?",
                       "END.",    "GOTHIC:", "4",     "END."}
        << QStringList();
    QTest::newRow("numerical with zero tolerance")
        << "Сколько будет 7·8?{#=56:0#Верно!}"
        << QStringList{"STYLE 4", "#",       "QWST:", "Сколько будет 7·8?",
                       "END.",    "GOTHIC:", "56",    "END."}
        << QStringList();
    QTest::newRow("missing word")
        << "Самая длинная река Европы — {=Волга ~Дон ~Днепр ~Урал}, она впадает в Каспий."
        << QStringList{"STYLE 2", "#",
                       "QWST:",   "Самая длинная река Европы — _____, она впадает в Каспий.",
                       "END.",    "GOTHIC:",
                       "+",       "Волга",
                       "-",       "Дон",
                       "-",       "Днепр",
                       "-",       "Урал",
                       "END."}
        << QStringList();
    QTest::newRow("title, comments, feedback, category, CR LF, byte order mark")
        << "\xEF\xBB\xBF// тема: реки\r\n$CATEGORY: География\r\n\r\n::Реки::[moodle]Соедините "
           "реку и море{\r\n// пары\r\n=Волга -> Каспийское\r\n=Нева -> Балтийское\r\n=Дон -> "
           "Азовское\r\n=Енисей -> Карское\r\n####Молодцы!\r\n}\r\n"
        << rivers << QStringList{"2|N|категории в программу не переносятся"};
    QTest::newRow("escapes")
        << "Что значат \\{ и \\}\\: \\~, \\=, \\#, \\\\?\\nВторая строка{=Скобки\\: \\{\\} "
           "~Тильда \\~ ~Равно \\= ~Решётка \\##отзыв}"
        << QStringList{"STYLE 2",       "#",    "QWST:",     "Что значат { и }: ~, =, #, \\?",
                       "Вторая строка", "END.", "GOTHIC:",   "+",
                       "Скобки: {}",    "-",    "Тильда ~",  "-",
                       "Равно =",       "-",    "Решётка #", "END."}
        << QStringList();
    QTest::newRow("HTML reduced to its text")
        << "[html]<p>Столица <b>России</b>?</p><p>Выберите &laquo;один&raquo; "
           "ответ.</p>{=Москва ~Казань ~Самара ~Омск}"
        << QStringList{"STYLE 2",
                       "#",
                       "QWST:",
                       "Столица России?",
                       "Выберите «один» ответ.",
                       "END.",
                       "GOTHIC:",
                       "+",
                       "Москва",
                       "-",
                       "Казань",
                       "-",
                       "Самара",
                       "-",
                       "Омск",
                       "END."}
        << QStringList{"1|C|убрана разметка HTML"};
    QTest::newRow("HTML that holds only text")
        << "[html]Столица России?{=Москва ~Казань ~Самара ~Омск}" << kCapitalQuestion
        << QStringList();
    QTest::newRow("Markdown kept as typed")
        << "[markdown]Какое слово **главное**?{=*Первое* ~Второе ~Третье ~Четвёртое}"
        << QStringList{"STYLE 2", "#",         "QWST:", "Какое слово **главное**?",
                       "END.",    "GOTHIC:",   "+",     "*Первое*",
                       "-",       "Второе",    "-",     "Третье",
                       "-",       "Четвёртое", "END."}
        << QStringList();
    QTest::newRow("nine rows kept with a warning")
        << "1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\nНайдите девятое{=9}"
        << QStringList{"STYLE 4", "#", "QWST:",           "1",    "2",       "3", "4",   "5", "6",
                       "7",       "8", "Найдите девятое", "END.", "GOTHIC:", "9", "END."}
        << QStringList{"1|C|в тексте 9 строк, а на экране помещаются 8"};
    QTest::newRow("text character outside the code page")
        << "Найдите x, если x ≤ 2 и x > 1{#2}"
        << QStringList{"STYLE 4", "#",       "QWST:", "Найдите x, если x ? 2 и x > 1",
                       "END.",    "GOTHIC:", "2",     "END."}
        << QStringList{"1|C|знак «≤» (U+2264)"};

    // What is left out; the question after it still comes over.
    const QString next = "\n\nСамое глубокое озеро?{=Байкал}";
    const QStringList baikal{"STYLE 4", "#",       "QWST:",  "Самое глубокое озеро?",
                             "END.",    "GOTHIC:", "БАЙКАЛ", "END."};
    QTest::newRow("true or false")
        << "Волга впадает в Каспий.{T#Верно}" + next << baikal
        << QStringList{"1|L|вопрос «Волга впадает в Каспий.» не перенесён: вопрос «верно/неверно»"};
    QTest::newRow("essay") << "Опишите Байкал.{}" + next << baikal << QStringList{"1|L|эссе"};
    QTest::newRow("description") << "Дальше вопросы о реках." + next << baikal
                                 << QStringList{"1|L|это описание"};
    QTest::newRow("numerical with a tolerance")
        << "Число пи?{#3.14:0.01}" + next << baikal
        << QStringList{"1|L|числовой ответ с допуском «3.14:0.01»"};
    QTest::newRow("numerical with a range")
        << "Число от 1 до 5?{#1..5}" + next << baikal
        << QStringList{"1|L|числовой ответ с диапазоном «1..5»"};
    QTest::newRow("three options")
        << "Столица?{=Москва ~Казань ~Омск}" + next << baikal
        << QStringList{"1|L|вариантов ответа 3, а в программе их ровно четыре"};
    QTest::newRow("five options") << "Столица?{\n=Москва\n~Казань\n~Омск\n~Тверь\n~Псков\n}" + next
                                  << baikal << QStringList{"2|L|вариантов ответа 5"};
    QTest::newRow("three pairs") << "Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов}" +
                                        next
                                 << baikal << QStringList{"1|L|пар для соединения 3"};
    QTest::newRow("five pairs")
        << "Соедините{=Волга -> Каспий =Нева -> Балтика =Дон -> Азов =Обь -> Карское = -> "
           "Чёрное}" +
               next
        << baikal << QStringList{"1|L|пар для соединения 5"};
    QTest::newRow("answer character outside the code page")
        << "Корень из 4?{\n=2\n~√2\n~4\n~16\n}" + next << baikal
        << QStringList{"3|L|в ответе «√2» есть знак «√» (U+221A)"};
    QTest::newRow("item character outside the code page")
        << "Соедините{=α -> альфа =β -> бета =γ -> гамма =δ -> дельта}" + next << baikal
        << QStringList{"1|L|знак «α» (U+03B1)"};
    QTest::newRow("two equal matching items")
        << "Соедините{\n=Волга -> Каспий\n=Урал -> Каспий\n=Дон -> Азов\n=Нева -> Балтика\n}" + next
        << baikal << QStringList{"3|L|два одинаковых пункта «Каспий»"};
    QTest::newRow("several answers marked =") << "Чётные?{=2 =4 ~3 ~5}" + next << baikal
                                              << QStringList{"1|L|знаком «=» отмечены 2 варианта"};
    QTest::newRow("no right option") << "Чётные?{~%-50%1 ~3 ~5 ~7}" + next << baikal
                                     << QStringList{"1|L|ни один вариант не отмечен верным"};
    QTest::newRow("unbalanced open brace") << "Столица?{=Москва ~Казань ~Омск ~Тверь" + next
                                           << baikal << QStringList{"1|L|не закрыты знаком «}»"};
    QTest::newRow("two answer blocks") << "Столица {=Москва} и река {=Волга}" + next << baikal
                                       << QStringList{"1|L|несколько блоков ответов"};
    QTest::newRow("text line the program takes for a keyword")
        << "Что пишут в конце?\\nEND.{=Точку}" + next << baikal
        << QStringList{"1|L|строка «END.»: программа примет её за служебную"};
    QTest::newRow("title never closed") << "::Столица Столица?{=Москва ~Казань ~Омск ~Тверь}" + next
                                        << baikal << QStringList{"1|L|название не закрыто"};
    QTest::newRow("nothing to convert")
        << "// только комментарий\n\nПросто текст." << QStringList()
        << QStringList{"0|F|ни один вопрос не перенесён", "3|L|это описание"};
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

    const QStringList volga{"STYLE 2", "#",       "QWST:", "Самая длинная река Европы?",
                            "END.",    "GOTHIC:", "-",     "Дон",
                            "+",       "Волга",   "-",     "Днепр",
                            "-",       "Урал",    "END."};
    const QString volgaAiken = "Самая длинная река Европы?\nA) Дон\nB) Волга\nC) Днепр\nD) "
                               "Урал\nANSWER: B\n";
    QTest::newRow("four options with brackets") << volgaAiken << volga << QStringList();
    QTest::newRow("options with full stops, no blanks, CR LF")
        << "Самая длинная река Европы?\r\nA.Дон\r\nB.Волга\r\nC. Днепр\r\nD. Урал\r\nANSWER: "
           "B\r\n"
        << volga << QStringList();
    QTest::newRow("two questions, byte order mark")
        << "\xEF\xBB\xBF" + volgaAiken +
               "\nСтолица России?\nA) Москва\nB) Казань\nC) Самара\nD) "
               "Омск\nANSWER: A\n"
        << volga + kCapitalQuestion << QStringList();
    QTest::newRow("too few options")
        << "Столица?\nA) Москва\nB) Казань\nC) Омск\nANSWER: A\n\n" + volgaAiken << volga
        << QStringList{"1|L|вопрос «Столица?» не перенесён: вариантов ответа 3"};
    QTest::newRow("too many options")
        << "Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nE) Псков\nANSWER: A\n" + volgaAiken
        << volga << QStringList{"1|L|вариантов ответа 5"};
    QTest::newRow("no ANSWER line")
        << "Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\n\n" + volgaAiken << volga
        << QStringList{"1|L|нет строки «ANSWER:»"};
    QTest::newRow("no ANSWER line at the end")
        << volgaAiken + "\nСтолица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\n"
        << volga << QStringList{"8|L|нет строки «ANSWER:»"};
    QTest::newRow("option before any question")
        << "A) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: A\n\n" + volgaAiken << volga
        << QStringList{"1|L|вариант «A) Москва» стоит раньше текста вопроса"};
    QTest::newRow("answer letter without an option")
        << "Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: F\n" + volgaAiken << volga
        << QStringList{"6|L|буква F, а такого варианта нет"};
    QTest::newRow("option character outside the code page")
        << "Корень из 4?\nA) 2\nB) √2\nC) 4\nD) 16\nANSWER: A\n" + volgaAiken << volga
        << QStringList{"3|L|знак «√» (U+221A)"};
    QTest::newRow("nothing to convert")
        << "Просто текст.\nЕщё текст." << QStringList()
        << QStringList{"0|F|ни один вопрос не перенесён", "1|L|нет строки «ANSWER:»"};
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
        << "3|F|не в кодировке UTF-8";
    QTest::newRow("NUL bytes") << QByteArray("Вопрос?\n{=Да}\0\0\0", 24) << "2|F|нулевые байты";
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
        << "ТЕСТ.TVX" << QByteArray("anything") << int(FileFormat::QuestionFile);
    QTest::newRow("question file by its first line")
        << "test.txt" << questionFile(kCapitalQuestion) << int(FileFormat::QuestionFile);
    QTest::newRow("GIFT") << "bank.txt" << QByteArray("Q?{=A ~B}") << int(FileFormat::Gift);
    QTest::newRow("Aiken") << "bank.txt" << QByteArray("Q?\nA) a\nB) b\nANSWER: A\n")
                           << int(FileFormat::Aiken);
    QTest::newRow("escaped braces only")
        << "bank.txt" << QByteArray("Q \\{ not a block \\}") << int(FileFormat::Unknown);
    QTest::newRow("neither") << "notes.txt" << QByteArray("Просто текст\n")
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
        << QStringList{"STYLE 1", "#", "QWST:", "Чётные?", "END.", "GOTHIC:", "+",   "2",
                       "-",       "3", "+",     "8",       "+",    "4",       "END."}
        << "::Вопрос 1::Чётные?\n{\n~%33.33333%2\n~%-100%3\n~%33.33333%8\n~%33.33333%4\n}\n"
        << QStringList();
    QTest::newRow("several right, one of them")
        << QStringList{"STYLE 1", "#", "QWST:", "Простое?", "END.", "GOTHIC:", "-",   "4",
                       "+",       "7", "-",     "9",        "-",    "15",      "END."}
        << "::Вопрос 1::Простое?\n{\n~%-33.33333%4\n~%100%7\n~%-33.33333%9\n~%-33.33333%15\n}\n"
        << QStringList();
    QTest::newRow("several right, none marked")
        << QStringList{"STYLE 1", "#", "QWST:", "Нет верных", "END.", "GOTHIC:", "-",   "1",
                       "-",       "2", "-",     "3",          "-",    "4",       "END."}
        << "" << QStringList{"0|L|ни один вариант не отмечен «+»"};
    QTest::newRow("one right, control characters escaped")
        << QStringList{"STYLE 2", "#",    "QWST:",   "Что верно: {a} = ~b?",
                       "#1",      "END.", "GOTHIC:", "-",
                       "a",       "+",    "b\\c",    "-",
                       "c",       "-",    "d",       "END."}
        << "::Вопрос 1::Что верно\\: \\{a\\} \\= \\~b?\\n\\#1\n{\n~a\n=b\\\\c\n~c\n~d\n}\n"
        << QStringList();
    QTest::newRow("matching") << QStringList{"STYLE 3", "#",   "QWST:", "Соедините", "END.",
                                             "GOTHIC:", "1",   "2",     "3",         "4",
                                             "один",    "два", "три",   "четыре",    "END."}
                              << "::Вопрос 1::Соедините\n{\n=1 -> один\n=2 -> два\n=3 -> три\n=4 "
                                 "-> четыре\n}\n"
                              << QStringList();
    QTest::newRow("typed answer, text that looks like HTML")
        << QStringList{"STYLE 4", "#",       "QWST:",  "Тег <b> значит?",
                       "END.",    "GOTHIC:", "ЖИРНЫЙ", "END."}
        << "::Вопрос 1::[plain]Тег <b> значит? {=ЖИРНЫЙ}\n"
        << QStringList();
    QTest::newRow("spaces at the ends of a row")
        << QStringList{"STYLE 4", "#", "QWST:", "  Отступ", "END.", "GOTHIC:", "ДА", "END."}
        << "::Вопрос 1::  Отступ {=ДА}\n"
        << QStringList{"0|C|прочтётся из GIFT не совсем таким"};
}

void ConvertTest::giftWriter() {
    QFETCH(QStringList, lines);
    QFETCH(QString, gift);
    QFETCH(QStringList, remarks);
    // The lines are written into the model by hand: the question file reader has its own test.
    TestModel test;
    Question q;
    q.style = static_cast<Style>(lines[0].back().digitValue());
    const qsizetype textEnd = lines.indexOf("END.");
    for (qsizetype i = 3; i < textEnd; ++i)
        q.text.push_back(cp1251::encode(lines[i]));
    const QStringList rest = lines.mid(textEnd + 2);
    for (size_t i = 0; i < 4; ++i) {
        const auto at = static_cast<qsizetype>(i);
        if (q.style == Style::SeveralRight || q.style == Style::OneRight)
            q.options[i] = {cp1251::encode(rest[2 * at + 1]), rest[2 * at] == "+"};
        if (q.style == Style::Matching)
            q.pairs[i] = {cp1251::encode(rest[at]), cp1251::encode(rest[at + 4])};
    }
    if (q.style == Style::TypedAnswer)
        q.answer = cp1251::encode(rest[0]);
    test.questions.push_back(q);
    QCOMPARE(writeQuestionFile(test), questionFile(lines));

    const GiftExport out = writeGift(test);
    QCOMPARE(QString::fromUtf8(out.utf8), gift.isEmpty() ? QString() : gift + "\n");
    compareRemarks(out.remarks, remarks);
    if (remarks.isEmpty())
        QCOMPARE(readGift(out.utf8).test, test);
}

// The supported kinds go to the question file, which the program takes without an error, and
// come back from it the same.
void ConvertTest::supportedGiftComesBack() {
    const ImportResult fromGift = readGift(kSupportedGift);
    compareRemarks(fromGift.remarks, {"2|N|категории"});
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
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join('\n')));
    QCOMPARE(read.test.questions.size(), size_t(10));
    const GiftExport gift = writeGift(read.test);
    QVERIFY(gift.remarks.empty());
    QCOMPARE(gift.written, 10);
    const ImportResult back = readGift(gift.utf8);
    QVERIFY2(back.remarks.empty(), qPrintable(described(back.remarks).join('\n')));
    QCOMPARE(writeQuestionFile(back.test), sample);
}

// The four-question example reads as its questions, its empty mark line as the "-" the writer
// uses, and comes back the same from GIFT.
void ConvertTest::exampleComesBackAsTheSameQuestions() {
    QStringList lines = exampleTestLines();
    const QByteArray example = questionFile(lines.mid(0, lines.size() - 1));
    const ImportResult read = readQuestionFile(example);
    QVERIFY2(read.remarks.empty(), qPrintable(described(read.remarks).join('\n')));
    QCOMPARE(read.test.questions.size(), size_t(4));
    QCOMPARE(read.test.questions[0].sourceLine, 1);
    QCOMPARE(read.test.questions[3].sourceLine, 47);
    QCOMPARE(read.test.questions[1].text,
             (std::vector<Bytes>{cp1251::fromUtf8("Какой город"),
                                 cp1251::fromUtf8("является столицей России?")}));
    QCOMPARE(read.test.questions[3].answer, cp1251::fromUtf8("ТОКИО"));
    lines[12] = "-";
    QCOMPARE(writeQuestionFile(read.test), questionFile(lines.mid(0, lines.size() - 1)));
    const ImportResult back = readGift(writeGift(read.test).utf8);
    QVERIFY(back.remarks.empty());
    QCOMPARE(back.test, read.test);
}

// A question file with errors gives no questions; the checker's findings say why.
void ConvertTest::questionFileWithErrorsIsRefused() {
    QStringList lines = exampleTestLines();
    lines[52] = "Токио";
    const ImportResult read = readQuestionFile(questionFile(lines.mid(0, lines.size() - 1)));
    compareRemarks(read.remarks, {"53|F|Напишите «ТОКИО»"});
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
        run.err = "did not finish";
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
        << "bank.gift" << clean << QStringList{"bank.gift", "QWST.TVX"} << 0
        << QStringList{"bank.gift:2: категории"} << "qwst";
    QTest::newRow("GIFT, some left out")
        << "bank.txt" << QByteArray(clean + "\nВолга впадает в Каспий?{TRUE}\n")
        << QStringList{"bank.txt", "out.tvx"} << 1
        << QStringList{"bank.txt:27: вопрос «Волга впадает в Каспий?» не перенесён"} << "qwst";
    QTest::newRow("Aiken")
        << "bank.txt"
        << QString("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) Тверь\nANSWER: A\n").toUtf8()
        << QStringList{"bank.txt", "QWST.TVX"} << 0 << QStringList() << "qwst";
    QTest::newRow("GIFT, nothing to convert")
        << "bank.gift" << QByteArray("Верно?{T}\n") << QStringList{"bank.gift", "QWST.TVX"} << 2
        << QStringList{"bank.gift:1: вопрос «Верно?» не перенесён", "QWST.TVX не записан"} << "";
    QTest::newRow("neither format")
        << "notes.txt" << QByteArray("Просто заметки\n") << QStringList{"notes.txt", "QWST.TVX"}
        << 2 << QStringList{"notes.txt: не удалось определить формат"} << "";
    QTest::newRow("format given") << "notes.txt"
                                  << QByteArray("Столица?\nA) Москва\nB) Казань\nC) Омск\nD) "
                                                "Тверь\nANSWER: A\n")
                                  << QStringList{"notes.txt", "QWST.TVX", "--from",
                                                 "aiken",     "--to",     "qwst"}
                                  << 0 << QStringList() << "qwst";
    QTest::newRow("question file to GIFT")
        << "QWST.TVX" << assetBytes("QWST.TVX") << QStringList{"QWST.TVX", "bank.gift"} << 0
        << QStringList() << "gift";
    QTest::newRow("question file with errors")
        << "QWST.TVX" << QByteArray(assetBytes("QWST.TVX")).replace("EXIT\r\n", "")
        << QStringList{"QWST.TVX", "bank.gift"} << 2
        << QStringList{"QWST.TVX:", "строки «EXIT» тест не встретил", "bank.gift не записан"} << "";
    QTest::newRow("GIFT to GIFT") << "bank.gift" << clean
                                  << QStringList{"bank.gift", "out.gift", "--to", "gift"} << 2
                                  << QStringList{"не делается"} << "";
    QTest::newRow("unknown option")
        << "bank.gift" << clean << QStringList{"bank.gift", "out.gift", "--from", "docx"} << 2
        << QStringList{"qwst-convert ИСХОДНЫЙ ГОТОВЫЙ"} << "";
    QTest::newRow("missing input")
        << "" << QByteArray() << QStringList{"nothing.gift", "QWST.TVX"} << 2
        << QStringList{"nothing.gift: не удалось прочитать: файла нет"} << "";
    QTest::newRow("output into a missing folder")
        << "bank.gift" << clean << QStringList{"bank.gift", "no/such/QWST.TVX"} << 2
        << QStringList{"no/such/QWST.TVX: не удалось записать"} << "";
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
             qPrintable(QString("status %1\n%2").arg(run.status).arg(run.err)));
    for (const QString& m : messages)
        QVERIFY2(run.err.contains(m), qPrintable(run.err + "\n  expected: " + m));
    const QByteArray written = readFile(out);
    if (outKind.isEmpty()) {
        QVERIFY2(written == kOldOut || written == "<missing>", written.constData());
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 (inName.isEmpty() ? 0 : 1) + (outFolder ? 1 : 0)); // no temporary file left
        return;
    }
    QVERIFY(run.out.contains("перенесено вопросов"));
    if (outKind == "qwst") {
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
    QTest::newRow("folder") << "folder"
                            << "это папка";
    QTest::newRow("pipe without a writer") << "pipe"
                                           << "это не обычный файл";
    QTest::newRow("device") << "device"
                            << "это не обычный файл";
    QTest::newRow("binary garbage") << "garbage"
                                    << "не в кодировке UTF-8";
    QTest::newRow("too big") << "big"
                             << "файл больше 64 МБ";
    QTest::newRow("one line of 50 MB of braces") << "line"
                                                 << "ни один вопрос не перенесён";
}

void ConvertTest::inputThatIsNoTextFile() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString in = dir.filePath("in.gift");
    if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("in.gift"));
    } else if (kind == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(in).constData(), 0600), 0);
    } else if (kind == "device") {
        in = "/dev/zero";
    } else if (kind == "garbage") {
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919 + 13) % 251 + 5); // no NUL, mostly not UTF-8
        writeFile(in, "{" + bytes + "}");
    } else if (kind == "big") {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(65 * 1024 * 1024)); // sparse: no disk taken
    } else if (kind == "line") {
        QByteArray line(50 * 1024 * 1024, '{');
        line[1] = '~';
        writeFile(in, "Вопрос" + line);
    }
    const QString out = dir.filePath("QWST.TVX");
    writeFile(out, kOldOut);
    const ToolRun run = runTool({in, out, "--from", "gift"}, dir.path());
    QVERIFY2(run.status == 2, qPrintable(QString("status %1\n%2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(readFile(out), kOldOut);
}

QTEST_MAIN(ConvertTest)
#include "tst_convert.moc"
