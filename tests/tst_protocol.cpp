/*
 * Holds the lesson's wire format to bytes written out by hand. Rows pair a message type with hex
 * text; decodedAgain picks the decoder for the type and encodes the result again, so one helper
 * serves both the accepted and the refused payloads. The frame tests feed streams in pieces of
 * different sizes to a FrameReader for one side and drain it after each feed, then give it bare
 * headers to see which are refused. The last two tests cover window changes: a set too large for
 * one frame is split and joined again, and takeChanges is asked what differs since the previous
 * call.
 */
#include "Protocol.h"

#include <QTest>

using namespace net;

// The lesson's messages on the wire: their bytes, the decoders' refusals, the frame reader and the
// window's changes split across frames.
class ProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void wireForm_data();
    void wireForm();
    void otherVersionHelloIsToldByVersion();
    void malformedPayloadRefused_data();
    void malformedPayloadRefused();
    void readerTakesFramesInAnyPieces_data();
    void readerTakesFramesInAnyPieces();
    void readerJudgesHeaderBeforePayload_data();
    void readerJudgesHeaderBeforePayload();
    void largeChangesSplitAndJoined();
    void changesTakenFromModelAndBoard();
};

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the blanks in the rows serve to
// part the fields and do not reach the payload.
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// A payload of `type` decoded and encoded again; nothing when the decoder refuses it.
std::optional<QByteArray> decodedAgain(Type type, const QByteArray& payload) {
    // Overload resolution on the decoded type picks the matching encode, so a refused payload and
    // a decoded one go the same way for each message struct.
    const auto again = [](const auto& decoded) -> std::optional<QByteArray> {
        if (!decoded)
            return std::nullopt;
        return encode(*decoded);
    };
    switch (type) {
    case Type::Hello:
        return again(decodeHello(payload));
    case Type::Click:
        return again(decodeClick(payload));
    case Type::Checked:
        return again(decodeChecked(payload));
    case Type::SignIn:
    case Type::Text: {
        // Both types carry the same form, a length and bytes in code page 1251, and differ here in
        // the limit handed to the decoder.
        const auto text = decodeBytes(payload, type == Type::SignIn ? kMaxPupilName : kMaxTyped);
        return text ? std::optional(encodeBytes(*text)) : std::nullopt;
    }
    case Type::Geometry:
        return again(decodeGeometry(payload));
    case Type::Welcome:
        return again(decodeWelcome(payload));
    case Type::Refused:
        return again(decodeRefused(payload));
    case Type::File:
        return again(decodeFilePiece(payload));
    case Type::Changes: {
        const auto changes = decodeChanges(payload);
        if (!changes)
            return std::nullopt;
        // Encoding changes gives a list of payloads. A small set must fit in one; the text
        // returned otherwise equals no row, so an unexpected split fails the comparison.
        const std::vector<QByteArray> payloads = encode(*changes);
        return payloads.size() == 1 ? payloads.front() : QByteArray("several payloads");
    }
    case Type::Error: {
        const auto text = decodeText(payload);
        return text ? std::optional(encodeText(*text)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

Changes sampleChanges() {
    // Fills each optional part, so that the flags byte of the encoded form is 1F, with its five
    // bits set.
    Changes c;
    c.width = 688;
    c.shown = true;
    c.progress = std::pair{300, -1};
    c.focus = Ctl::ed_text;
    Board b;
    b.linking = true;
    b.anchorX = 303;
    b.anchorY = 236;
    b.pairCount = 1;
    b.lines[0] = {303, 236, 390, 236};
    c.board = b;
    c.controls.push_back({Ctl::Label10, "5", true, true, false, Cursor::Hand});
    return c;
}

} // namespace

void ProtocolTest::wireForm_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("wire");
    const auto row = [](const char* name, Type type, const QByteArray& encoded, const char* wire) {
        QTest::newRow(name) << int(type) << encoded << hex(wire);
    };
    // The length before a text counts UTF-8 bytes, not characters: ПК-7 has four characters but
    // takes 0006, two bytes for each Cyrillic letter.
    row("Hello", Type::Hello, encode(Hello{1, QStringLiteral("ПК-7"), QStringLiteral("123456")}),
        "0001 0006 D09FD09A2D37 0006 313233343536");
    row("Click on soo_1", Type::Click, encode(Click{Ctl::soo_1}), "07");
    row("Click on Button3", Type::Click, encode(Click{Ctl::Button3}), "26");
    row("Checked RadioButton3", Type::Checked, encode(Checked{Ctl::RadioButton3, true}), "2E01");
    // In code page 1251 a letter is one byte, so six letters give 0006 here.
    row("SignIn in code page 1251", Type::SignIn, encodeBytes(cp1251::fromUtf8("Иванов")),
        "0006 C8E2E0EDEEE2");
    row("Text empty", Type::Text, encodeBytes({}), "0000");
    // Coordinates are signed 16-bit numbers with the high byte first: -3 is FFFD, 200 is 00C8.
    row("Geometry", Type::Geometry, encode(Geometry{Ctl::Label1, -3, 200, 120, 24}),
        "1A FFFD 00C8 0078 0018");
    row("Welcome resumed", Type::Welcome, encode(Welcome{true, QStringLiteral("teacher")}),
        "01 0007 74656163686572");
    row("Refused", Type::Refused, encode(Refused{Refusal::TooManyTries, QStringLiteral("Жди")}),
        "02 0006 D096D0B4D0B8");
    // After the kind come three 32-bit numbers: the file's size 10, the offset 4 and the piece's
    // own length 3.
    row("File piece", Type::File, encode(FilePiece{FileKind::Clip, 10, 4, "abc"}),
        "03 0000000A 00000004 00000003 616263");
    // An empty file still travels as one piece with three zeros. For a file that has a size, an
    // empty piece is refused, as a row of malformedPayloadRefused_data shows.
    row("File empty", Type::File, encode(FilePiece{FileKind::ThenPicture, 0, 0, {}}),
        "02 00000000 00000000 00000000");
    row("Error", Type::Error, encodeText(QStringLiteral("x")), "0001 78");
    // Flags 1F, then width 688 as 02B0, shown 01, progress 300 and -1, focus 31, the board with
    // one line of four 32-bit numbers, and a count of one control. Its booleans true, true, false
    // make the flags 03; the next row's false, false, true make 04.
    row("Changes with everything", Type::Changes, encode(sampleChanges()).front(),
        "1F 02B0 01 0000012C FFFFFFFF 31"
        " 01 0000012F 000000EC 01 0000012F 000000EC 00000186 000000EC"
        " 0001 09 03 01 00000001 35");
    row("Changes of one control", Type::Changes,
        encode(
            Changes{{}, {}, {}, {}, {}, {{Ctl::CheckBox2, "", false, false, true, Cursor::IBeam}}})
            .front(),
        "00 0001 27 04 04 00000000");
}

// Each message's bytes as written down, and the decoder reading exactly them back.
void ProtocolTest::wireForm() {
    QFETCH(int, type);
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, wire);
    // Compared as hex text, so that a failure prints readable bytes.
    QCOMPARE(encoded.toHex(' '), wire.toHex(' '));
    const std::optional<QByteArray> again = decodedAgain(Type(type), wire);
    QVERIFY(again);
    QCOMPARE(again->toHex(' '), wire.toHex(' '));
}

void ProtocolTest::otherVersionHelloIsToldByVersion() {
    // FFFFFF is no valid rest of a version 1 greeting. The decoder must stop at a foreign version
    // and still hand it over, so that the receiver can tell the versions apart; a payload too
    // short for the version number itself is refused.
    const std::optional<Hello> hello = decodeHello(hex("0002 FFFFFF"));
    QVERIFY(hello);
    QCOMPARE(hello->version, quint16(2));
    QVERIFY(!decodeHello(hex("00")));
}

void ProtocolTest::malformedPayloadRefused_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    const auto row = [](const char* name, Type type, const QByteArray& payload) {
        QTest::newRow(name) << int(type) << payload;
    };
    // A good greeting to damage: one byte less leaves the code shorter than its length says, one
    // more leaves a byte unread.
    const QByteArray hello = encode(Hello{1, QStringLiteral("pc"), QStringLiteral("123456")});
    row("Hello empty", Type::Hello, {});
    row("Hello cut", Type::Hello, hello.chopped(1));
    row("Hello left over", Type::Hello, hello + 'x');
    row("Hello code with a letter", Type::Hello, hex("0001 0002 7063 0002 3161"));
    // 0011 is 17, and 17 digits do follow, so the length alone is the reason to refuse.
    row("Hello code too long", Type::Hello, hex("0001 0002 7063 0011") + QByteArray(17, '1'));
    row("Hello name too long", Type::Hello, hex("0001 0041") + QByteArray(65, 'a') + hex("0000"));
    // C3 opens a two-byte UTF-8 sequence, and 28 cannot continue it.
    row("Hello name broken UTF-8", Type::Hello, hex("0001 0002 C328 0000"));
    row("Click on a label", Type::Click, hex("1A"));
    row("Click past the controls", Type::Click, hex("35"));
    row("Click empty", Type::Click, {});
    row("Click left over", Type::Click, hex("0700"));
    row("Checked a button", Type::Checked, hex("2500"));
    row("Checked flag 2", Type::Checked, hex("2302"));
    row("Checked cut", Type::Checked, hex("23"));
    // A line feed, a carriage return or a zero byte in a name is refused at decoding.
    row("SignIn line feed", Type::SignIn, hex("0003 610A62"));
    row("SignIn carriage return", Type::SignIn, hex("0002 610D"));
    row("SignIn zero byte", Type::SignIn, hex("0002 0061"));
    row("SignIn too long", Type::SignIn, hex("0100") + QByteArray(256, 'a'));
    row("SignIn shorter than said", Type::SignIn, hex("0003 6161"));
    row("Text too long", Type::Text, hex("0401") + QByteArray(1025, 'a'));
    row("Text left over", Type::Text, hex("0001 6161"));
    row("Geometry of a button", Type::Geometry, hex("25 0000 0000 0001 0001"));
    row("Geometry of a check box", Type::Geometry, hex("23 0000 0000 0001 0001"));
    // FFFF reads as -1 and, in the next row, 8000 as -32768: sizes are signed on the wire, and the
    // decoder has to refuse the negative ones.
    row("Geometry negative width", Type::Geometry, hex("1A 0000 0000 FFFF 0001"));
    row("Geometry negative height", Type::Geometry, hex("1A 0000 0000 0001 8000"));
    row("Geometry cut", Type::Geometry, hex("1A 0000 0000 0001 00"));
    row("Welcome flag 2", Type::Welcome, hex("02 0000"));
    row("Welcome name too long", Type::Welcome, hex("00 0041") + QByteArray(65, 'a'));
    row("Refused reason 0", Type::Refused, hex("00 0000"));
    row("Refused reason 8", Type::Refused, hex("08 0000"));
    row("File kind 0", Type::File, hex("00 00000001 00000000 00000001 61"));
    row("File kind 4", Type::File, hex("04 00000001 00000000 00000001 61"));
    row("File too large", Type::File, hex("01 04000001 00000000 00000001 61"));
    // 00010001 is 65537, one byte more than a piece may hold. The file's size of 00100000 leaves
    // room for it, so the piece limit is what refuses it.
    row("File piece too large", Type::File,
        hex("01 00100000 00000000 00010001") + QByteArray(kFilePiece + 1, 'a'));
    // Offset 1 plus two bytes ends at 3, past the file's size of 2.
    row("File piece past its end", Type::File, hex("01 00000002 00000001 00000002 6161"));
    row("File empty piece of a file", Type::File, hex("01 00000002 00000000 00000000"));
    row("File shorter than said", Type::File, hex("01 00000003 00000000 00000003 6161"));
    // The known flags fill 1F; 20 is the next bit up.
    row("Changes unknown flag", Type::Changes, hex("20 0000"));
    row("Changes focus past the controls", Type::Changes, hex("08 35 0000"));
    row("Changes shown 2", Type::Changes, hex("02 02 0000"));
    // The 80 bytes of five lines are really there, so the refusal comes from the count and not
    // from a payload that ends early.
    row("Changes five lines", Type::Changes,
        hex("10 00 00000000 00000000 05") + QByteArray(5 * 16, '\0') + hex("0000"));
    row("Changes control past the controls", Type::Changes, hex("00 0001 35 00 00 00000000"));
    row("Changes control unknown flag", Type::Changes, hex("00 0001 09 08 00 00000000"));
    row("Changes cursor past the enum", Type::Changes, hex("00 0001 09 00 05 00000000"));
    row("Changes caption over its limit", Type::Changes, hex("00 0001 09 00 00 00080001"));
    row("Changes fewer controls than said", Type::Changes, hex("00 0002 09 00 00 00000000"));
    row("Changes left over", Type::Changes, hex("00 0000 00"));
    row("Error broken UTF-8", Type::Error, hex("0001 FF"));
    row("Error too long", Type::Error, hex("1001") + QByteArray(4097, 'a'));
}

void ProtocolTest::malformedPayloadRefused() {
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QCOMPARE(decodedAgain(Type(type), payload), std::nullopt);
}

namespace {

// The frames one side sends, and their stream.
std::vector<Frame> pupilFrames() {
    // Mixes frames without a payload with a name of the longest length, so that the reader meets
    // both a header that is a whole frame and a payload at its limit.
    return {{Type::Hello, encode(Hello{1, QStringLiteral("pc"), QStringLiteral("123456")})},
            {Type::Ping, {}},
            {Type::IntroDone, {}},
            {Type::SignIn, encodeBytes(Bytes(kMaxPupilName, 'a'))},
            {Type::Click, encode(Click{Ctl::Button1})},
            {Type::Text, encodeBytes("42")}};
}

// The picture fills one piece of kFilePiece bytes, so with small pieces one frame spans many
// feeds.
std::vector<Frame> teacherFrames() {
    return {{Type::Welcome, encode(Welcome{false, QStringLiteral("t")})},
            {Type::File,
             encode(FilePiece{FileKind::StartPicture, kFilePiece, 0, QByteArray(kFilePiece, 'p')})},
            {Type::FilesDone, {}},
            {Type::Changes, encode(sampleChanges()).front()},
            {Type::Ended, {}}};
}

QByteArray streamOf(const std::vector<Frame>& frames) {
    QByteArray stream;
    for (const Frame& f : frames)
        stream += frame(f.type, f.payload);
    return stream;
}

} // namespace

void ProtocolTest::readerTakesFramesInAnyPieces_data() {
    QTest::addColumn<bool>("teacherReads");
    QTest::addColumn<int>("piece");
    // A megabyte is more than the stream holds, so the whole of it goes in with one feed.
    QTest::newRow("teacher, whole stream") << true << (1 << 20);
    QTest::newRow("teacher, byte by byte") << true << 1;
    QTest::newRow("teacher, seven bytes") << true << 7;
    QTest::newRow("pupil, whole stream") << false << (1 << 20);
    QTest::newRow("pupil, byte by byte") << false << 1;
    QTest::newRow("pupil, 1000 bytes") << false << 1000;
}

void ProtocolTest::readerTakesFramesInAnyPieces() {
    QFETCH(bool, teacherReads);
    QFETCH(int, piece);
    const std::vector<Frame> sent = teacherReads ? pupilFrames() : teacherFrames();
    const QByteArray stream = streamOf(sent);
    FrameReader reader(teacherReads ? FrameReader::Side::Teacher : FrameReader::Side::Pupil);
    std::vector<Frame> read;
    // The last piece is cut to what is left of the stream. The reader is drained after each feed,
    // as one feed may complete no frame, one or several.
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        QVERIFY(
            reader.feed(stream.constData() + at, std::min<qsizetype>(piece, stream.size() - at)));
        while (std::optional<Frame> f = reader.next())
            read.push_back(*f);
    }
    QVERIFY(!reader.failed());
    QCOMPARE(read.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        QVERIFY2(read[i] == sent[i], qPrintable(QString::number(i)));
}

void ProtocolTest::readerJudgesHeaderBeforePayload_data() {
    QTest::addColumn<bool>("teacherReads");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    // Builds a bare header: one byte of type and four of length, highest byte first, taken at
    // shifts 24, 16, 8 and 0.
    const auto header = [](int type, std::uint32_t length) {
        QByteArray h(1, char(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            h += char(length >> shift & 0xFF);
        return h;
    };
    const auto row = [](const char* name, bool teacherReads, const QByteArray& bytes, bool taken) {
        QTest::newRow(name) << teacherReads << bytes << taken;
    };
    row("teacher: Click at its limit", true, header(0x05, 1), true);
    row("teacher: Click over its limit", true, header(0x05, 2), false);
    row("teacher: Ping with a payload", true, header(0x02, 1), false);
    row("teacher: Hello at the pupil's limit", true, header(0x01, kMaxFromPupil), true);
    row("teacher: Hello over the pupil's limit", true, header(0x01, kMaxFromPupil + 1), false);
    // The limit of the payload is the name's limit plus the two bytes of its length field; one
    // more is too long.
    row("teacher: SignIn over the name's limit", true, header(0x04, 2 + kMaxPupilName + 1), false);
    row("teacher: a teacher's type", true, header(0x45, 0), false);
    row("teacher: type 0", true, header(0x00, 0), false);
    row("teacher: type 0xFF", true, header(0xFF, 0), false);
    // Both arrive in one feed. After the bad header next must give nothing, so the good Ping in
    // front of it is dropped as well.
    row("teacher: a bad header after a good frame", true, frame(Type::Ping) + header(0x09, 0),
        false);
    row("pupil: Changes at its limit", false, header(0x45, kMaxFromTeacher), true);
    row("pupil: Changes over its limit", false, header(0x45, kMaxFromTeacher + 1), false);
    // 13 is the fixed part of a piece: one byte of kind and three 32-bit numbers.
    row("pupil: File over a piece", false, header(0x43, 13 + kFilePiece + 1), false);
    row("pupil: Error over a message", false, header(0x46, 2 + kMaxMessage + 1), false);
    row("pupil: Ended with a payload", false, header(0x48, 1), false);
    row("pupil: a pupil's type", false, header(0x01, 0), false);
    // Read as a signed 32-bit number this length would be -1 and pass a plain upper limit.
    row("pupil: length of four gigabytes", false, header(0x45, 0xFFFFFFFF), false);
}

// Only the header is fed: a verdict on a frame never waits for its payload.
void ProtocolTest::readerJudgesHeaderBeforePayload() {
    QFETCH(bool, teacherReads);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    FrameReader reader(teacherReads ? FrameReader::Side::Teacher : FrameReader::Side::Pupil);
    // The answer of feed and the state of failed must agree: a taken header leaves the reader
    // waiting, a refused one makes it fail.
    QCOMPARE(reader.feed(bytes.constData(), bytes.size()), taken);
    QCOMPARE(reader.failed(), !taken);
    if (!taken) {
        QVERIFY(!reader.next());
        // A failed reader stays failed, even fed a good frame.
        const QByteArray ping = frame(Type::Ping);
        QVERIFY(!reader.feed(ping.constData(), ping.size()));
        QVERIFY(!reader.next());
    }
}

void ProtocolTest::largeChangesSplitAndJoined() {
    Changes big = sampleChanges();
    big.controls.clear();
    // Five captions of 400 KiB, each under the caption limit but together about 2 MB, which forces
    // a split. Different letters show a lost or swapped part.
    for (int i = 0; i < 5; ++i)
        big.controls.push_back({layout::kTextRows[std::size_t(i)], Bytes(400 * 1024, char('a' + i)),
                                true, i % 2 == 0, false, Cursor::Default});
    // One caption past its limit goes cut to it.
    big.controls.push_back(
        {Ctl::Label9, Bytes(kMaxCaption + 10, 'z'), true, true, false, Cursor::Default});
    // A small control after the cut caption shows that the cut shifts nothing behind it.
    big.controls.push_back({Ctl::Label2, "last", false, true, false, Cursor::No});

    const std::vector<QByteArray> payloads = encode(big);
    QVERIFY(payloads.size() > 1);
    FrameReader reader(FrameReader::Side::Pupil);
    Changes joined;
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // A payload over this limit would be refused by the reader on the pupil's side.
        QVERIFY(payloads[i].size() <= qsizetype(kMaxFromTeacher));
        const QByteArray f = frame(Type::Changes, payloads[i]);
        QVERIFY(reader.feed(f.constData(), f.size()));
        const std::optional<Frame> read = reader.next();
        QVERIFY(read);
        const std::optional<Changes> part = decodeChanges(read->payload);
        QVERIFY(part);
        if (i == 0) {
            joined = *part;
            continue;
        }
        // Only the first payload carries the window, the progress, the focus and the board.
        QVERIFY(!part->width && !part->shown && !part->progress && !part->focus && !part->board);
        QVERIFY(!part->controls.empty());
        // Parts are appended in the order sent, and the comparison with the original holds that
        // order too.
        joined.controls.insert(joined.controls.end(), part->controls.begin(), part->controls.end());
    }
    Changes expected = big;
    // Index 5 is the caption given ten bytes too many; what arrives is its first kMaxCaption
    // bytes.
    expected.controls[5].caption.resize(kMaxCaption);
    QVERIFY(joined == expected);
}

void ProtocolTest::changesTakenFromModelAndBoard() {
    WindowModel model;
    TestState state;
    Board last;
    // Takes away what a new model reports as changed, so that the checks below see the test's own
    // changes alone.
    model.takeChanges();

    // Nothing changed: nothing to send.
    QVERIFY(takeChanges(model, state, last, false) == Changes{});

    model.setCaption(Ctl::Label10, "7");
    model.hide(Ctl::Button4);
    model.setProgressPosition(80);
    state.pair_count = 1;
    state.pair_lines[0] = {1, 2, 3, 4};
    state.pair_lines[1] = {9, 9, 9, 9}; // past pair_count: not drawn, not sent
    Changes c = takeChanges(model, state, last, false);
    QCOMPARE(c.controls.size(), std::size_t(2));
    QCOMPARE(c.controls[0].control, Ctl::Label10);
    QCOMPARE(c.controls[0].caption, Bytes("7"));
    QCOMPARE(c.controls[1].control, Ctl::Button4);
    QVERIFY(!c.controls[1].visible);
    // The pair travels whole: 100 goes along although the test set the position only.
    QVERIFY(c.progress == std::pair(100, 80));
    QVERIFY(!c.width && !c.shown);
    QVERIFY(c.board);
    QCOMPARE(c.board->pairCount, 1);
    // Unused places stay at their default, or leftovers past pair_count would make equal boards
    // look different.
    QVERIFY(c.board->lines[1] == Segment{});
    // takeChanges also stores the board it sent in last, and the next call compares against that.
    QVERIFY(last == *c.board);

    // The board unchanged is not sent again; a window that comes back gets everything.
    QVERIFY(!takeChanges(model, state, last, false).board);
    // With true, the unchanged controls and the unchanged board are sent too.
    c = takeChanges(model, state, last, true);
    QCOMPARE(c.controls.size(), kControlCount);
    QVERIFY(c.width == model.width() && c.shown == model.shown());
    QVERIFY(c.progress == std::pair(100, 80));
    QVERIFY(c.board == last);

    TestState pupil;
    // Applying the board to an empty state and reading it back must give the same board, or the
    // two sides would drift apart.
    applyBoard(*c.board, pupil);
    QVERIFY(boardOf(pupil) == last);
    QCOMPARE(pupil.pair_count, 1);
    QVERIFY(pupil.pair_lines[0] == state.pair_lines[0]);
}

QTEST_MAIN(ProtocolTest)
#include "tst_protocol.moc"
