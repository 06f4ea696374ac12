#include "Devices.h"
#include "FileHandle.h"
#include "IoError.h"
#include "LogWriter.h"
#include "TestSupport.h"
#include "TextReader.h"
#include "WorkDir.h"

#include <QFile>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The failure `open` raises, or "" when it opens. An open that still waits after two seconds
// is released by opening the pipe `pipe` from its other end, and reported as "blocked".
QString openFailure(const std::function<void()>& open, const QString& pipe) {
    auto done = std::async(std::launch::async, [&] { return failureOf(open); });
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
        return done.get();
    const int other = ::open(pipe.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
    done.get();
    ::close(other);
    return QStringLiteral("blocked");
}

// Makes `name` in the working directory a file of the kind named: an empty regular file, a
// folder, a named pipe, a socket, or a link to a device ("device /dev/zero").
void makeSpecial(const WorkDir& dir, const QString& kind, const char* name) {
    const QByteArray path = dir.path(name).toLocal8Bit();
    if (kind == QStringLiteral("regular file")) {
        dir.write(name, "");
    } else if (kind == QStringLiteral("folder")) {
        QVERIFY(::mkdir(path.constData(), 0755) == 0);
    } else if (kind == QStringLiteral("named pipe")) {
        QVERIFY(::mkfifo(path.constData(), 0644) == 0);
    } else if (kind == QStringLiteral("socket")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(static_cast<size_t>(path.size()) < sizeof address.sun_path);
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        const bool bound =
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd); // the socket's name stays in the folder
        QVERIFY(bound);
    } else {
        QVERIFY(kind.startsWith(QStringLiteral("device ")));
        QVERIFY(QFile::link(kind.mid(7), dir.path(name)));
    }
}

} // namespace

class TextFilesTest : public QObject {
    Q_OBJECT
private slots:
    void readerSplitsLines_data();
    void readerSplitsLines();
    void linesInTextAsTheReaderGivesThem();
    void readerHandlesHugeLinesAndAnyBytes();
    void readerFailures();
    void readerRefusesWhatIsNotAFile_data();
    void readerRefusesWhatIsNotAFile();
    void countLinesUntil_data();
    void countLinesUntil();
    void countLinesUntilAgreesWithTheReader();
    void messagesByCode_data();
    void messagesByCode();
    void codesForErrorNumbers_data();
    void codesForErrorNumbers();
    void logAppendsThroughItsBuffer();
    void logNeverCreatesTheFile();
    void logThatDiscardsItsLines();
    void logIsExclusiveWhileOpen();
    void logRefusesWhatIsNotAFile_data();
    void logRefusesWhatIsNotAFile();
    void logOnFullDiskFailsWhereTheBufferIsWrittenOut();
    void logNotOpen();
    void logMendsALastLineWithoutItsEnd_data();
    void logMendsALastLineWithoutItsEnd();
    void logWrittenOutFromAnotherThread();
    void writeBrokenOffBySignalIsRepeated();
};

void TextFilesTest::readerSplitsLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines"); // read in order, then one more past the end
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n")
                          << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                         QStringLiteral("")};
    QTest::newRow("bare lf") << QByteArray("a\nb\n")
                             << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                            QStringLiteral("")};
    QTest::newRow("no final line end")
        << QByteArray("a\r\nEXIT")
        << QStringList{QStringLiteral("a"), QStringLiteral("EXIT"), QStringLiteral("")};
    QTest::newRow("bare cr stays")
        << QByteArray("a\rb\r\n") << QStringList{QStringLiteral("a\rb"), QStringLiteral("")};
    QTest::newRow("trailing cr at end of file stays")
        << QByteArray("a\r") << QStringList{QStringLiteral("a\r"), QStringLiteral("")};
    QTest::newRow("blanks kept") << QByteArray(" END. \r\n\r\n")
                                 << QStringList{QStringLiteral(" END. "), QStringLiteral(""),
                                                QStringLiteral("")};
    QTest::newRow("empty file") << QByteArray()
                                << QStringList{QStringLiteral(""), QStringLiteral("")};
}

void TextFilesTest::readerSplitsLines() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    WorkDir dir;
    dir.write("f.txt", content.toStdString());
    TextReader reader;
    reader.open(dir.file("f.txt"));
    Bytes line = "stale";
    for (const QString& expected : lines) {
        reader.readLine(line);
        QCOMPARE(QString::fromStdString(line), expected);
    }
    QVERIFY(reader.eof());
    QCOMPARE(reader.linesRead(), static_cast<size_t>(lines.size()));
    reader.close();
}

// The lines found in a text are those the reader gives from a file that holds it, in texts drawn
// at random from letters, blanks, carriage returns, line feeds and a NUL byte.
void TextFilesTest::linesInTextAsTheReaderGivesThem() {
    const std::string pieces[] = {"a", "\xC6", " ", "\r", "\n", "\r\n", std::string(1, '\0')};
    std::mt19937 random(20261217);
    WorkDir dir;
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int n = std::uniform_int_distribution<int>(0, 12)(random);
        for (int i = 0; i < n; ++i)
            text += pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        dir.write("f.txt", text);
        TextReader reader;
        reader.open(dir.file("f.txt"));
        std::vector<std::string> read;
        while (!reader.eof()) {
            Bytes line;
            reader.readLine(line);
            read.push_back(line);
        }
        reader.close();
        const TextLines lines(text);
        QCOMPARE(lines.size(), read.size());
        for (size_t i = 0; i < read.size(); ++i)
            QVERIFY2(lines[i] == read[i],
                     QByteArray::fromStdString(text).toPercentEncoding().constData());
    }
}

void TextFilesTest::readerHandlesHugeLinesAndAnyBytes() {
    WorkDir dir;
    std::string huge(5 * 1024 * 1024, 'x');
    std::string binary;
    for (int b = 0; b < 256; ++b)
        if (b != '\n')
            binary += static_cast<char>(b);
    dir.write("f.txt", huge + "\r\n" + binary + "\n#\n");
    TextReader reader;
    reader.open(dir.file("f.txt"));
    Bytes line;
    reader.readLine(line);
    QCOMPARE(line.size(), huge.size());
    reader.readLine(line);
    QCOMPARE(line, binary); // the CR among the bytes is not before an LF, so it stays
    QVERIFY(!reader.eof());
    reader.readLine(line);
    QCOMPARE(line, Bytes("#"));
    QVERIFY(reader.eof());
}

void TextFilesTest::readerFailures() {
    WorkDir dir;
    TextReader reader;
    const std::optional<IoError> missing =
        thrownBy<IoError>([&] { reader.open(dir.file("missing.txt")); });
    QVERIFY2(missing, "opened a missing file");
    QCOMPARE(missing->code(), 2);
    QCOMPARE(QString::fromUtf8(missing->what()), QStringLiteral("File not found"));
    QVERIFY_THROWS_EXCEPTION(IoError, reader.close());
    dir.write("f.txt", "a\r\n");
    reader.open(dir.file("f.txt"));
    reader.close();
    const std::optional<IoError> closedTwice = thrownBy<IoError>([&] { reader.close(); });
    QVERIFY2(closedTwice, "closed twice");
    QCOMPARE(QString::fromUtf8(closedTwice->what()), QStringLiteral("I/O error 103"));
}

void TextFilesTest::readerRefusesWhatIsNotAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("failure"); // "" where the file opens
    QTest::newRow("regular file") << QStringLiteral("regular file") << QStringLiteral("");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("File access denied");
    QTest::newRow("named pipe") << QStringLiteral("named pipe")
                                << QStringLiteral("File access denied");
    QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("File access denied");
    // Endless (/dev/zero) or waiting for input (a terminal): no device is a question file.
    QTest::newRow("link to /dev/null")
        << QStringLiteral("device /dev/null") << QStringLiteral("File access denied");
    QTest::newRow("link to /dev/zero")
        << QStringLiteral("device /dev/zero") << QStringLiteral("File access denied");
    QTest::newRow("link to /dev/tty")
        << QStringLiteral("device /dev/tty") << QStringLiteral("File access denied");
}

void TextFilesTest::readerRefusesWhatIsNotAFile() {
    QFETCH(QString, kind);
    QFETCH(QString, failure);
    WorkDir dir;
    makeSpecial(dir, kind, "f.txt");
    TextReader reader;
    QCOMPARE(openFailure([&] { reader.open(dir.file("f.txt")); }, dir.path("f.txt")), failure);
    QCOMPARE(reader.isOpen(), failure.isEmpty());
    if (reader.isOpen()) {
        QVERIFY(reader.eof());
        Bytes line = "stale";
        reader.readLine(line);
        QCOMPARE(line, Bytes());
    }
}

void TextFilesTest::countLinesUntil_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");    // lines "#" up to the first line "EXIT"
    QTest::addColumn<QString>("next"); // the line read after the count
    QTest::newRow("crlf") << QByteArray("#\r\nq\r\n#\r\nEXIT\r\n#\r\nafter\r\n") << 2
                          << QStringLiteral("#");
    QTest::newRow("bare lf") << QByteArray("#\nq\n#\nEXIT\nafter\n") << 2
                             << QStringLiteral("after");
    QTest::newRow("no EXIT") << QByteArray("#\n#\n#") << 3 << QStringLiteral("");
    QTest::newRow("EXIT without a line end") << QByteArray("#\nEXIT") << 1 << QStringLiteral("");
    QTest::newRow("EXIT and CR at the end of the file is no EXIT")
        << QByteArray("#\nEXIT\r") << 1 << QStringLiteral("");
    QTest::newRow("# and CR at the end of the file is no #")
        << QByteArray("#\n#\r") << 1 << QStringLiteral("");
    QTest::newRow("bare CR stays in the line")
        << QByteArray("#\r#\nEXIT\rX\n#\n") << 1 << QStringLiteral("");
    QTest::newRow("blanks and doubles")
        << QByteArray(" #\n# \n##\nEXIT \nXEXIT\n#\nEXIT\nz") << 1 << QStringLiteral("z");
    QTest::newRow("two CRs") << QByteArray("#\r\r\nEXIT\r\r\n#\r\n") << 1 << QStringLiteral("");
    QTest::newRow("empty lines") << QByteArray("\n\n#\n\nEXIT\n\n") << 1 << QStringLiteral("");
    QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("");
    const QByteArray longLine(700 * 1024, 'x');
    QTest::newRow("lines longer than the buffer")
        << QByteArray("#\n" + longLine + "\n#\n" + longLine + "#\nEXIT" + longLine + "\nEXIT\nz")
        << 2 << QStringLiteral("z");
    QTest::newRow("long line at the end of the file")
        << QByteArray("#\n" + longLine) << 1 << QStringLiteral("");
}

void TextFilesTest::countLinesUntil() {
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QString, next);
    WorkDir dir;
    dir.write("f.txt", content.toStdString());
    TextReader reader;
    reader.open(dir.file("f.txt"));
    QCOMPARE(reader.countLinesUntil("#", "EXIT"), count);
    Bytes line = "stale";
    reader.readLine(line);
    QCOMPARE(QString::fromStdString(line), next);
}

// The count over files of random short lines, several buffers long, equals what reading the
// lines one by one gives.
void TextFilesTest::countLinesUntilAgreesWithTheReader() {
    const char* const pieces[] = {"#", "EXIT", "\r", "\n", "\r\n", "x", "E", "X", "#\r", " "};
    std::mt19937 random(7);
    for (int round = 0; round < 6; ++round) {
        // Every other file has no "EXIT" but near its end, so that most of it is counted.
        const bool exitAtTheEnd = round % 2 == 1;
        std::string content;
        while (content.size() < 700 * 1024) {
            const char* piece = pieces[random() % std::size(pieces)];
            if (!exitAtTheEnd || std::string_view(piece) != "EXIT")
                content += piece;
        }
        if (exitAtTheEnd)
            content += "\nEXIT\r\n#\n";
        WorkDir dir;
        dir.write("f.txt", content);
        TextReader byLine;
        byLine.open(dir.file("f.txt"));
        int expected = 0;
        Bytes line;
        while (!byLine.eof()) {
            byLine.readLine(line);
            expected += line == "#";
            if (line == "EXIT")
                break;
        }
        Bytes expectedNext;
        byLine.readLine(expectedNext);
        TextReader counter;
        counter.open(dir.file("f.txt"));
        QCOMPARE(counter.countLinesUntil("#", "EXIT"), expected);
        counter.readLine(line);
        QCOMPARE(line, expectedNext);
    }
}

void TextFilesTest::messagesByCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("2") << 2 << QStringLiteral("File not found");
    QTest::newRow("3") << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("4") << 4 << QStringLiteral("Too many open files");
    QTest::newRow("5") << 5 << QStringLiteral("File access denied");
    QTest::newRow("100") << 100 << QStringLiteral("Read beyond end of file");
    QTest::newRow("101") << 101 << QStringLiteral("Disk full");
    QTest::newRow("103") << 103 << QStringLiteral("I/O error 103");
    QTest::newRow("105") << 105 << QStringLiteral("I/O error 105");
    QTest::newRow("106") << 106 << QStringLiteral("Invalid numeric input");
}

void TextFilesTest::messagesByCode() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(IoError::message(code)), text);
}

void TextFilesTest::codesForErrorNumbers_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("ENOENT") << ENOENT << 2 << QStringLiteral("File not found");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("ENOTDIR") << ENOTDIR << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("EINVAL") << EINVAL << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("ELOOP") << ELOOP << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("EMFILE") << EMFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("ENFILE") << ENFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("EACCES") << EACCES << 5 << QStringLiteral("File access denied");
    QTest::newRow("EPERM") << EPERM << 5 << QStringLiteral("File access denied");
    QTest::newRow("EROFS") << EROFS << 5 << QStringLiteral("File access denied");
    QTest::newRow("EISDIR") << EISDIR << 5 << QStringLiteral("File access denied");
    QTest::newRow("EBUSY") << EBUSY << 5 << QStringLiteral("File access denied");
    QTest::newRow("ETXTBSY") << ETXTBSY << 5 << QStringLiteral("File access denied");
    QTest::newRow("EWOULDBLOCK") << EWOULDBLOCK << 5 << QStringLiteral("File access denied");
    QTest::newRow("ENOSPC") << ENOSPC << 101 << QStringLiteral("Disk full");
    QTest::newRow("EDQUOT") << EDQUOT << 101 << QStringLiteral("Disk full");
    QTest::newRow("EFBIG") << EFBIG << 101 << QStringLiteral("Disk full");
    // Every other number is passed through beyond the program's own codes: these would read
    // "File access denied", "Too many open files", "Read beyond end of file", "Disk full",
    // "I/O error 103" and "I/O error 105" if passed through as they are.
    QTest::newRow("EIO") << EIO << 1005 << QStringLiteral("I/O error 1005");
    QTest::newRow("EINTR") << EINTR << 1004 << QStringLiteral("I/O error 1004");
    QTest::newRow("ENETDOWN") << ENETDOWN << 1100 << QStringLiteral("I/O error 1100");
    QTest::newRow("ENETUNREACH") << ENETUNREACH << 1101 << QStringLiteral("I/O error 1101");
    QTest::newRow("ECONNABORTED") << ECONNABORTED << 1103 << QStringLiteral("I/O error 1103");
    QTest::newRow("ENOBUFS") << ENOBUFS << 1105 << QStringLiteral("I/O error 1105");
    QTest::newRow("ENXIO") << ENXIO << 1006 << QStringLiteral("I/O error 1006");
    QTest::newRow("EBADF") << EBADF << 1009 << QStringLiteral("I/O error 1009");
}

void TextFilesTest::codesForErrorNumbers() {
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(IoError::codeFromErrno(err), code);
    errno = err;
    const std::optional<IoError> e = thrownBy<IoError>([] { IoError::raiseFromErrno(); });
    QVERIFY(e);
    QCOMPARE(e->code(), code);
    QCOMPARE(QString::fromUtf8(e->what()), text);
}

void TextFilesTest::logAppendsThroughItsBuffer() {
    WorkDir dir;
    dir.write("log.txt", "old"); // no line end: CR LF goes into the buffer first
    LogWriter log;
    log.open_log(dir.file("log.txt"));
    const Bytes line(60, 'a'); // 62 bytes with CR LF
    log.log_line(line);
    log.log_line(line);
    QCOMPARE(dir.read("log.txt"), std::string("old")); // 126 bytes: still in the buffer
    log.log_line(line);                                // 188: the first 128 bytes go out
    QCOMPARE(dir.read("log.txt").size(), size_t(3 + 128));
    log.close_log();
    const std::string expected = "old\r\n" + line + "\r\n" + line + "\r\n" + line + "\r\n";
    QCOMPARE(dir.read("log.txt"), expected);
    // Opening an open log again writes out its buffer first.
    log.open_log(dir.file("log.txt"));
    log.log_line("d");
    log.open_log(dir.file("log.txt"));
    QCOMPARE(dir.read("log.txt"), expected + "d\r\n");
    log.close_log();
}

void TextFilesTest::logNeverCreatesTheFile() {
    WorkDir dir;
    LogWriter log;
    const std::optional<IoError> missing =
        thrownBy<IoError>([&] { log.open_log(dir.file("PROFILE.pro")); });
    QVERIFY2(missing, "opened a missing log");
    QCOMPARE(missing->code(), 2);
    QVERIFY(!QFile::exists(dir.path("PROFILE.pro")));
    QVERIFY(!log.isOpen());
}

// A log that lets its lines go counts as open and writes nothing, until it is closed or a file
// is opened.
void TextFilesTest::logThatDiscardsItsLines() {
    WorkDir dir;
    dir.write("log.txt", "old\r\n");
    LogWriter log;
    log.open_log(dir.file("log.txt"));
    log.log_line("kept");
    log.discardLines(); // the open file is closed first, its buffer written out
    QCOMPARE(dir.read("log.txt"), std::string("old\r\nkept\r\n"));
    QVERIFY(log.isOpen());
    for (int i = 0; i < 100; ++i)
        log.log_line(Bytes(60, 'x'));
    log.endOfEntry();
    log.close_log();
    QVERIFY(!log.isOpen());
    const std::optional<IoError> closed = thrownBy<IoError>([&] { log.log_line("late"); });
    QVERIFY2(closed, "a closed log took a line");
    QCOMPARE(closed->code(), 105);
    // Opening a file ends the discarding: lines go to the file again.
    log.discardLines();
    log.open_log(dir.file("log.txt"));
    log.log_line("again");
    log.close_log();
    QCOMPARE(dir.read("log.txt"), std::string("old\r\nkept\r\nagain\r\n"));
}

void TextFilesTest::logIsExclusiveWhileOpen() {
    WorkDir dir;
    dir.write("log.txt", "");
    LogWriter first;
    LogWriter second;
    first.open_log(dir.file("log.txt"));
    const std::optional<IoError> taken =
        thrownBy<IoError>([&] { second.open_log(dir.file("log.txt")); });
    QVERIFY2(taken, "a second writer opened the log");
    QCOMPARE(QString::fromUtf8(taken->what()), QStringLiteral("File access denied"));
    first.close_log();
    second.open_log(dir.file("log.txt")); // free again once the first has closed it
    second.close_log();
}

void TextFilesTest::logRefusesWhatIsNotAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("reader");     // someone holds the pipe open for reading
    QTest::addColumn<QString>("failure"); // "" where the log opens
    QTest::newRow("regular file") << QStringLiteral("regular file") << false << QStringLiteral("");
    QTest::newRow("named pipe nobody reads")
        << QStringLiteral("named pipe") << false << QStringLiteral("File access denied");
    QTest::newRow("named pipe with a reader")
        << QStringLiteral("named pipe") << true << QStringLiteral("File access denied");
    QTest::newRow("folder") << QStringLiteral("folder") << false
                            << QStringLiteral("File access denied");
    QTest::newRow("socket") << QStringLiteral("socket") << false
                            << QStringLiteral("File access denied");
    // A sink device made in the folder: the row writes to it.
    QTest::newRow("link to a device") << QStringLiteral("sink") << false << QStringLiteral("");
}

// Refused at once with an access error, never waiting; a link to a device opens (see also the
// full disk below).
void TextFilesTest::logRefusesWhatIsNotAFile() {
    QFETCH(QString, kind);
    QFETCH(bool, reader);
    QFETCH(QString, failure);
    WorkDir dir;
    if (kind == QStringLiteral("sink")) {
        const QString refused = makeDeviceNode(dir.path("null"), 1, 3);
        if (!refused.isEmpty())
            QSKIP(qPrintable(refused));
        QVERIFY(QFile::link(dir.path("null"), dir.path("PROFILE.pro")));
    } else {
        makeSpecial(dir, kind, "PROFILE.pro");
    }
    const int readEnd =
        reader ? ::open(dir.path("PROFILE.pro").toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK)
               : -1;
    LogWriter log;
    QCOMPARE(openFailure([&] { log.open_log(dir.file("PROFILE.pro")); }, dir.path("PROFILE.pro")),
             failure);
    QCOMPARE(log.isOpen(), failure.isEmpty());
    if (log.isOpen()) {
        log.log_line("x");
        log.close_log();
    }
    if (readEnd >= 0)
        ::close(readEnd);
}

void TextFilesTest::logOnFullDiskFailsWhereTheBufferIsWrittenOut() {
    WorkDir dir;
    const QString refused = makeDeviceNode(dir.path("full"), 1, 7);
    if (!refused.isEmpty())
        QSKIP(qPrintable(refused));
    QVERIFY(QFile::link(dir.path("full"), dir.path("log.txt")));
    LogWriter log;
    log.open_log(dir.file("log.txt"));
    log.log_line(Bytes(100, 'a')); // fits in the buffer: no write yet
    const std::optional<IoError> full = thrownBy<IoError>([&] { log.log_line(Bytes(100, 'b')); });
    QVERIFY2(full, "a full disk went unnoticed");
    QCOMPARE(QString::fromUtf8(full->what()), QStringLiteral("Disk full"));
    log.log_line("c");
    QVERIFY_THROWS_EXCEPTION(IoError, log.close_log());
    QVERIFY(!log.isOpen());
}

void TextFilesTest::logNotOpen() {
    LogWriter log;
    const std::optional<IoError> written = thrownBy<IoError>([&] { log.log_line("x"); });
    QVERIFY2(written, "wrote to a closed log");
    QCOMPARE(written->code(), 105);
    const std::optional<IoError> closed = thrownBy<IoError>([&] { log.close_log(); });
    QVERIFY2(closed, "closed a closed log");
    QCOMPARE(closed->code(), 103);
}

void TextFilesTest::logMendsALastLineWithoutItsEnd_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after"); // after the open, one line and the close
    const QByteArray name = "Name\r\n";
    QTest::newRow("empty file") << QByteArray() << name;
    QTest::newRow("ends in LF") << QByteArray("a\n") << "a\n" + name;
    QTest::newRow("ends in CR LF") << QByteArray("a\r\n") << "a\r\n" + name;
    QTest::newRow("only a line end") << QByteArray("\r\n") << "\r\n" + name;
    QTest::newRow("ends mid-line")
        << QByteArray("a\r\n     4: ans") << "a\r\n     4: ans\r\n" + name;
    QTest::newRow("ends in a lone CR") << QByteArray("a\r") << "a\r\r\n" + name;
    QTest::newRow("one byte") << QByteArray("a") << "a\r\n" + name;
}

// A log cut off in the middle of a line (a program killed while writing it) gets a line end
// before the next line. The mending CR LF goes through the buffer like any line: nothing is
// written at the open, and the bytes already there never change.
void TextFilesTest::logMendsALastLineWithoutItsEnd() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    WorkDir dir;
    dir.write("PROFILE.pro", before.toStdString());
    LogWriter log;
    log.open_log(dir.file("PROFILE.pro"));
    log.log_line("Name");
    QCOMPARE(dir.read("PROFILE.pro"), before.toStdString());
    log.close_log();
    QCOMPARE(dir.read("PROFILE.pro"), after.toStdString());
    // Open again: the log now ends in a line end and gets nothing more.
    log.open_log(dir.file("PROFILE.pro"));
    log.close_log();
    QCOMPARE(dir.read("PROFILE.pro"), after.toStdString());
}

// Written out and closed from another thread while lines are being written: the file holds
// exactly the lines written before, whole, once each, and every later line fails. Several
// rounds, since the moment the other thread comes in differs from round to round.
void TextFilesTest::logWrittenOutFromAnotherThread() {
    for (int round = 0; round < 20; ++round) {
        WorkDir dir;
        dir.write("PROFILE.pro", "");
        LogWriter log;
        log.open_log(dir.file("PROFILE.pro"));
        std::atomic<int> written = 0;
        std::thread other([&] {
            while (written.load() < 1000)
                std::this_thread::yield();
            log.writeOutAndClose();
        });
        std::string expected;
        for (int i = 0;; ++i) {
            const Bytes line =
                "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.');
            if (const std::optional<IoError> e = thrownBy<IoError>([&] { log.log_line(line); })) {
                QCOMPARE(e->code(), 105);
                break;
            }
            expected += line + "\r\n";
            written.store(i + 1);
        }
        other.join();
        QVERIFY(written.load() >= 1000);
        QVERIFY(!log.isOpen());
        log.writeOutAndClose(); // closed already: nothing more
        QCOMPARE(dir.read("PROFILE.pro"), expected);
    }
}

namespace {

std::atomic<int> signalsCaught{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

// SIGUSR1 caught by a handler installed without SA_RESTART, as long as it lives: a write it
// breaks off returns EINTR instead of going on by itself.
struct BreakingSignal {
    BreakingSignal() {
        struct sigaction action {};
        action.sa_handler = [](int) { signalsCaught.fetch_add(1); };
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        installed = ::sigaction(SIGUSR1, &action, &before) == 0;
    }
    ~BreakingSignal() {
        if (installed)
            ::sigaction(SIGUSR1, &before, nullptr);
    }
    struct sigaction before {};
    bool installed = false;
};

} // namespace

// A write that a signal breaks off goes on until every byte is written, and nothing twice: a
// write to a terminal whose output is stopped blocks, a few signals come, and once the output
// runs again the line comes out whole.
void TextFilesTest::writeBrokenOffBySignalIsRepeated() {
    const BreakingSignal breaking;
    QVERIFY(breaking.installed);
    const int caughtBefore = signalsCaught.load();
    FileHandle file;
    std::future<QString> written; // waited for after the terminal runs again
    const PseudoTerminal terminal;
    if (terminal.path().isEmpty())
        QSKIP("no pseudo-terminal");
    file.openForAppending(QFile::encodeName(terminal.path()).toStdString());
    QVERIFY(terminal.stopOutput());
    const QByteArray line = "Written once, whole\r\n";
    std::atomic<pid_t> writer{0};
    written = std::async(std::launch::async, [&] {
        writer = ::gettid();
        return failureOf([&] { file.write(line.constData(), static_cast<size_t>(line.size())); });
    });
    QTRY_VERIFY_WITH_TIMEOUT(writer != 0 && writingTo(::getpid(), writer, terminal.path()), 10000);
    for (int round = 1; round <= 3; ++round) {
        QVERIFY(::tgkill(::getpid(), writer, SIGUSR1) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(signalsCaught.load() - caughtBefore, round, 10000);
        // Broken off and back in the write, or ended with a failure.
        QTRY_VERIFY_WITH_TIMEOUT(writingTo(::getpid(), writer, terminal.path()) ||
                                     written.wait_for(std::chrono::seconds(0)) ==
                                         std::future_status::ready,
                                 10000);
        if (written.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            QFAIL(qPrintable(QStringLiteral("the write ended: ") + written.get()));
    }
    QVERIFY(terminal.startOutput());
    QVERIFY(written.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
    QCOMPARE(written.get(), QString());
    QCOMPARE(terminal.received(), line);
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "tst_textfiles.moc"
