/*
 * Checks the text records of what pupils gave for each question, from building single lines to
 * reading a damaged file back. Expected texts are written as UTF-8 and turned into CP1251 bytes by
 * cp and items, then file joins lines into a whole file image that choices::read takes apart
 * again. Tests with a _data partner run once for each of its rows and fetch the columns by name.
 * One test drives the question screens and asks what choices::given collects from them. The last
 * two work on a real file, where lines can be appended only between open and close.
 */
#include "ChoiceLines.h"
#include "Devices.h"
#include "Examples.h"
#include "IoError.h"
#include "PairSelection.h"
#include "Rig.h"
#include "StepDriver.h"
#include "TestSupport.h"

#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using choices::Given;

namespace {

// The records hold CP1251 bytes, one for each Cyrillic letter, while the literals here are UTF-8
// with two; every expected text has to pass through this before it is compared with bytes.
Bytes cp(const char* utf8) {
    return cp1251::fromUtf8(utf8);
}

// An empty string still makes an item: items({""}) has size 1 and {} has size 0. The tests rely on
// that difference, since an empty text typed and nothing chosen are different answers.
std::vector<Bytes> items(std::initializer_list<const char*> utf8) {
    std::vector<Bytes> out;
    for (const char* text : utf8)
        out.push_back(cp(text));
    return out;
}

// A whole file: the header, then each line ended by CR LF.
Bytes file(const std::vector<Bytes>& lines) {
    Bytes out = choices::headerLine() + "\r\n";
    for (const Bytes& line : lines)
        out += line + "\r\n";
    return out;
}

// The attempts shown as text, for messages that say what differs.
QString shown(const std::vector<choices::Attempt>& attempts) {
    // An attempt prints as `10 P {1/1:[x]}`: offset, name, then question/style:items. The brackets
    // keep an empty item visible as []. damagedLinesSkipped compares this very text, so a change
    // of the form here means changing its expected strings too.
    QStringList out;
    for (const auto& a : attempts) {
        QStringList questions;
        for (const Given& g : a.questions) {
            QStringList texts;
            for (const Bytes& item : g.items)
                texts << QLatin1Char('[') + cp1251::decode(item) + QLatin1Char(']');
            questions << QStringLiteral("%1/%2:%3")
                             .arg(g.question)
                             .arg(g.style)
                             .arg(texts.join(QLatin1Char(',')));
        }
        out << QStringLiteral("%1 %2 {%3}")
                   .arg(a.logOffset)
                   .arg(cp1251::decode(a.name), questions.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

// The test columns travel in a QVariant, so Given must be a declared metatype before addColumn and
// QFETCH can use it. The macro specialises a Qt template and therefore stands at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Given)

class ChoicesTest : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs a slot with its rows by name alone. Renaming one of a pair and not the other
    // leaves the test without data, and its QFETCH calls then fail.
    void roundTrip_data();
    void roundTrip();
    void lineForms_data();
    void lineForms();
    void damagedLinesSkipped_data();
    void damagedLinesSkipped();
    void givenOnTheScreen_data();
    void givenOnTheScreen();
    void fileWrittenAndReadBack();
    void fileRefusesWhatIsNoRegularFile_data();
    void fileRefusesWhatIsNoRegularFile();
};

void ChoicesTest::roundTrip_data() {
    QTest::addColumn<long long>("offset");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Given>("given");
    const auto given = [](int question, int style, std::vector<Bytes> texts) {
        return Given{question, style, std::move(texts)};
    };
    QTest::newRow("ticked options")
        << 0LL << QStringLiteral("Иванов 5А") << given(1, 1, items({"2", "8"}));
    QTest::newRow("nothing ticked") << 17LL << QStringLiteral("Петров") << given(1, 1, {});
    // One box is ticked and its caption is empty: this must come back as one empty item, not as
    // the row above with nothing ticked.
    QTest::newRow("an empty caption ticked")
        << 17LL << QStringLiteral("Петров") << given(3, 1, items({""}));
    QTest::newRow("one chosen") << 1234567LL << QStringLiteral("Сидорова 7Б")
                                << given(2, 2, items({"Москва"}));
    QTest::newRow("none chosen") << 9LL << QStringLiteral("x") << given(2, 2, {});
    QTest::newRow("pairs made") << 4096LL << QStringLiteral("Ученик")
                                << given(3, 3, items({"Италия", "Рим", "Франция", "Берлин"}));
    // The items run left, right, left, right, so these eight are the pairs a-1, b-2, a-3 and d-4.
    // The repeated "a" must stay, as nothing may be merged.
    QTest::newRow("four pairs, one item twice")
        << 4096LL << QStringLiteral("Ученик")
        << given(3, 3, items({"a", "1", "b", "2", "a", "3", "d", "4"}));
    QTest::newRow("typed") << 88LL << QStringLiteral("Ученик") << given(4, 4, items({"ТОКИО"}));
    QTest::newRow("typed nothing") << 88LL << QStringLiteral("Ученик") << given(4, 4, items({""}));
    // Mixes a real TAB, CR, LF and backslashes with the two characters \t typed as text. Those two
    // must not come back as a TAB, which works only if the backslash itself is escaped as well.
    QTest::newRow("typed tabs, backslashes, line ends")
        << 88LL << QStringLiteral("Имя\tс табуляцией\\")
        << given(12, 4, items({"\\t a\tb\\\\\r\nc\\"}));
    QTest::newRow("a style the check does not score")
        << 5LL << QStringLiteral("Ученик") << given(7, 0, {});
    // The largest unsigned 32-bit number is 4294967295, so an offset narrowed to 32 bits anywhere
    // on the way would come back changed.
    QTest::newRow("an offset past 4 GiB")
        << 5000000000LL << QStringLiteral("Ученик") << given(1, 1, items({"a", "b", "c", "d"}));
}

void ChoicesTest::roundTrip() {
    QFETCH(long long, offset);
    QFETCH(QString, name);
    QFETCH(Given, given);
    const Bytes pupil = cp1251::encode(name);
    // The lines after the row's own question show that its text ended where it should: a stray TAB
    // or line break in it would spoil what follows.
    const Given second{given.question + 1, 2, items({"второй"})};
    const Bytes bytes = file({choices::attemptLine(offset, pupil), choices::questionLine(given),
                              choices::questionLine(second), choices::attemptLine(offset, pupil)});
    // The same attempt line stands twice in the file and gives two attempts, the second without
    // questions. Equal offset and name are not merged.
    const std::vector<choices::Attempt> expected{{offset, pupil, {given, second}},
                                                 {offset, pupil, {}}};
    const auto back = choices::read(bytes);
    QVERIFY2(back == expected, qPrintable(shown(back)));
    // A field never holds a line break or the TAB that parts the fields.
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'), 5);
    // The header and four lines make five CRs, even for the row whose typed text holds a CR LF of
    // its own, because that pair is stored as escapes.
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\r'), 5);
}

void ChoicesTest::lineForms_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    const auto bytes = [](const Bytes& b) { return QByteArray::fromStdString(b); };
    QTest::newRow("header") << bytes(choices::headerLine()) << QByteArray("QWST-CHOICES 1");
    QTest::newRow("attempt") << bytes(choices::attemptLine(1234, cp("Иван\t5А\\")))
                             << QByteArray("A\t1234\t") + bytes(cp("Иван\\t5А\\\\"));
    QTest::newRow("ticked") << bytes(choices::questionLine({1, 1, items({"2", "8"})}))
                            << QByteArray("Q\t1\t1\t2\t8");
    QTest::newRow("none chosen") << bytes(choices::questionLine({2, 2, {}}))
                                 << QByteArray("Q\t2\t2");
    QTest::newRow("pair") << bytes(choices::questionLine({3, 3, items({"L", "R"})}))
                          << QByteArray("Q\t3\t3\tL\tR");
    // The TAB at the end is all that tells an empty text from no text. With it the line has one
    // empty item; without it, damagedLinesSkipped expects a style 4 line to be dropped.
    QTest::newRow("typed nothing")
        << bytes(choices::questionLine({4, 4, items({""})})) << QByteArray("Q\t4\t4\t");
    QTest::newRow("typed line ends") << bytes(choices::questionLine({4, 4, items({"a\r\nb"})}))
                                     << QByteArray("Q\t4\t4\ta\\r\\nb");
}

void ChoicesTest::lineForms() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QCOMPARE(line, expected);
}

void ChoicesTest::damagedLinesSkipped_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QByteArray head = "QWST-CHOICES 1\r\n";
    const QByteArray a = "A\t10\tP\r\n";
    const QByteArray q = "Q\t1\t1\tx\r\n";
    // Many rows put a bad line between the attempt and the good question. Getting exactly this
    // text then proves two things: the bad line added nothing, and reading went on with the line
    // after it.
    const QString one = QStringLiteral("10 P {1/1:[x]}");
    QTest::newRow("whole") << head + a + q << one;
    QTest::newRow("no header") << a + q << one;
    QTest::newRow("a header cut short") << QByteArray("QWST-CHOICES 1\n") + a + q << one;
    // A missing or cut header still lets the lines be read, but a whole header with another number
    // makes the entire file yield no attempts.
    QTest::newRow("another version") << QByteArray("QWST-CHOICES 2\r\n") + a + q << QString();
    // "Mos" may be the start of a longer word, so a line without its CR LF is dropped rather than
    // taken as what the pupil chose.
    QTest::newRow("last line cut") << head + a + q + "Q\t2\t2\tMos" << one;
    QTest::newRow("cut line ended by a bare LF") << head + a + "Q\t2\t2\tMos\n" + q << one;
    // A question needs an attempt to belong to. The first one has none and is dropped; the same
    // line after the attempt is kept, so it shows once.
    QTest::newRow("question before any attempt") << head + q + a + q << one;
    QTest::newRow("unknown tag") << head + a + "X\t1\t1\r\n" + q << one;
    QTest::newRow("bad escape") << head + a + "Q\t2\t2\ta\\x\r\n" + q << one;
    QTest::newRow("escape cut at the end") << head + a + "Q\t2\t2\ta\\\r\n" + q << one;
    // The number of items has to fit the style: two for style 2, five for style 1, an odd three
    // for style 3 and none for style 4 are each refused in these rows.
    QTest::newRow("two options for one chosen") << head + a + "Q\t2\t2\ta\tb\r\n" + q << one;
    QTest::newRow("five options ticked") << head + a + "Q\t2\t1\ta\tb\tc\td\te\r\n" + q << one;
    QTest::newRow("half a pair") << head + a + "Q\t2\t3\ta\tb\tc\r\n" + q << one;
    QTest::newRow("typed without its text") << head + a + "Q\t2\t4\r\n" + q << one;
    QTest::newRow("unknown style") << head + a + "Q\t2\t5\ta\r\n" + q << one;
    // Numbers are plain decimal digits. A sign, a leading zero or a value too large for an int,
    // such as 99999999999, drops the line.
    QTest::newRow("number with a sign") << head + a + "Q\t-2\t1\ta\r\n" + q << one;
    QTest::newRow("number with a leading zero") << head + a + "Q\t02\t1\ta\r\n" + q << one;
    QTest::newRow("number too large") << head + a + "Q\t99999999999\t1\r\n" + q << one;
    // A damaged attempt line opens no attempt, so the question after it joins the attempt at
    // offset 10, which then lists 1/1:[x] twice.
    QTest::newRow("attempt without its name")
        << head + a + q + "A\t20\r\n" + q << QStringLiteral("10 P {1/1:[x] 1/1:[x]}");
    QTest::newRow("attempt with a bad offset") << head + a + q + "A\t2x\tQ\r\n" << one;
    QTest::newRow("two attempts") << head + a + q + "A\t20\tR\r\n" + "Q\t4\t4\t\r\n"
                                  << one + QStringLiteral(" | 20 R {4/4:[]}");
}

void ChoicesTest::damagedLinesSkipped() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(shown(choices::read(bytes.toStdString())), expected);
}

void ChoicesTest::givenOnTheScreen_data() {
    // The example test with left order 1: Франция, Италия, Испания, Германия stand in soo_1,
    // soo_2, soo_4, soo_3; Париж, Рим, Мадрид, Берлин in var_1 to var_4.
    QTest::addColumn<int>("question");
    // Style 1: check boxes 1 to 4 to tick; style 2: the radio button to set; style 3:
    // "soo_n var_m" for each pair, clicked; style 4: the text typed.
    QTest::addColumn<QStringList>("picks");
    QTest::addColumn<QStringList>("expected");
    // Picks are positions, expected texts are captions: boxes 1 to 4 read 2, 3, 8 and 9 here, so
    // boxes 1 and 3 give "2" and "8".
    QTest::newRow("ticked 1 and 3") << 1 << QStringList{QStringLiteral("1"), QStringLiteral("3")}
                                    << QStringList{QStringLiteral("2"), QStringLiteral("8")};
    QTest::newRow("ticked 4 then 2, given in box order")
        << 1 << QStringList{QStringLiteral("4"), QStringLiteral("2")}
        << QStringList{QStringLiteral("3"), QStringLiteral("9")};
    QTest::newRow("nothing ticked") << 1 << QStringList() << QStringList();
    QTest::newRow("a wrong city chosen")
        << 2 << QStringList{QStringLiteral("3")} << QStringList{QStringLiteral("Самара")};
    QTest::newRow("the last chosen wins")
        << 2 << QStringList{QStringLiteral("1"), QStringLiteral("4")}
        << QStringList{QStringLiteral("Омск")};
    QTest::newRow("no city chosen") << 2 << QStringList() << QStringList();
    QTest::newRow("pairs in the order made")
        << 3 << QStringList{QStringLiteral("soo_4 var_4"), QStringLiteral("soo_1 var_1")}
        << utf8Lines({"Испания", "Берлин", "Франция", "Париж"});
    // A left click only begins a pair. Until a right item is clicked it must add nothing, or the
    // items would no longer come in twos and the reader would refuse the line.
    QTest::newRow("a left item begun, not paired")
        << 3 << QStringList{QStringLiteral("soo_2 var_2"), QStringLiteral("soo_3")}
        << utf8Lines({"Италия", "Рим"});
    QTest::newRow("no pair made") << 3 << QStringList() << QStringList();
    QTest::newRow("typed") << 4 << QStringList{QStringLiteral("ТОКИО")}
                           << QStringList{QStringLiteral("ТОКИО")};
    QTest::newRow("typed with blanks")
        << 4 << QStringList{QStringLiteral(" Осака ")} << QStringList{QStringLiteral(" Осака ")};
    // A text question always gives one item, here an empty one, while the rows with nothing chosen
    // in styles 1 to 3 expect an empty list.
    QTest::newRow("typed nothing") << 4 << QStringList() << QStringList{QString()};
}

void ChoicesTest::givenOnTheScreen() {
    QFETCH(int, question);
    QFETCH(QStringList, picks);
    QFETCH(QStringList, expected);
    Rig r(kFourQuestions);
    // Set before the first click, so that the value is already there when the order of the left
    // items is drawn; the expected pairs depend on that order.
    r.random.values = {1};
    Button4Click(r.s);
    // One press goes one question forward, so question 3 takes two. Question n of this test has
    // style n, which is why the style is compared with the question number below.
    for (int q = 1; q < question; ++q)
        Button1Click(r.s);
    const int style = r.s.state.style;
    QCOMPARE(style, question);
    const auto control = [](const QString& name) {
        for (const ControlRow& row : layout::controls())
            if (QLatin1String(row.name) == name)
                return row.id;
        return Ctl::inval;
    };
    // Boxes and buttons are numbered from 1 in the rows and from 0 in the layout arrays, hence the
    // minus 1. A pair such as "soo_4 var_4" is split at the blank and clicked left item first.
    for (const QString& pick : picks) {
        if (style == 1)
            r.window.recordChecked(layout::kCheckBoxes[pick.toUInt() - 1], true);
        else if (style == 2)
            r.window.setChecked(layout::kRadioButtons[pick.toUInt() - 1], true);
        else if (style == 4)
            r.window.recordText(Ctl::ed_text, cp1251::encode(pick));
        else
            for (const QString& item : pick.split(QLatin1Char(' ')))
                (item.startsWith(QLatin1String("soo")) ? leftItemClick : rightItemClick)(
                    r.s.state, r.window, control(item));
    }
    const Given g = choices::given(r.s.state, r.window);
    QCOMPARE(g.question, question);
    QCOMPARE(g.style, question);
    QStringList texts;
    for (const Bytes& item : g.items)
        texts << cp1251::decode(item);
    QCOMPARE(texts, expected);
}

void ChoicesTest::fileWrittenAndReadBack() {
    WorkDir dir;
    const std::string path = dir.file(choices::kFileName);
    // With a mask of 077 a file created as 0644 would end up as 0600. Finding 0644 below shows
    // that open sets the rights whatever the mask is. The mask belongs to the whole process, so
    // the old one is put back at once.
    const mode_t mask = ::umask(077);
    choices::ChoiceFile out;
    out.open(path);
    ::umask(mask);
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0644));
    QCOMPARE(dir.read(choices::kFileName), choices::headerLine() + "\r\n");
    // The file is held: a second writer is refused.
    choices::ChoiceFile second;
    // value() needs an error to be there, so a second open that went through would fail the test
    // as well as one refused with another code.
    QCOMPARE(thrownBy<IoError>([&] { second.open(path); }).value().code(), IoError::kAccessDenied);

    const Given ticked{1, 1, items({"2"})};
    out.append(choices::attemptLine(0, cp("Иванов")));
    out.append(choices::questionLine(ticked));
    out.close();
    QVERIFY(!out.isOpen());
    // A write cut short leaves a line without its end; the next open ends it with a bare LF,
    // so that it reads as cut and the lines after it stay whole.
    QFile cut(dir.path(choices::kFileName));
    QVERIFY(cut.open(QIODevice::Append));
    cut.write("Q\t2\t2\tМос");
    cut.close();
    const Given typed{4, 4, items({"ТОКИО"})};
    out.open(path);
    out.append(choices::questionLine(typed));
    out.append(choices::attemptLine(250, cp("Петров")));
    out.close();
    const Bytes bytes = dir.read(choices::kFileName);
    // The six LFs end the header, the first attempt, the ticked question, the cut line, the typed
    // question and the second attempt.
    QCOMPARE(std::count(bytes.begin(), bytes.end(), '\n'), 6);
    // The cut line is dropped and no attempt line follows it, so the typed answer written after
    // the second open still belongs to the attempt at offset 0.
    const std::vector<choices::Attempt> expected{{0, cp("Иванов"), {ticked, typed}},
                                                 {250, cp("Петров"), {}}};
    const auto back = choices::read(bytes);
    QVERIFY2(back == expected, qPrintable(shown(back)));
    QCOMPARE(thrownBy<IoError>([&] { out.append("Q\t1\t1"); }).value().code(),
             IoError::kNotOpenForOutput);
}

void ChoicesTest::fileRefusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("link to a file") << QStringLiteral("link") << 3;
    QTest::newRow("link to nowhere") << QStringLiteral("dangling") << 3;
    QTest::newRow("folder") << QStringLiteral("folder") << IoError::kAccessDenied;
    // Opening a pipe just for writing waits until somebody reads it, so the refusal has to come
    // without such a wait or this row would hang.
    QTest::newRow("named pipe") << QStringLiteral("fifo") << IoError::kAccessDenied;
    // If the device node cannot be made, the row is skipped with the reason instead of failing.
    QTest::newRow("device") << QStringLiteral("device") << IoError::kAccessDenied;
}

void ChoicesTest::fileRefusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);
    QFETCH(int, code);
    WorkDir dir;
    const std::string path = dir.file(choices::kFileName);
    // A link leads to this file. Reading "kept" from it at the end shows that nothing was written
    // or truncated through the link.
    const std::string target = dir.file("target.txt");
    dir.write("target.txt", "kept");
    if (kind == QLatin1String("link"))
        QCOMPARE(::symlink(target.c_str(), path.c_str()), 0);
    else if (kind == QLatin1String("dangling"))
        QCOMPARE(::symlink(dir.file("none.txt").c_str(), path.c_str()), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(dir.folderPath()).mkdir(QLatin1String(choices::kFileName)));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.c_str(), 0644), 0);
    else if (const QString why = makeDeviceNode(dir.path(choices::kFileName), 1, 3); !why.isEmpty())
        QSKIP(qPrintable(why));
    choices::ChoiceFile out;
    const auto error = thrownBy<IoError>([&] { out.open(path); });
    QVERIFY(error.has_value());
    QCOMPARE(error->code(), code);
    QVERIFY(!out.isOpen());
    QCOMPARE(dir.read("target.txt"), std::string("kept"));
    // An open that followed the dangling link and created its target would leave this file behind.
    QVERIFY(!QFileInfo::exists(dir.path("none.txt")));
}

// No window is shown here, as the clicks go to a model of one, so the test runs without a GUI
// application. The .moc file is included because the class with Q_OBJECT is declared in this
// source file.
QTEST_GUILESS_MAIN(ChoicesTest)
#include "tst_choices.moc"
