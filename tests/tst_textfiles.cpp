#include "IoError.h"
#include "LogWriter.h"
#include "TextReader.h"
#include "WorkDir.h"

#include <QFile>
#include <QTest>

class TextFilesTest : public QObject {
    Q_OBJECT
private slots:
    void readerSplitsLines_data();
    void readerSplitsLines();
    void readerHandlesHugeLinesAndAnyBytes();
    void readerFailures();
    void messagesByCode_data();
    void messagesByCode();
    void logAppendsThroughItsBuffer();
    void logNeverCreatesTheFile();
    void logIsExclusiveWhileOpen();
    void logOnFullDiskFailsWhereTheBufferIsWrittenOut();
    void logNotOpen();
};

void TextFilesTest::readerSplitsLines_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("lines"); // read in order, then one more past the end
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b", ""};
    QTest::newRow("bare lf") << QByteArray("a\nb\n") << QStringList{"a", "b", ""};
    QTest::newRow("no final line end") << QByteArray("a\r\nEXIT") << QStringList{"a", "EXIT", ""};
    QTest::newRow("bare cr stays") << QByteArray("a\rb\r\n") << QStringList{"a\rb", ""};
    QTest::newRow("trailing cr at end of file stays")
        << QByteArray("a\r") << QStringList{"a\r", ""};
    QTest::newRow("blanks kept") << QByteArray(" END. \r\n\r\n") << QStringList{" END. ", "", ""};
    QTest::newRow("empty file") << QByteArray() << QStringList{"", ""};
}

void TextFilesTest::readerSplitsLines() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, lines);
    WorkDir dir;
    dir.write("f.txt", content.toStdString());
    TextReader reader;
    reader.open("f.txt");
    Bytes line = "stale";
    for (const QString& expected : lines) {
        reader.readLine(line);
        QCOMPARE(QString::fromStdString(line), expected);
    }
    QVERIFY(reader.eof());
    QCOMPARE(reader.linesRead(), static_cast<size_t>(lines.size()));
    reader.close();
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
    reader.open("f.txt");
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
    try {
        reader.open("missing.txt");
        QFAIL("opened a missing file");
    } catch (const IoError& e) {
        QCOMPARE(e.code(), 2);
        QCOMPARE(QString(e.what()), QString("File not found"));
    }
    QVERIFY_THROWS_EXCEPTION(IoError, reader.close());
    dir.write("f.txt", "a\r\n");
    reader.open("f.txt");
    reader.close();
    try {
        reader.close();
        QFAIL("closed twice");
    } catch (const IoError& e) {
        QCOMPARE(QString(e.what()), QString("I/O error 103"));
    }
}

void TextFilesTest::messagesByCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("2") << 2 << "File not found";
    QTest::newRow("3") << 3 << "Invalid filename";
    QTest::newRow("4") << 4 << "Too many open files";
    QTest::newRow("5") << 5 << "File access denied";
    QTest::newRow("100") << 100 << "Read beyond end of file";
    QTest::newRow("101") << 101 << "Disk full";
    QTest::newRow("103") << 103 << "I/O error 103";
    QTest::newRow("105") << 105 << "I/O error 105";
    QTest::newRow("106") << 106 << "Invalid numeric input";
}

void TextFilesTest::messagesByCode() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(IoError::message(code)), text);
}

void TextFilesTest::logAppendsThroughItsBuffer() {
    WorkDir dir;
    dir.write("log.txt", "old"); // no line end: the new lines follow its last byte
    LogWriter log;
    log.open_log("log.txt");
    const Bytes line(60, 'a'); // 62 bytes with CR LF
    log.log_line(line);
    log.log_line(line);
    QCOMPARE(dir.read("log.txt"), std::string("old")); // 124 bytes: still in the buffer
    log.log_line(line);                                // 186: the first 128 bytes go out
    QCOMPARE(dir.read("log.txt").size(), size_t(3 + 128));
    log.close_log();
    const std::string expected = "old" + line + "\r\n" + line + "\r\n" + line + "\r\n";
    QCOMPARE(dir.read("log.txt"), expected);
}

void TextFilesTest::logNeverCreatesTheFile() {
    WorkDir dir;
    LogWriter log;
    try {
        log.open_log("PROFILE.pro");
        QFAIL("opened a missing log");
    } catch (const IoError& e) {
        QCOMPARE(e.code(), 2);
    }
    QVERIFY(!QFile::exists(dir.path("PROFILE.pro")));
    QVERIFY(!log.isOpen());
}

void TextFilesTest::logIsExclusiveWhileOpen() {
    WorkDir dir;
    dir.write("log.txt", "");
    LogWriter first;
    LogWriter second;
    first.open_log("log.txt");
    try {
        second.open_log("log.txt");
        QFAIL("a second writer opened the log");
    } catch (const IoError& e) {
        QCOMPARE(QString(e.what()), QString("File access denied"));
    }
    first.close_log();
    second.open_log("log.txt"); // free again once the first has closed it
    second.close_log();
}

void TextFilesTest::logOnFullDiskFailsWhereTheBufferIsWrittenOut() {
    WorkDir dir;
    QVERIFY(QFile::link("/dev/full", dir.path("log.txt")));
    LogWriter log;
    log.open_log("log.txt");
    log.log_line(Bytes(100, 'a')); // fits in the buffer: no write yet
    try {
        log.log_line(Bytes(100, 'b'));
        QFAIL("a full disk went unnoticed");
    } catch (const IoError& e) {
        QCOMPARE(QString(e.what()), QString("Disk full"));
    }
    log.log_line("c");
    QVERIFY_THROWS_EXCEPTION(IoError, log.close_log());
    QVERIFY(!log.isOpen());
}

void TextFilesTest::logNotOpen() {
    LogWriter log;
    try {
        log.log_line("x");
        QFAIL("wrote to a closed log");
    } catch (const IoError& e) {
        QCOMPARE(e.code(), 105);
    }
    try {
        log.close_log();
        QFAIL("closed a closed log");
    } catch (const IoError& e) {
        QCOMPARE(e.code(), 103);
    }
}

QTEST_GUILESS_MAIN(TextFilesTest)
#include "tst_textfiles.moc"
