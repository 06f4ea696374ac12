/*
 * Checks how typed or pasted text is cut at its first line break and turned into code page 1251
 * bytes, and where the edit cursor lands after the cut. The slots ending in _data fill rows of
 * input and expected result, and Qt Test runs the slot of the same name once for each row. A last
 * test sends the 256 byte values through decode and encode and compares them with what went in.
 */
#include "Cp1251.h"
#include "OneLine.h"

#include <QTest>

// What a typed or pasted text keeps to stay one line of the results log.
class OneLineTest : public QObject {
    Q_OBJECT
private slots:
    void oneLineBytes_data();
    void oneLineBytes();
    void editKeepsTextAfterCursor_data();
    void editKeepsTextAfterCursor();
    void everyByteRoundTrips();
};

void OneLineTest::oneLineBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QByteArray>("bytes");
    // Copies raw UTF-16 units by the length of the view, so a lone surrogate reaches oneLine as it
    // stands.
    auto s = [](std::u16string_view units) {
        return QString(reinterpret_cast<const QChar*>(units.data()),
                       static_cast<qsizetype>(units.size()));
    };
    QTest::newRow("LF") << s(u"ab\ncd") << false << QByteArray("ab");
    QTest::newRow("CR LF") << s(u"ab\r\ncd") << false << QByteArray("ab");
    QTest::newRow("CR alone") << s(u"ab\rcd") << false << QByteArray("ab");
    QTest::newRow("lone high surrogate before LF") << s(u"A\xD800\nB") << false << QByteArray("A?");
    QTest::newRow("lone low surrogate before CR") << s(u"\xDC00x\rB") << false << QByteArray("?x");
    QTest::newRow("zero-width non-joiner") << s(u"a\u200Cb") << false << QByteArray("a?b");
    QTest::newRow("variation selector") << s(u"a\uFE0Ab") << false << QByteArray("a?b");
    // The emoji is a surrogate pair, two UTF-16 units, yet gives one question mark.
    QTest::newRow("outside the plane") << s(u"a\U0001F600b") << false << QByteArray("a?b");
    QTest::newRow("euro and a real U+001A")
        << s(u"\u20AC\x1a") << false << QByteArray("\x88\x1a", 2);
    QTest::newRow("Cyrillic capitals")
        << s(u"ёжик 5б") << true << QByteArray("\xA8\xC6\xC8\xCA 5\xC1");
    QTest::newRow("capital of sharp s") << s(u"\u00DFa") << true << QByteArray("?A");
    QTest::newRow("empty before the break") << s(u"\nabc") << true << QByteArray();
}

void OneLineTest::oneLineBytes() {
    QFETCH(QString, text);
    QFETCH(bool, upperCase);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(oneLine(text, upperCase)), bytes);
}

void OneLineTest::editKeepsTextAfterCursor_data() {
    QTest::addColumn<QString>("text"); // as the edit box has it after the change
    QTest::addColumn<int>("cursor");   // just after what was pasted
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("keptCursor");
    // At 6 the cursor stands after Y. The part before it is cut to ABCX, DEF from behind it is
    // joined on, and the cursor lands at 4.
    QTest::newRow("paste with a break mid-text")
        << QStringLiteral("ABCX\nYDEF") << 6 << QStringLiteral("ABCXDEF") << 4;
    QTest::newRow("paste with CR LF")
        << QStringLiteral("ABCX\r\nYDEF") << 7 << QStringLiteral("ABCXDEF") << 4;
    QTest::newRow("paste starting with a break")
        << QStringLiteral("ABC\nYDEF") << 5 << QStringLiteral("ABCDEF") << 3;
    QTest::newRow("paste at the end")
        << QStringLiteral("ABCX\nY") << 6 << QStringLiteral("ABCX") << 4;
    QTest::newRow("set with a break") << QStringLiteral("AB\nCD") << 5 << QStringLiteral("AB") << 2;
    QTest::newRow("no break") << QStringLiteral("ABCXDEF") << 4 << QStringLiteral("ABCXDEF") << 4;
    // Six units stand before the cursor: A, U+200C, two for the emoji, the break and Z. Three
    // characters are kept of them, so the cursor becomes 3.
    QTest::newRow("unknown characters before the cursor")
        << QString::fromUtf16(u"A\u200C\U0001F600\nZB") << 6 << QStringLiteral("A??B") << 3;
}

void OneLineTest::editKeepsTextAfterCursor() {
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, kept);
    QFETCH(int, keptCursor);
    const EditText result = keepOneLine(text, cursor, false);
    QCOMPARE(result.text, kept);
    QCOMPARE(result.cursor, qsizetype(keptCursor));
}

void OneLineTest::everyByteRoundTrips() {
    Bytes all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = cp1251::decode(all);
    // One character for each byte, or cursor positions and byte counts would drift apart.
    QCOMPARE(text.size(), qsizetype(256));
    QCOMPARE(cp1251::encode(text), all);
    // The second argument limits the length; a limit past the end, such as 1000, gives the whole
    // text.
    QCOMPARE(cp1251::decode(all, 10), text.left(10));
    QCOMPARE(cp1251::decode(all, 1000), text);
}

QTEST_MAIN(OneLineTest)
#include "tst_oneline.moc"
