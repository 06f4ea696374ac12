/*
 * Drives the question-file checker from the outside: byte arrays built in memory go to the
 * encoding guess, the conversion, the check and the fixer, files in a temporary folder go to the
 * reader and the writer, and the checker program itself runs as a child process. Expected results
 * are whole texts or whole files, so a changed word in a report fails a row here. Most rows start
 * from two fixtures, a one-question typed test and a longer example test, with one line replaced
 * or cut off; the line numbers in the expected messages therefore depend on the layout of those
 * fixtures. Row data are filled in by one method and fetched by name in its partner, so the column
 * names and types of the two must agree.
 */
#include "Cp1251.h"
#include "Cp1251Conversion.h"
#include "Examples.h"
#include "Fakes.h"
#include "FileCheck.h"
#include "InputFile.h"
#include "QuestionFix.h"
#include "RegularFile.h"
#include "Rig.h"
#include "Session.h"
#include "StepDriver.h"
#include "TestSupport.h"
#include "TimeLimit.h"
#include "WorkDir.h"

#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A test of one typed-answer question.
const QStringList kTyped = utf8Lines(
    {"STYLE 4", "#", "QWST:", "Столица Японии?", "END.", "GOTHIC:", "ТОКИО", "END.", "EXIT"});

// The rows below count on its layout: 55 lines and four questions, with STYLE lines at 1, 16 and
// 32, the last answer at 53, its closing END. at 54 and EXIT at 55. If the example gains or loses
// a line, the numbers in the stopsAtLine1 and fixes rows have to move with it.
const QStringList kExample = exampleTestLines();

// Puts a byte order mark first and ends the last line with CR LF too. A QChar is one 16-bit unit,
// so its two bytes come from a shift and a mask: «Д», U+0414, becomes 04 14 in big endian and 14
// 04 in little endian.
QByteArray utf16Text(const QStringList& lines, bool bigEndian) {
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        // ASCII letters have a zero high byte. The bytes are therefore added with an explicit
        // length of 1, as a zero would end a C string.
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                         : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return out;
}

// Counts lines from 1, as the messages do, and changes its own copy of the list, so the shared
// fixtures stay whole. The line must exist: with(kTyped, 1, ...) replaces index 0, while 0 or a
// number past the end is out of range.
QStringList with(QStringList lines, int line, const QString& text) {
    lines[line - 1] = text;
    return lines;
}

// Findings or changes as "line|text".
template <typename T> QStringList listed(const std::vector<T>& items) {
    // Serves the refusals of a conversion and the refusals and changes of a fix alike, as it needs
    // no more than a `line` and a `text`. The number is filled in first: it holds no percent sign,
    // so a text with one of its own goes in last and is not searched again.
    QStringList out;
    for (const T& item : items)
        out << QStringLiteral("%1|%2").arg(item.line).arg(item.text);
    return out;
}

// The summary for kTyped once it is readable: one typed question, 20 seconds, 4 points. It ends
// with a line feed, so the line with the counts of errors and warnings follows directly.
const QString kCleanTyped =
    QStringLiteral("Вопросов: 1 (несколько верных: 0, один верный: 0, соединение: 0, "
                   "ввод ответа: 1)\n"
                   "Время на тест: 20 сек. (0 мин 20 сек)\n"
                   "Максимум баллов: 4\n");

// Closes the encoding error in the reports. It carries its own line feed: adding another one gives
// the empty line that stands before the summary, and rows that go on with more text chop it off
// first.
const QString kHowToSave =
    QStringLiteral("Сохраните файл в кодировке «Кириллица (Windows-1251)» или выполните "
                   "qwst-check --convert. Остальное проверено как после перевода\n");

// Binding is what creates the socket's node in the folder. False means the path is too long or the
// bind failed.
bool bindSocket(int sock, const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Equality is refused as well, to leave room for the closing zero, which comes from the zeroed
    // struct. With the 108 bytes Linux has here, a name of 107 bytes fits and one of 108 does not.
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::copy(name.begin(), name.end(), address.sun_path);
    return ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The files of a folder by name.
using FolderFiles = QMap<QString, QByteArray>;

// What the check is expected to say of a file taken as it was saved, without conversion: the
// questions found and the seconds they add up to.
struct StopsAtLine1 {
    int questionCount;
    int timeTotal;
};

} // namespace

// Lets the struct travel through a test data column. The macro specialises a Qt template, so it
// has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(StopsAtLine1)

class CheckFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the slots by name: `encodings_data` is not run as a test but called first to
    // fill the table, and `encodings` then runs once for each row. A slot without such a partner,
    // as fixRefused and newFilePermissions are, runs once. Renaming one half of a pair cuts the
    // test off from its rows.
    void encodings_data();
    void encodings();
    void largeFileEncoding_data();
    void largeFileEncoding();
    void conversions_data();
    void conversions();
    void stopsAtLine1_data();
    void stopsAtLine1();
    void specialFiles_data();
    void specialFiles();
    void permissionsKept_data();
    void permissionsKept();
    void wholeFileRefusals_data();
    void wholeFileRefusals();
    void fixes_data();
    void fixes();
    void fixRefused();
    void command_data();
    void command();
    void commandLine_data();
    void commandLine();
    void writeFailures_data();
    void writeFailures();
    void newFilePermissions();
};

// A file of a megabyte or more is scanned in two halves at once: the encoding, the first line
// past ASCII and every stray byte come out as from one scan, with their lines counted across
// the halves, wherever the halves meet.
void CheckFilesTest::largeFileEncoding_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<int>("line");
    QTest::addColumn<QList<QPoint>>("strays"); // line and column of each, in file order
    // Enough lines to pass a megabyte in every row: the shortest, 31 bytes of code page 1251 and a
    // line feed, already make 32 × 40000 = 1,280,000 bytes.
    constexpr int kLines = 40000;
    const QByteArray ascii = "Plain line of ASCII text, some forty bytes";
    // 22 Cyrillic letters of two bytes and 11 ASCII characters make 55 bytes, so a byte put behind
    // this text stands in column 56. Columns count bytes from 1, not letters.
    const QByteArray russian = QStringLiteral("Строка в UTF-8, около сорока байт").toUtf8();
    // The lines of a file of kLines lines, each given by `lineText`.
    const auto file = [&](const std::function<QByteArray(int)>& lineText) {
        // Lines are numbered from 1 and joined by a bare line feed, so `n` is the number a finding
        // must carry.
        QByteArray out;
        for (int n = 1; n <= kLines; ++n)
            out += lineText(n) + '\n';
        return out;
    };
    QTest::newRow("the first letter past ASCII in the second half")
        << file([&](int n) { return n == 30000 ? russian : ascii; }) << int(FileEncoding::Utf8)
        << 30000 << QList<QPoint>();
    QTest::newRow("strays in both halves")
        << file([&](int n) {
               // 0xFF occurs nowhere in UTF-8. After the four letters it stands in column 5, and
               // the Russian text behind it must still be read as whole characters.
               if (n == 100)
                   return QByteArray("abcd\xFF") + russian;
               // 0xC3 opens a character of two bytes, but a line feed follows instead of the
               // second byte, so it belongs to no character. Its column is 55 + 1 = 56.
               return n == 35000 ? russian + "\xC3" : russian;
           })
        << int(FileEncoding::Utf8) << 1
        << QList<QPoint>{{100, 5}, {35000, static_cast<int>(russian.size()) + 1}};
    // Lines of one length: the halves meet about line 20000, after a stray at a line's end.
    QList<QPoint> aboutTheMiddle;
    for (int n = 19990; n <= 20010; ++n)
        aboutTheMiddle << QPoint(n, static_cast<int>(russian.size()) + 1);
    QTest::newRow("a stray at the end of each line about the middle")
        << file([&](int n) { return n >= 19990 && n <= 20010 ? russian + "\xE0" : russian + "x"; })
        << int(FileEncoding::Utf8) << 1 << aboutTheMiddle;
    QTest::newRow("code page 1251") << file([&](int) {
        // A file taken for code page 1251 has no line to point at, hence the 0 below, and its
        // letters are not listed as strays although they do not form UTF-8.
        return cp1251Text({QStringLiteral("Строка в кодировке Windows-1251")});
    }) << int(FileEncoding::Cp1251) << 0
                                    << QList<QPoint>();
    QTest::newRow("a byte order mark, a stray in the second half")
        << QByteArray("\xEF\xBB\xBF") +
               file([&](int n) { return n == 39999 ? "\xFF" + russian : russian; })
        << int(FileEncoding::Utf8Bom) << 1 << QList<QPoint>{{39999, 1}};
}

void CheckFilesTest::largeFileEncoding() {
    QFETCH(QByteArray, file);
    QFETCH(int, encoding);
    QFETCH(int, line);
    QFETCH(QList<QPoint>, strays);
    // Checks the row, not the code: a shorter file would not reach the scan in two halves, and the
    // row would pass without testing it.
    QVERIFY(file.size() >= 1024 * 1024);
    const EncodingGuess guess = guessEncoding(file);
    QCOMPARE(int(guess.encoding), encoding);
    QCOMPARE(guess.line, line);
    // QPoint is used as a pair, x for the line and y for the column, because Qt Test can compare
    // and print lists of it. The comparison includes the order, so strays from the second half
    // must come after those from the first.
    QList<QPoint> got;
    for (const StrayByte& s : guess.strays)
        got << QPoint(s.line, s.column);
    QCOMPARE(got, strays);
}

// The check's whole output for a file in each encoding.
void CheckFilesTest::encodings_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("report");

    QTest::newRow("code page 1251")
        << cp1251Text(kTyped) << kCleanTyped + QStringLiteral("Ошибок: 0, предупреждений: 0\n");
    // "РЁ" in code page 1251 is D0 A8, which is also the UTF-8 of "Ш": one such pair among
    // many code page 1251 letters leaves the file in code page 1251.
    QTest::newRow("code page 1251 with a pair that looks like UTF-8")
        << cp1251Text(with(kTyped, 4, QStringLiteral("РЁВА — столица Японии?")))
        << kCleanTyped + QStringLiteral("Ошибок: 0, предупреждений: 0\n");
    QTest::newRow("UTF-8 with one stray byte")
        << utf8Text(kTyped).replace("ТОКИО", QStringLiteral("ТОК").toUtf8() + "\xFF" +
                                                 QStringLiteral("О").toUtf8())
        << QStringLiteral(
               "Q.TVX:4: ошибка: файл сохранён в UTF-8, а программа читает Windows-1251: ученик "
               "увидит «РЎС‚РѕР»РёС†Р° РЇРїРѕРЅРёРё?». ") +
               kHowToSave.chopped(1) +
               QStringLiteral("\n"
                              "Q.TVX:7: ошибка: в строке байт 7 (0xFF) не входит ни в один знак "
                              "UTF-8: знак на "
                              "этом месте испорчен, наберите его заново\n"
                              "\n") +
               kCleanTyped.chopped(0) + QStringLiteral("Ошибок: 2, предупреждений: 0\n");
    // 0xC0 occurs nowhere in UTF-8, and 0xBF can only continue a character, while «О» before it is
    // complete. The word takes bytes 2 to 11, which puts the strays at 1 and 12; both go into one
    // message in the plural, so the count is again two errors.
    QTest::newRow("UTF-8 with two stray bytes in a line")
        << utf8Text(kTyped).replace("ТОКИО", "\xC0" + QStringLiteral("ТОКИО").toUtf8() + "\xBF")
        << QStringLiteral(
               "Q.TVX:4: ошибка: файл сохранён в UTF-8, а программа читает Windows-1251: ученик "
               "увидит «РЎС‚РѕР»РёС†Р° РЇРїРѕРЅРёРё?». ") +
               kHowToSave.chopped(1) +
               QStringLiteral(
                   "\n"
                   "Q.TVX:7: ошибка: в строке байты 1 (0xC0), 12 (0xBF) не входят ни в один знак "
                   "UTF-8: "
                   "знаки на этих местах испорчены, наберите их заново\n"
                   "\n") +
               kCleanTyped + QStringLiteral("Ошибок: 2, предупреждений: 0\n");
    QTest::newRow("byte order mark")
        << "\xEF\xBB\xBF" + utf8Text(kTyped)
        << QStringLiteral(
               "Q.TVX:1: ошибка: файл сохранён в UTF-8 с меткой порядка байтов (BOM): перед первой "
               "строкой стоят лишние байты, и тест остановится на ней, а русские буквы ученик "
               "увидит искажёнными. ") +
               kHowToSave +
               QStringLiteral(
                   "\n"
                   "В таком виде тест остановится на строке 1: ученик увидит пустой вопрос, каждое "
                   "нажатие «Вперед» будет начислять баллы, и кончится тест только по времени (20 "
                   "сек.).\n"
                   "После перевода в Windows-1251:\n") +
               kCleanTyped + QStringLiteral("Ошибок: 1, предупреждений: 0\n");
    // The common tail of both UTF-16 reports. It begins with a colon because the rows put the name
    // of the encoding in front. Unlike the file with a byte order mark, no «#» line is found here,
    // so the time is 0 and the countdown cannot end the test.
    const QString utf16 =
        QStringLiteral(
            ": программа не узнает в нём ни одной строки теста, и ученик увидит пустой вопрос. ") +
        kHowToSave +
        QStringLiteral(
            "\n"
            "В таком виде тест остановится на строке 1 и не кончится никогда: программа не найдёт "
            "в файле ни одной строки «#», и времени на тест у неё 0 сек.; ученик увидит пустой "
            "вопрос, а каждое нажатие «Вперед» будет начислять баллы.\n"
            "После перевода в Windows-1251:\n") +
        kCleanTyped + QStringLiteral("Ошибок: 1, предупреждений: 0\n");
    QTest::newRow("UTF-16") << utf16Text(kTyped, false)
                            << QStringLiteral(
                                   "Q.TVX:1: ошибка: файл сохранён в UTF-16 («Юникод»)") +
                                   utf16;
    QTest::newRow("UTF-16 big endian")
        << utf16Text(kTyped, true)
        << QStringLiteral("Q.TVX:1: ошибка: файл сохранён в UTF-16 BE («Юникод big endian»)") +
               utf16;
}

void CheckFilesTest::encodings() {
    QFETCH(QByteArray, file);
    QFETCH(QString, report);
    // Nothing is read from disk: the name is passed for the messages alone.
    QCOMPARE(formatCheck(checkQuestionBytes(file), QStringLiteral("Q.TVX")), report);
}

void CheckFilesTest::conversions_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QStringList>("refusals");

    // The mark is dropped and the line ends are kept. The digit 1 is written as \x31 because
    // "\xB91" would be read as a single, longer escape.
    QTest::newRow("UTF-16") << utf16Text(utf8Lines({"STYLE 4", "Ёж №1"}), false)
                            << QByteArray("STYLE 4\r\n\xA8\xE6 \xB9\x31\r\n") << QStringList();
    QTest::newRow("UTF-16 big endian")
        << utf16Text(utf8Lines({"Да"}), true) << QByteArray("\xC4\xE0\r\n") << QStringList();
    // One character without a place refuses the whole file: no bytes come back, and the message
    // counts lines and positions from 1.
    QTest::newRow("UTF-16 with a character without a place")
        << utf16Text(utf8Lines({"#", "Öl"}), false) << QByteArray()
        << QStringList{
               QStringLiteral("2|знак «Ö» (U+00D6) в позиции 1: его нет в кодировке Windows-1251")};
    QTest::newRow("UTF-16 cut in a character")
        << utf16Text(utf8Lines({"#", "Да"}), false) + "\x41" << QByteArray()
        << QStringList{
               QStringLiteral("3|файл обрывается посреди знака UTF-16: последний байт лишний")};
    // «Да» takes four bytes, so 0xE0 is byte 5; it announces two more bytes, and a carriage return
    // follows instead. The last line has no line end, which must make no difference.
    QTest::newRow("UTF-8 with a stray byte")
        << QByteArray("#\r\n") + QStringLiteral("Да").toUtf8() + "\xE0\r\n" +
               QStringLiteral("Нет").toUtf8()
        << QByteArray()
        << QStringList{QStringLiteral(
               "2|в строке байт 5 (0xE0) не входит ни в один знак UTF-8: знак на этом "
               "месте испорчен, наберите его заново")};
    QTest::newRow("code page 1251")
        << cp1251Text(utf8Lines({"#", "Да", "Нет"})) << QByteArray()
        << QStringList{
               QStringLiteral("2|строка не в кодировке UTF-8: файл, видимо, уже в Windows-1251, и "
                              "переводить его не нужно")};
    // ASCII has the same bytes in both encodings, so the conversion succeeds and returns its
    // input. An empty list of refusals, not a change in the bytes, is the sign of success.
    QTest::newRow("plain ASCII") << QByteArray("#\r\nEXIT\r\n") << QByteArray("#\r\nEXIT\r\n")
                                 << QStringList();
}

void CheckFilesTest::conversions() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QStringList, refusals);
    const Conversion c = toCp1251(from);
    // Both parts are compared in every row, so a refusal that still handed out half-converted
    // bytes would fail.
    QCOMPARE(c.bytes, to);
    QCOMPARE(listed(c.refusals), refusals);
}

// What the summary says of a file with a byte order mark or in UTF-16 is what the program does
// with it: it stops on line 1, each forward press scores, and the countdown ends the test only
// when there is time to count down.
void CheckFilesTest::stopsAtLine1_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<StopsAtLine1>("expected");
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + utf8Text(kExample) << StopsAtLine1{4, 80};
    QTest::newRow("UTF-16") << utf16Text(kExample, false) << StopsAtLine1{0, 0};
    QTest::newRow("UTF-16 big endian") << utf16Text(kExample, true) << StopsAtLine1{0, 0};
}

void CheckFilesTest::stopsAtLine1() {
    QFETCH(QByteArray, file);
    QFETCH(StopsAtLine1, expected);
    const FileCheck check = checkQuestionBytes(file);
    // Has a value here because the file as saved behaves otherwise than the converted one; it must
    // be checked before the dereferences below.
    QVERIFY(check.asSaved.has_value());
    QCOMPARE(check.asSaved->questionCount, expected.questionCount);
    QCOMPARE(check.asSaved->timeTotal, expected.timeTotal);

    // From here the same bytes go through the program's own session, so the forecast of the check
    // is held against what really happens.
    Rig r(file.toStdString(), {"close;"});
    Session& s = r.s;
    Button4Click(s);
    QCOMPARE(s.question_reader.linesRead(), size_t(1));
    QCOMPARE(s.state.time_total, expected.timeTotal);
    // The score grows by 4 with each press, 4, 8, 12, while neither the line nor the question
    // number moves.
    for (int press = 1; press <= 3; ++press) {
        Button1Click(s);
        QCOMPARE(s.question_reader.linesRead(), size_t(1));
        QCOMPARE(s.state.question_no, 0);
        QCOMPARE(s.state.score, 4 * press);
    }
    // The bound is for the UTF-16 rows, where the countdown does not stop the session and the loop
    // would not end by itself. It leaves ample ticks for the 80 seconds of the other row to run
    // out.
    for (int tick = 0; tick < 1000 && s.state.running; ++tick)
        Timer1Timer(s);
    // With no time to count, the session must still be running after the last tick; with 80
    // seconds it must have stopped.
    QCOMPARE(s.state.running, expected.timeTotal == 0);
    r.log.close_log();
}

void CheckFilesTest::specialFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("named pipe") << QStringLiteral("fifo")
                                << QStringLiteral("это именованный канал, а не обычный файл");
    QTest::newRow("device") << QStringLiteral("/dev/zero")
                            << QStringLiteral("это устройство, а не обычный файл");
    QTest::newRow("folder") << QStringLiteral("dir")
                            << QStringLiteral("это папка, а не обычный файл");
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("нет такого файла");
    QTest::newRow("socket") << QStringLiteral("socket")
                            << QStringLiteral("это сокет, а не обычный файл");
    // Here a part of the path is a regular file. The system reports this with another error than
    // for a missing name, but the user reads the same words.
    QTest::newRow("a file where a folder should be")
        << QStringLiteral("plain/Q.TVX") << QStringLiteral("нет такого файла");
}

// A file that is no regular file is refused at its open: a pipe without a writer would wait
// forever, /dev/zero never ends.
void CheckFilesTest::specialFiles() {
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    WorkDir dir;
    QString path = kind;
    // Opened in every row, though one alone binds it. The guard closes it also when a failed
    // QVERIFY or QCOMPARE leaves the method early.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(sock >= 0);
    const auto closeSocket = qScopeGuard([sock] { ::close(sock); });
    // Prepares the one node that the row is about. "missing" and "/dev/zero" match no branch: the
    // first must not exist, the second is the system's own.
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(dir.path("fifo")).constData(), 0600), 0);
    else if (kind == QStringLiteral("dir"))
        QVERIFY(QDir().mkdir(dir.path("dir")));
    else if (kind == QStringLiteral("socket"))
        QVERIFY(bindSocket(sock, dir.path("socket")));
    else if (kind == QStringLiteral("plain/Q.TVX"))
        dir.write("plain", "EXIT\r\n");
    // An absolute kind is used as it stands; the others are names inside the temporary folder.
    if (!path.startsWith(QLatin1Char('/')))
        path = dir.path(qPrintable(kind));
    const RegularFile file = readRegularFile(path);
    QCOMPARE(file.error, refusal);
    QVERIFY(file.bytes.isEmpty());
    // The converters and the editor read through their own limit, in the same words.
    QCOMPARE(readInputFile(path).error, refusal);
    const FileCheck check = checkQuestionFile(path);
    // With no bytes to look at, the report is a single line without a line number or a summary,
    // and it still counts as an error.
    QCOMPARE(formatCheck(check, QStringLiteral("Q.TVX")),
             QStringLiteral("Q.TVX: ошибка: не удалось открыть файл: ") + refusal +
                 QStringLiteral("\n"));
    QCOMPARE(check.exitStatus(), FileCheck::Status::Errors);
}

void CheckFilesTest::permissionsKept_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("given"); // off: the writer is given no permissions
    QTest::newRow("over the file, 0640") << true << 0640 << true;
    QTest::newRow("over the file, 0600") << true << 0600 << true;
    // 0604 lets others read but not the group, which the usual umasks do not give a new file, so a
    // match shows that the mode came from the source file.
    QTest::newRow("a new file, 0604") << false << 0604 << true;
    QTest::newRow("over the file, none given: its own 0640 kept") << true << 0640 << false;
}

void CheckFilesTest::permissionsKept() {
    QFETCH(bool, exists);
    QFETCH(int, mode);
    QFETCH(bool, given);
    WorkDir dir;
    dir.write("A.TVX", cp1251Text(kTyped).toStdString());
    // Set after the file is written, so the umask of the machine running the test has no say in
    // the mode.
    QCOMPARE(::chmod(QFile::encodeName(dir.path("A.TVX")).constData(), static_cast<mode_t>(mode)),
             0);
    // The source is always A.TVX. When the target is A.TVX too, the file is replaced by one with
    // its own permissions; otherwise they are carried over to B.TVX.
    const RegularFile source = readRegularFile(dir.path("A.TVX"));
    QVERIFY(source.ok());
    const char* target = exists ? "A.TVX" : "B.TVX";
    // An empty string is the writer's way of saying that it succeeded.
    QCOMPARE(given ? writeWholeFile(dir.path(target), "EXIT\r\n", source.permissions)
                   : writeWholeFile(dir.path(target), "EXIT\r\n"),
             QString());
    QCOMPARE(dir.read(target), std::string("EXIT\r\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(dir.path(target)).constData(), &st), 0);
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type,
    // which st_mode holds as well.
    QCOMPARE(static_cast<int>(st.st_mode & 07777), mode);
}

// What the whole-file writer refuses to replace stays what it was: a device node stays a device
// (replacing it would leave a regular file in its place), the input stays the input.
void CheckFilesTest::wholeFileRefusals_data() {
    // Tells the test what to build and also which options to use: a name that ends in "no replace"
    // turns replacing off.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::newRow("device node") << QStringLiteral("device") << QStringLiteral("это устройство");
    QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("именованный канал");
    QTest::newRow("folder") << QStringLiteral("dir") << QStringLiteral("это папка");
    QTest::newRow("the input itself")
        << QStringLiteral("input") << QStringLiteral("тот же файл, что и исходный");
    QTest::newRow("the input by a hard link")
        << QStringLiteral("hardlink") << QStringLiteral("тот же файл, что и исходный");
    QTest::newRow("the input by a symbolic link")
        << QStringLiteral("symlink") << QStringLiteral("тот же файл, что и исходный");
    QTest::newRow("another file, replace off")
        << QStringLiteral("other, no replace") << QStringLiteral("файл уже есть");
    QTest::newRow("another file") << QStringLiteral("other") << QString();
    QTest::newRow("a new file, replace off") << QStringLiteral("new, no replace") << QString();
}

void CheckFilesTest::wholeFileRefusals() {
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    WorkDir dir;
    dir.write("IN.TVX", "EXIT\r\n");
    dir.write("OTHER.TVX", "old\r\n");
    // Read before anything else is made, because the identity taken here is what the writer
    // compares its target with.
    const RegularFile input = readRegularFile(dir.path("IN.TVX"));
    QVERIFY(input.ok());
    const QByteArray in = QFile::encodeName(dir.path("IN.TVX"));
    // The rows for a device, a pipe, a folder and the two links create OUT; those for the input
    // and for OTHER.TVX point the path elsewhere; the row for a new file leaves OUT missing.
    QString path = dir.path("OUT");
    const QByteArray out = QFile::encodeName(path);
    WholeFileOptions options;
    options.notOver = input.identity;
    // Making a device node takes privileges that an ordinary user lacks, so the row is skipped
    // then instead of failing.
    if (target == QStringLiteral("device")) {
        // A node of the test's own, a copy of /dev/null's numbers; never the machine's devices.
        if (::mknod(out.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node is not permitted here");
    } else if (target == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(out.constData(), 0600), 0);
    } else if (target == QStringLiteral("dir")) {
        QVERIFY(QDir().mkdir(path));
    } else if (target == QStringLiteral("input")) {
        // Spelled differently from the path that was read, so comparing the two names would not
        // find them equal; the identity of the file has to.
        path = dir.folderPath() + QStringLiteral("/./IN.TVX");
    } else if (target == QStringLiteral("hardlink")) {
        QCOMPARE(::link(in.constData(), out.constData()), 0);
    } else if (target == QStringLiteral("symlink")) {
        QCOMPARE(::symlink(in.constData(), out.constData()), 0);
    } else if (target.startsWith(QStringLiteral("other"))) {
        path = dir.path("OTHER.TVX");
    }
    // Stays on for the pipe, the folder, the links and the like, so their refusal has to come from
    // what the target is and not from its mere presence.
    options.replace = !target.endsWith(QStringLiteral("no replace"));
    // lstat looks at a symbolic link itself. With stat the link row would see IN.TVX, and a link
    // replaced by a regular file could go unnoticed.
    struct stat before {};
    const bool existed = ::lstat(QFile::encodeName(path).constData(), &before) == 0;
    const QString error = writeWholeFile(path, "new\r\n", options);
    if (refusal.isEmpty()) {
        QCOMPARE(error, QString());
        QCOMPARE(readRegularFile(path).bytes, QByteArray("new\r\n"));
        return;
    }
    QVERIFY2(error.contains(refusal), qPrintable(error));
    // The question asked in advance must give the same words as the attempt to write, so a caller
    // can warn before it starts.
    QCOMPARE(wholeFileRefusal(path, options), error);
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // Asked for here and not earlier, because the row for a new file rightly has nothing to begin
    // with.
    QVERIFY(existed);
    // The same type, permissions and inode mean the node was neither rewritten as another kind of
    // file nor swapped for a new one under the same name.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(dir.read("IN.TVX"), std::string("EXIT\r\n"));
    QCOMPARE(dir.read("OTHER.TVX"), std::string("old\r\n"));
    // Only what was there is left: no temporary file beside it.
    QCOMPARE(QDir(dir.folderPath())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                 .size(),
             target == QStringLiteral("input") || target.startsWith(QStringLiteral("other")) ? 2
                                                                                             : 3);
}

void CheckFilesTest::fixes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QStringList>("changes");

    // The goal of most rows: one line of the example is damaged, and the fixer must give back the
    // example byte for byte.
    const QByteArray example = cp1251Text(kExample);
    const auto in = [](const QStringList& lines, int line, const QString& text) {
        return cp1251Text(with(lines, line, text));
    };
    QTest::newRow("blank after a style line")
        << in(kExample, 16, QStringLiteral("STYLE 2 ")) << example
        << QStringList{
               QStringLiteral("16|строка «STYLE 2 » заменена на «STYLE 2» (пробелы по краям)")};
    QTest::newRow("keyword in small letters")
        << in(kExample, 3, QStringLiteral("Qwst:")) << example
        << QStringList{QStringLiteral("3|строка «Qwst:» заменена на «QWST:» (строчные буквы)")};
    // The «Т» in the damaged word is Cyrillic and looks the same as the Latin T. The message can
    // show no difference between the two words, so the reason in brackets has to name it.
    QTest::newRow("Cyrillic letters in a keyword")
        << in(kExample, 32, QStringLiteral("SТYLE 3")) << example
        << QStringList{
               QStringLiteral("32|строка «SТYLE 3» заменена на «STYLE 3» (русские буквы вместо "
                              "латинских)")};
    // A tab cannot be seen in a message, so it is printed as [Tab], and it has a reason of its
    // own, apart from blanks.
    QTest::newRow("tab behind the END. that closes a text")
        << in(kExample, 21, QStringLiteral("END.\t")) << example
        << QStringList{
               QStringLiteral("21|строка «END.[Tab]» заменена на «END.» (табуляция по краям)")};
    // Three faults in one line make one change with three reasons, in a fixed order: edges, small
    // letters, Cyrillic letters.
    QTest::newRow("everything wrong with GOTHIC:")
        << in(kExample, 22, QStringLiteral(" gотhic: ")) << example
        << QStringList{QStringLiteral(
               "22|строка « gотhic: » заменена на «GOTHIC:» (пробелы по краям, строчные "
               "буквы, русские буквы вместо латинских)")};
    QTest::newRow("+ with a blank")
        << in(kExample, 11, QStringLiteral("+ ")) << example
        << QStringList{QStringLiteral("11|строка «+ » заменена на «+» (пробелы по краям)")};
    QTest::newRow("end of the options in small letters")
        << in(kExample, 31, QStringLiteral("end.")) << example
        << QStringList{QStringLiteral("31|строка «end.» заменена на «END.» (строчные буквы)")};
    QTest::newRow("end of the matching items in small letters")
        << in(kExample, 46, QStringLiteral("End.")) << example
        << QStringList{QStringLiteral("46|строка «End.» заменена на «END.» (строчные буквы)")};
    QTest::newRow("EXIT in small letters")
        << in(kExample, 55, QStringLiteral("exit")) << example
        << QStringList{QStringLiteral("55|строка «exit» заменена на «EXIT» (строчные буквы)")};
    QTest::newRow("no closing line after the last typed answer")
        << cp1251Text(kExample.mid(0, 53) + QStringList{QStringLiteral("EXIT")}) << example
        << QStringList{QStringLiteral(
               "53|после ответа «ТОКИО» вставлена замыкающая строка «END.»: программа "
               "пропускает строку после ответа не глядя, и без неё «EXIT» пропадёт, а "
               "тест кончится только по времени")};
    QTest::newRow("no EXIT") << cp1251Text(kExample.mid(0, 54)) << example
                             << QStringList{QStringLiteral(
                                    "55|в конце теста добавлена строка «EXIT»: без неё "
                                    "тест кончается только по времени")};
    QTest::newRow("no EXIT, no line end on the last line")
        << cp1251Text(kExample.mid(0, 54)).chopped(2) << example
        << QStringList{QStringLiteral(
               "55|в конце теста добавлена строка «EXIT»: без неё тест кончается только "
               "по времени")};
    // The new line goes behind the last line with text, in front of the empty ones, which are
    // kept.
    QTest::newRow("no EXIT before empty lines")
        << cp1251Text(kExample.mid(0, 54) + utf8Lines({"", ""}))
        << cp1251Text(kExample + utf8Lines({"", ""}))
        << QStringList{QStringLiteral(
               "55|в конце теста добавлена строка «EXIT»: без неё тест кончается только "
               "по времени")};
    QTest::newRow("no closing line and no EXIT, bare line feeds")
        << cp1251Text(kTyped.mid(0, 7), "\n") << cp1251Text(kTyped, "\n")
        << utf8Lines({"7|после ответа «ТОКИО» вставлена замыкающая строка «END.»: программа "
                      "пропускает строку после ответа не глядя, и без неё «EXIT» пропадёт, а "
                      "тест кончится только по времени",
                      "8|в конце теста добавлена строка «EXIT»: без неё тест кончается только по "
                      "времени"});
    QTest::newRow("byte order mark")
        << "\xEF\xBB\xBF" + utf8Text(with(kExample, 1, QStringLiteral("style 1"))) << example
        << utf8Lines({"0|файл переведён из UTF-8 в Windows-1251",
                      "1|убрана метка порядка байтов (BOM) перед "
                      "первой строкой",
                      "1|строка «style 1» заменена на «STYLE 1» "
                      "(строчные буквы)"});
    // Behind the mark there is nothing but ASCII, so no conversion is reported, just the removal
    // of three bytes.
    QTest::newRow("byte order mark in front of ASCII")
        << QByteArray("\xEF\xBB\xBF") +
               "STYLE 4\r\n#\r\nQWST:\r\nEND.\r\nGOTHIC:\r\nA\r\nEND.\r\nEXIT\r\n"
        << QByteArray("STYLE 4\r\n#\r\nQWST:\r\nEND.\r\nGOTHIC:\r\nA\r\nEND.\r\nEXIT\r\n")
        << QStringList{QStringLiteral("1|убрана метка порядка байтов (BOM) перед первой строкой")};
    QTest::newRow("UTF-8") << utf8Text(kExample) << example
                           << QStringList{
                                  QStringLiteral("0|файл переведён из UTF-8 в Windows-1251")};
    QTest::newRow("UTF-16") << utf16Text(kExample, false) << example
                            << QStringList{QStringLiteral(
                                   "0|файл переведён из UTF-16 («Юникод») в Windows-1251")};
    QTest::newRow("UTF-16 big endian")
        << utf16Text(kExample, true) << example
        << QStringList{QStringLiteral(
               "0|файл переведён из UTF-16 BE («Юникод big endian») в Windows-1251")};
    QTest::newRow("past a stall")
        << cp1251Text(
               with(with(kExample, 16, QStringLiteral("STYLE 5")), 32, QStringLiteral("style 3")))
        << cp1251Text(with(kExample, 16, QStringLiteral("STYLE 5")))
        << QStringList{
               QStringLiteral("32|строка «style 3» заменена на «STYLE 3» (строчные буквы)")};

    // What needs the teacher's judgement stays.
    for (const auto& [name, lines] : std::initializer_list<std::pair<const char*, QStringList>>{
             {"answer in small letters", with(kExample, 53, QStringLiteral("Токио"))},
             {"empty line between questions",
              kExample.mid(0, 15) + QStringList{QStringLiteral("")} + kExample.mid(15)},
             {"a text line end. before more text", with(kExample, 19, QStringLiteral("end."))},
             {"an option text exit", with(kExample, 24, QStringLiteral("exit"))},
             {"no closing line after a typed answer inside the test",
              kExample.mid(46, 7) + kExample},
             {"no answer after the last GOTHIC:",
              kExample.mid(0, 52) + utf8Lines({"END.", "EXIT"})},
             {"a misspelt keyword", with(kExample, 18, QStringLiteral("QWST"))},
             {"a mark line end. before an option text", with(kExample, 13, QStringLiteral("end."))},
         }) {
        // The same bytes serve as input and as expected result, with no change listed: the fixer
        // must recognise by the place of a line that it is a text or an answer, or that the right
        // repair is open. An «end.» inside a question's text, for example, may be meant as text.
        const QByteArray bytes = cp1251Text(lines);
        QTest::newRow(name) << bytes << bytes << QStringList();
    }
}

void CheckFilesTest::fixes() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, fixed);
    QFETCH(QStringList, changes);
    const QuestionFix fix = fixQuestionBytes(file);
    // A file with nothing to fix is a success too, with an empty list of changes and its own bytes
    // as the result.
    QVERIFY(fix.ok());
    QCOMPARE(listed(fix.changes), changes);
    QCOMPARE(fix.bytes, fixed);
}

void CheckFilesTest::fixRefused() {
    // The arrow follows seven letters and a blank, hence position 9. One character without a place
    // stops the whole fix, so the caller gets no bytes that it could write by mistake.
    const QuestionFix fix =
        fixQuestionBytes(utf8Text(with(kTyped, 4, QStringLiteral("Столица → Япония?"))));
    QVERIFY(!fix.ok());
    QCOMPARE(listed(fix.refusals),
             QStringList{QStringLiteral(
                 "4|знак «→» (U+2192) в позиции 9: его нет в кодировке Windows-1251")});
    QVERIFY(fix.bytes.isEmpty());
}

// The command itself: what it prints, what it leaves in the folder, how it exits.
void CheckFilesTest::command_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("out");
    QTest::addColumn<FolderFiles>("after"); // every file of the folder
    QTest::addColumn<int>("status");

    const QByteArray good = cp1251Text(kTyped);
    const QByteArray blank = cp1251Text(with(kTyped, 1, QStringLiteral("STYLE 4 ")));
    const QString cleanReport = kCleanTyped + QStringLiteral("Ошибок: 0, предупреждений: 0\n");
    const QString fixList =
        QStringLiteral("Q.TVX:1: исправлено: строка «STYLE 4 » заменена на «STYLE 4» "
                       "(пробелы по краям)\n");
    // The report below the list of fixes is that of the fixed file, which is why it shows no
    // errors and the status is 0.
    QTest::newRow("fix beside the original")
        << utf8Lines({"--fix", "Q.TVX"}) << blank
        << fixList +
               QStringLiteral("Исправленный файл записан: Q.fixed.TVX (исходный не изменён).\n\n") +
               cleanReport
        << FolderFiles{{QStringLiteral("Q.TVX"), blank}, {QStringLiteral("Q.fixed.TVX"), good}}
        << 0;
    QTest::newRow("fix in place") << utf8Lines({"--fix", "--in-place", "Q.TVX"}) << blank
                                  << fixList + QStringLiteral("Исправления записаны в Q.TVX.\n\n") +
                                         cleanReport
                                  << FolderFiles{{QStringLiteral("Q.TVX"), good}} << 0;
    // No Q.fixed.TVX may appear when there is nothing to change; the folder holds the original
    // alone.
    QTest::newRow("nothing to fix")
        << utf8Lines({"--fix", "Q.TVX"}) << good
        << QStringLiteral("Исправлять нечего, файл не записан.\n\n") + cleanReport
        << FolderFiles{{QStringLiteral("Q.TVX"), good}} << 0;
    // The refusal leaves standard output empty and the folder as it was, and the status is 2.
    const QByteArray arrow = utf8Text(with(kTyped, 4, QStringLiteral("Столица → Япония?")));
    QTest::newRow("fix refused") << utf8Lines({"--fix", "Q.TVX"}) << arrow << QString()
                                 << FolderFiles{{QStringLiteral("Q.TVX"), arrow}} << 2;
    // With one name, --convert writes over the file itself, unlike --fix, which needs --in-place
    // for that.
    QTest::newRow("convert UTF-16 in place")
        << utf8Lines({"--convert", "Q.TVX"}) << utf16Text(kTyped, false)
        << QStringLiteral("Файл Q.TVX записан в Windows-1251 (был в UTF-16 («Юникод»)).\n\n") +
               cleanReport
        << FolderFiles{{QStringLiteral("Q.TVX"), good}} << 0;

    // A note leaves the file clean; one blank for an option's text is an error.
    const QByteArray several =
        cp1251Text(utf8Lines({"STYLE 1", "#", "QWST:", "Чётные?", "END.", "GOTHIC:", "+", "2", "-",
                              "3", "+", "4", "-", "5", "END.", "EXIT"}));
    const QString severalSummary =
        QStringLiteral("\n"
                       "Вопросов: 1 (несколько верных: 1, один верный: 0, соединение: 0, ввод "
                       "ответа: 0)\n"
                       "Время на тест: 20 сек. (0 мин 20 сек)\n"
                       "Максимум баллов: 4\n");
    // Options 2 and 4 are right, 3 and 5 wrong, one point for each option treated correctly. A
    // student who marks nothing has still left the two wrong ones alone, which gives 2 of 4.
    const QString note = QStringLiteral(
        "Q.TVX:1: примечание: в вопросах с несколькими верными ответами балл приносит и неверный "
        "вариант, оставленный без отметки: ученик, который ничего не отметит, получит в вопросе 1 "
        "— 2 балла (всего 2 из 4 баллов теста)\n");
    QTest::newRow("check, a note only")
        << utf8Lines({"Q.TVX"}) << several
        << note + severalSummary + QStringLiteral("Ошибок: 0, предупреждений: 0\n")
        << FolderFiles{{QStringLiteral("Q.TVX"), several}} << 0;
    const QByteArray blankOption = QByteArray(several).replace("\r\n3\r\n", "\r\n \r\n");
    // The note is printed again but counts neither as an error nor as a warning; the one blank
    // option alone turns the status into 2.
    QTest::newRow("check, an option of one blank")
        << utf8Lines({"Q.TVX"}) << blankOption
        << note +
               QStringLiteral("Q.TVX:10: ошибка: пустой вариант 2 в вопросе 1 (в строке « » одни "
                              "пробелы): ученик увидит пустую строку\n") +
               severalSummary + QStringLiteral("Ошибок: 1, предупреждений: 0\n")
        << FolderFiles{{QStringLiteral("Q.TVX"), blankOption}} << 2;
}

void CheckFilesTest::command() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, before);
    QFETCH(QString, out);
    QFETCH(FolderFiles, after);
    QFETCH(int, status);
    WorkDir dir;
    dir.write("Q.TVX", before.toStdString());
    QProcess checker;
    // The program is started in the folder, so it can be given bare names and prints them as
    // «Q.TVX», without a path that differs from run to run.
    checker.setWorkingDirectory(dir.folderPath());
    checker.start(QStringLiteral(CHECKER_PATH), args);
    // Waits 20 seconds at most, so a program that hangs fails the row instead of holding up the
    // run.
    QVERIFY(checker.waitForFinished(20000));
    QCOMPARE(QString::fromUtf8(checker.readAllStandardOutput()), out);
    QCOMPARE(checker.exitCode(), status);
    FolderFiles files;
    // Hidden files are read too, so a temporary file left behind would make the map differ. Names
    // and contents are compared together.
    for (const QString& name : QDir(dir.folderPath()).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(dir.path(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        files[name] = f.readAll();
    }
    QCOMPARE(files, after);
}

// The command line: each way of giving it wrongly ends with the usage text on the error stream
// and status 2; --help prints it on the output; options stand anywhere among the names.
void CheckFilesTest::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // a piece of what it says; empty: the usage text on stderr
    // One line of the usage text, enough to recognise it by.
    const QString usage = QStringLiteral("qwst-check --fix [--in-place] QWST.TVX");
    QTest::newRow("no arguments") << QStringList() << 2 << QString();
    QTest::newRow("--help") << utf8Lines({"--help"}) << 0 << usage;
    QTest::newRow("--help after a name") << utf8Lines({"Q.TVX", "--help"}) << 0 << usage;
    QTest::newRow("an option it does not know")
        << utf8Lines({"--quick", "Q.TVX"}) << 2 << QString();
    QTest::newRow("a short option") << utf8Lines({"-f", "Q.TVX"}) << 2 << QString();
    QTest::newRow("two files to check") << utf8Lines({"Q.TVX", "Q.TVX"}) << 2 << QString();
    QTest::newRow("--fix without a file") << utf8Lines({"--fix"}) << 2 << QString();
    QTest::newRow("--fix with two files")
        << utf8Lines({"--fix", "Q.TVX", "Q.TVX"}) << 2 << QString();
    QTest::newRow("--in-place without --fix")
        << utf8Lines({"--in-place", "Q.TVX"}) << 2 << QString();
    QTest::newRow("--convert and --fix at once")
        << utf8Lines({"--convert", "--fix", "Q.TVX"}) << 2 << QString();
    QTest::newRow("--convert with three files")
        << utf8Lines({"--convert", "Q.TVX", "A.TVX", "B.TVX"}) << 2 << QString();
    // Status 1 is for warnings without errors, between 0 for a file without either and 2 for
    // errors and wrong usage.
    QTest::newRow("a check with a warning only")
        << utf8Lines({"W.TVX"}) << 1
        << QStringLiteral(": предупреждение: после «EXIT» есть строки");
    QTest::newRow("--fix after the file")
        << utf8Lines({"Q.TVX", "--fix"}) << 0
        << QStringLiteral("Исправленный файл записан: Q.fixed.TVX");
    // The arguments are right, and status 2 comes from the file: it is in code page 1251 already.
    // The expected words tell this apart from the usage text, which has the same status.
    QTest::newRow("--convert into another file") // taken as a conversion: nothing to convert
        << utf8Lines({"--convert", "Q.TVX", "A.TVX"}) << 2
        << QStringLiteral("файл, видимо, уже в Windows-1251");
}

void CheckFilesTest::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    WorkDir dir;
    dir.write("Q.TVX", cp1251Text(with(kTyped, 1, QStringLiteral("STYLE 4 "))).toStdString());
    dir.write("W.TVX", (cp1251Text(kTyped) + "after\r\n").toStdString());
    QProcess checker;
    checker.setWorkingDirectory(dir.folderPath());
    checker.start(QStringLiteral(CHECKER_PATH), args);
    QVERIFY(checker.waitForFinished(20000));
    const QString said = QString::fromUtf8(checker.readAllStandardOutput());
    const QString err = QString::fromUtf8(checker.readAllStandardError());
    QCOMPARE(checker.exitCode(), status);
    // An empty expectation stands for wrong usage: the help goes to the error stream, and standard
    // output must stay empty, so nothing reaches a reader of the results.
    if (out.isEmpty()) {
        QVERIFY2(err.startsWith(QStringLiteral("Проверка файла с вопросами теста:")),
                 qPrintable(err));
        QCOMPARE(said, QString());
    } else {
        // The expected piece may come on either stream: reports and help are looked for in the
        // same way as a refused conversion.
        QVERIFY2((said + err).contains(out), qPrintable(said + err));
    }
}

// A write that fails says why in the teacher's words, and leaves nothing behind.
void CheckFilesTest::writeFailures_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("error");
    // A missing folder and a file in the place of one are different errors to the system; the user
    // gets one wording for both.
    QTest::newRow("into a missing folder")
        << QStringLiteral("missing/Q.TVX") << QStringLiteral("нет такой папки");
    QTest::newRow("into a file where a folder should be")
        << QStringLiteral("plain/Q.TVX") << QStringLiteral("нет такой папки");
}

void CheckFilesTest::writeFailures() {
    QFETCH(QString, target);
    QFETCH(QString, error);
    WorkDir dir;
    dir.write("plain", "x");
    // Compared as a whole, not by a piece: the message is the bare reason, without a path.
    QCOMPARE(writeWholeFile(dir.path(target), "EXIT\r\n"), error);
    // The file that stands in the folder's place must keep its content.
    QCOMPARE(dir.read("plain"), std::string("x"));
    QCOMPARE(QDir(dir.folderPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("plain")});
}

// The editor's permissions for a new file hold whatever the umask, and never replace those of
// a file that is already there.
void CheckFilesTest::newFilePermissions() {
    WorkDir dir;
    dir.write("OLD.TVX", "old\r\n");
    // Set before the umask changes, and different from the 0644 asked for below, so it shows
    // whether an existing file keeps its own mode.
    QCOMPARE(::chmod(dir.file("OLD.TVX").c_str(), 0600), 0);
    // 077 takes every right from group and others. The umask belongs to the whole process, so the
    // guard puts it back even when a comparison fails, and later tests are not affected.
    const mode_t umaskBefore = ::umask(077);
    const auto restore = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    WholeFileOptions options;
    // Together 0644: read and write for the owner, read for group and others. On Unix the Owner
    // and User flags set the same bits.
    options.newFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ReadUser | QFileDevice::WriteUser |
                                 QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QCOMPARE(writeWholeFile(dir.path("NEW.TVX"), "EXIT\r\n", options), QString());
    QCOMPARE(writeWholeFile(dir.path("OLD.TVX"), "EXIT\r\n", options), QString());
    QCOMPARE(writeWholeFile(dir.path("PLAIN.TVX"), "EXIT\r\n"), QString());
    // A file that is not there gives -1, which equals no mode, so a missing file fails the
    // comparison and is not mistaken for one with mode 0.
    const auto mode = [&dir](const char* name) {
        struct stat st {};
        return ::stat(dir.file(name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    // Under umask 077 no file can be created with rights for group or others, so 0644 proves that
    // the mode is set explicitly and not just asked for at creation.
    QCOMPARE(mode("NEW.TVX"), 0644);
    QCOMPARE(mode("OLD.TVX"), 0600);
    QCOMPARE(mode("PLAIN.TVX"), 0600); // without them, what the umask leaves
    // Makes sure that the old file kept its mode although its content was really replaced.
    QCOMPARE(dir.read("OLD.TVX"), std::string("EXIT\r\n"));
}

QTEST_MAIN(CheckFilesTest)
#include "tst_checkfiles.moc"
