/*
 * Turns the messages between the pupil's and the teacher's programs into bytes and back, and cuts
 * the incoming stream into frames. To send, an encoder builds a payload with Out, and frame() puts
 * the type and length before it. To receive, FrameReader::feed() checks headers and gathers bytes,
 * next() hands out whole frames, and a decoder reads the payload with In. Encoders cut texts that
 * are too long, while decoders refuse them: a fault noted in In makes ifWhole() return nothing.
 * takeChanges() gathers the window's changes for sending, and applyBoard() puts a received board
 * into a test state.
 */
#include "Protocol.h"

#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace net {

namespace {

// Flags of a Changes payload: which of the window's values follow.
constexpr quint8 kHasWidth = 0x01;
constexpr quint8 kHasShown = 0x02;
constexpr quint8 kHasProgress = 0x04;
constexpr quint8 kHasFocus = 0x08;
constexpr quint8 kHasBoard = 0x10;
// The five bits together make 0x1F. decodeChanges() refuses a byte with any other bit, such as
// 0x20, so a new flag has to be added here too.
constexpr quint8 kWindowFlags = kHasWidth | kHasShown | kHasProgress | kHasFocus | kHasBoard;

// Flags of one control in a Changes payload.
constexpr quint8 kVisible = 0x01;
constexpr quint8 kEnabled = 0x02;
constexpr quint8 kChecked = 0x04;
// Together 0x07; getControl() takes any other bit for a fault.
constexpr quint8 kControlFlags = kVisible | kEnabled | kChecked;

// Sizes on the wire.
constexpr std::uint32_t kStringHead = 2;
// Index, flags and cursor take one byte each and the caption's length four, so 7 bytes precede the
// caption. This must match what putControl() writes, since encode() for Changes plans its payload
// sizes with it.
constexpr std::uint32_t kControlHead = 1 + 1 + 1 + 4;

// Appends fields to a payload.
class Out {
public:
    void u8(quint8 v) { bytes_.append(static_cast<char>(v)); }
    // The high byte goes first: 0x1234 is sent as 0x12, 0x34. The wider numbers are built on this,
    // so they follow the same order.
    void u16(quint16 v) {
        u8(static_cast<quint8>(v >> 8));
        u8(static_cast<quint8>(v));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<quint16>(v >> 16));
        u16(static_cast<quint16>(v));
    }
    void i16(int v) {
        // Clamped, not wrapped: 40000 goes out as 32767, where its low 16 bits alone would read
        // back as -25536.
        const int bounded = std::clamp(v, int{std::numeric_limits<qint16>::min()},
                                       int{std::numeric_limits<qint16>::max()});
        u16(static_cast<quint16>(static_cast<qint16>(bounded)));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void raw(const char* data, qsizetype size) { bytes_.append(data, size); }
    // A string: its length in two bytes, then its bytes. The caller keeps it within 65535.
    void str(const QByteArray& s) {
        u16(static_cast<quint16>(s.size()));
        raw(s.constData(), s.size());
    }
    qsizetype size() const { return bytes_.size(); }
    // Gives access to the buffer itself, so that an encoder can move it out without a copy or fill
    // in bytes written earlier. After a move the object must not be appended to until it is
    // assigned anew.
    QByteArray& bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

// Reads fields off a payload. Reading past its end sets `ok` false for good; every value then
// reads as zero.
class In {
public:
    explicit In(const QByteArray& payload)
        : p_(payload) {}

    bool ok() const { return ok_; }
    // Whole: read without a fault and nothing left over.
    bool whole() const { return ok_ && at_ == p_.size(); }
    // For a value that was read in full but is not allowed. It has the same effect as running past
    // the end: later reads give zero, so a decoder can go on without testing each field.
    void fail() { ok_ = false; }

    quint8 u8() {
        if (!take(1))
            return 0;
        return static_cast<quint8>(p_[at_ - 1]);
    }
    quint16 u16() {
        // Read in a statement of its own, because the order in which the two operands of `|` are
        // evaluated is not fixed and the bytes could change places.
        const quint16 high = u8();
        return static_cast<quint16>(high << 8 | u8());
    }
    std::uint32_t u32() {
        const std::uint32_t high = u16();
        return high << 16 | u16();
    }
    int i16() { return static_cast<qint16>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    // Zero or one; anything else is a fault.
    bool flag() {
        const quint8 v = u8();
        if (v > 1)
            fail();
        return v == 1;
    }
    QByteArray raw(std::uint32_t size) {
        if (!take(size))
            return {};
        // take() has already moved `at_` past the field, so the field begins `size` bytes back.
        return p_.mid(at_ - static_cast<qsizetype>(size), static_cast<qsizetype>(size));
    }
    // A string of at most `maxSize` bytes.
    QByteArray str(int maxSize) {
        // The length is compared with the field's own limit before any byte is taken, so an
        // over-long string is a fault even when the payload holds all of it.
        const quint16 size = u16();
        if (size > maxSize) {
            fail();
            return {};
        }
        return raw(size);
    }

private:
    // Compares `n` with what is left instead of adding it to the position, so a huge length cannot
    // overflow. With 10 bytes and `at_` at 8, 2 more bytes pass, while 3 set the fault and leave
    // the position alone.
    bool take(std::uint32_t n) {
        if (!ok_ || static_cast<std::uint64_t>(p_.size() - at_) < n) {
            ok_ = false;
            return false;
        }
        at_ += static_cast<qsizetype>(n);
        return true;
    }

    // A reference, so the payload must outlive the reader.
    const QByteArray& p_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// UTF-8 of a text, cut at a character's start so that it holds at most `maxSize` bytes.
QByteArray utf8Within(const QString& text, int maxSize) {
    QByteArray u = text.toUtf8();
    if (u.size() <= maxSize)
        return u;
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that
    // starts one. "aж" is 61 D0 B6; with a limit of 2 the cut goes from B6 to D0, and only "a" is
    // left.
    qsizetype cut = maxSize;
    while (cut > 0 && (static_cast<quint8>(u[cut]) & 0xC0) == 0x80)
        --cut;
    u.truncate(cut);
    return u;
}

// A UTF-8 string of at most `maxSize` bytes; a broken sequence is a fault.
QString utf8Field(In& in, int maxSize) {
    const QByteArray bytes = in.str(maxSize);
    // Stateless makes this one call complete in itself, and ConvertInitialBom keeps a byte order
    // mark at the start as part of the text instead of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        in.fail();
    return text;
}

// An empty string passes, so a Hello with an empty code can still be decoded.
bool isDigits(const QByteArray& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A control's index; one outside the window's controls is a fault.
Ctl control(In& in) {
    const quint8 v = in.u8();
    // Checked before the cast. After a fault the caller still gets a real control and may read on,
    // as ifWhole() refuses the message in the end.
    if (v >= kControlCount) {
        in.fail();
        return Ctl::Label1;
    }
    return static_cast<Ctl>(v);
}

bool isCheckable(Ctl c) {
    const auto in = [c](const auto& group) {
        return std::find(group.begin(), group.end(), c) != group.end();
    };
    return in(layout::kCheckBoxes) || in(layout::kRadioButtons);
}

void putBoard(Out& out, const Board& b) {
    // The clamped count is both sent and used for the loop, so the number always agrees with the
    // segments behind it. A board takes 10 bytes and 16 for each segment, 74 at most.
    const int count = std::clamp(b.pairCount, 0, 4);
    out.u8(b.linking ? 1 : 0);
    out.i32(b.anchorX);
    out.i32(b.anchorY);
    out.u8(static_cast<quint8>(count));
    for (int i = 0; i < count; ++i) {
        const Segment& s = b.lines[static_cast<size_t>(i)];
        out.i32(s.x1);
        out.i32(s.y1);
        out.i32(s.x2);
        out.i32(s.y2);
    }
}

Board getBoard(In& in) {
    Board b;
    b.linking = in.flag();
    b.anchorX = in.i32();
    b.anchorY = in.i32();
    b.pairCount = in.u8();
    // Must come before the loop, which uses the count to index `lines`.
    if (b.pairCount > 4) {
        in.fail();
        return b;
    }
    for (int i = 0; i < b.pairCount; ++i) {
        Segment& s = b.lines[static_cast<size_t>(i)];
        s.x1 = in.i32();
        s.y1 = in.i32();
        s.x2 = in.i32();
        s.y2 = in.i32();
    }
    return b;
}

void putControl(Out& out, const ControlChange& c) {
    // The caption is cut by bytes, without regard to characters. The size written is the cut one,
    // so it matches the bytes that follow.
    const auto size = static_cast<std::uint32_t>(
        std::min<std::size_t>(c.caption.size(), static_cast<std::size_t>(kMaxCaption)));
    out.u8(static_cast<quint8>(index(c.control)));
    out.u8(static_cast<quint8>((c.visible ? kVisible : 0) | (c.enabled ? kEnabled : 0) |
                               (c.checked ? kChecked : 0)));
    out.u8(static_cast<quint8>(c.cursor));
    out.u32(size);
    out.raw(c.caption.data(), static_cast<qsizetype>(size));
}

ControlChange getControl(In& in) {
    ControlChange c;
    c.control = control(in);
    const quint8 flags = in.u8();
    if ((flags & ~kControlFlags) != 0)
        in.fail();
    c.visible = (flags & kVisible) != 0;
    c.enabled = (flags & kEnabled) != 0;
    c.checked = (flags & kChecked) != 0;
    const quint8 cursor = in.u8();
    // The cast below runs even for a value that is too large; the fault set here makes
    // decodeChanges() drop the whole message. The test relies on IBeam being the last cursor.
    if (cursor > static_cast<quint8>(Cursor::IBeam))
        in.fail();
    c.cursor = static_cast<Cursor>(cursor);
    const std::uint32_t size = in.u32();
    // raw() would stop only at the payload's end; this also refuses a caption that is present in
    // full but longer than kMaxCaption.
    if (size > static_cast<std::uint32_t>(kMaxCaption)) {
        in.fail();
        return c;
    }
    const QByteArray caption = in.raw(size);
    c.caption.assign(caption.constData(), static_cast<size_t>(caption.size()));
    return c;
}

// The decoders read their fields without testing each one and leave the verdict to this check.
// Spare bytes are refused as well: a Checked message of 3 bytes fails, since only 2 are read.
template <class T> std::optional<T> ifWhole(const In& in, T value) {
    if (!in.whole())
        return std::nullopt;
    return value;
}

// The largest payload of a frame of `type` that the side reading it takes; nothing for a type
// that side never receives.
std::optional<std::uint32_t> limitOf(FrameReader::Side reads, quint8 type) {
    // Each side has its own table, so a frame that only the other side should receive is refused
    // by its header. A limit of 0 allows the frame but no payload, whereas nothing forbids the
    // type itself.
    if (reads == FrameReader::Side::Teacher) {
        switch (static_cast<Type>(type)) {
        case Type::Hello: // any version's Hello
            return kMaxFromPupil;
        case Type::Ping:
        case Type::IntroDone:
            return 0;
        case Type::SignIn:
            return kStringHead + kMaxPupilName;
        case Type::Click:
            return 1;
        case Type::Checked:
            return 2;
        case Type::Text:
            return kStringHead + kMaxTyped;
        case Type::Geometry:
            // The control's index and four 16-bit numbers, 9 bytes.
            return 1 + 4 * 2;
        default:
            return std::nullopt;
        }
    }
    switch (static_cast<Type>(type)) {
    case Type::Ping:
    case Type::FilesDone:
    case Type::SignedIn:
    case Type::Ended:
        return 0;
    case Type::Welcome:
        return 1 + kStringHead + kMaxComputerName;
    case Type::Refused:
        return 1 + kStringHead + kMaxMessage;
    case Type::File:
        // Kind, total, offset and size take 13 bytes before the piece itself.
        return 1 + 4 + 4 + 4 + kFilePiece;
    case Type::Changes:
        return kMaxFromTeacher;
    case Type::Error:
        return kStringHead + kMaxMessage;
    default:
        return std::nullopt;
    }
}

// Starts at 1 to skip the type byte; the length bytes 00 00 01 02 give 258. The caller makes sure
// that the whole header is in the buffer.
std::uint32_t lengthAt(const QByteArray& b, qsizetype at) {
    std::uint32_t length = 0;
    for (qsizetype i = 1; i < kHeaderSize; ++i)
        length = length << 8 | static_cast<quint8>(b[at + i]);
    return length;
}

} // namespace

// --- Frames

FrameReader::FrameReader(Side reads)
    : reads_(reads) {}

// Two marks divide the buffer: `start_` is the first frame not yet handed out, `checked_` the next
// header to examine. `checked_` may lie beyond the buffer's end while a payload is on its way:
// after 7 bytes of a frame with a 5-byte header and a 10-byte payload it stands at 15.
bool FrameReader::feed(const char* data, qsizetype size) {
    if (failed_)
        return false;
    // The frames already taken leave the buffer before the new bytes join it.
    if (start_ > 0) {
        buffer_.remove(0, start_);
        checked_ -= start_;
        start_ = 0;
    }
    buffer_.append(data, size);
    // Each header is looked at as soon as it is whole, before its payload arrives.
    while (checked_ + kHeaderSize <= buffer_.size()) {
        const auto type = static_cast<quint8>(buffer_[checked_]);
        const std::optional<std::uint32_t> limit = limitOf(reads_, type);
        if (!limit) {
            failed_ = true;
            fault_ = "a frame of a type this side does not take";
        } else if (lengthAt(buffer_, checked_) > *limit) {
            failed_ = true;
            fault_ = "a frame longer than its type's limit";
        }
        // A fault is final, because the place of the next header can no longer be relied on. Whole
        // frames not yet taken go too, so take them with next() between feeds if they matter.
        if (failed_) {
            buffer_.clear();
            start_ = checked_ = 0;
            return false;
        }
        checked_ += kHeaderSize + static_cast<qsizetype>(lengthAt(buffer_, checked_));
    }
    return true;
}

std::optional<Frame> FrameReader::next() {
    // Only a header that feed() has passed is used, so the length read below is within its type's
    // limit.
    if (failed_ || start_ + kHeaderSize > buffer_.size() || start_ >= checked_)
        return std::nullopt;
    const auto length = static_cast<qsizetype>(lengthAt(buffer_, start_));
    // The payload is not complete yet. Nothing has been changed, so the same frame is tried again
    // after the next feed().
    if (start_ + kHeaderSize + length > buffer_.size())
        return std::nullopt;
    Frame f;
    f.type = static_cast<Type>(buffer_[start_]);
    f.payload = buffer_.mid(start_ + kHeaderSize, length);
    start_ += kHeaderSize + length;
    // With every byte used up, `checked_` stands at the same place, so both marks can return to
    // zero and the next feed() has nothing to shift.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = checked_ = 0;
    }
    return f;
}

// Does not check the length against the type's limit. A payload beyond it makes the receiving
// FrameReader fail for good, so the caller must keep within it.
QByteArray frame(Type type, const QByteArray& payload) {
    Out out;
    out.u8(static_cast<quint8>(type));
    out.u32(static_cast<std::uint32_t>(payload.size()));
    out.raw(payload.constData(), payload.size());
    return std::move(out.bytes());
}

// --- The pupil's messages

QByteArray encode(const Hello& m) {
    Out out;
    out.u16(m.version);
    out.str(utf8Within(m.computer, kMaxComputerName));
    // toLatin1() gives at most one byte for each character, so cutting to kMaxCode characters also
    // bounds the bytes. Characters other than digits are not caught here, but decodeHello()
    // refuses them.
    out.str(m.code.left(kMaxCode).toLatin1());
    return std::move(out.bytes());
}

std::optional<Hello> decodeHello(const QByteArray& payload) {
    In in(payload);
    Hello m;
    // A payload of fewer than two bytes gives version 0 and a fault. The test of ok() below keeps
    // that from passing as a Hello of another version.
    m.version = in.u16();
    // Another version's Hello is told by its version alone, so that its sender can be told so.
    if (in.ok() && m.version != kVersion)
        return m;
    m.computer = utf8Field(in, kMaxComputerName);
    const QByteArray code = in.str(kMaxCode);
    if (!isDigits(code))
        in.fail();
    m.code = QString::fromLatin1(code);
    return ifWhole(in, m);
}

// decodeClick() refuses a click on any control outside this list, so a new clickable control has
// to be added here.
bool isClickable(Ctl c) {
    switch (c) {
    case Ctl::Button1:
    case Ctl::Button2:
    case Ctl::Button3:
    case Ctl::Button4:
    case Ctl::soo_1:
    case Ctl::soo_2:
    case Ctl::soo_3:
    case Ctl::soo_4:
    case Ctl::var_1:
    case Ctl::var_2:
    case Ctl::var_3:
    case Ctl::var_4:
        return true;
    default:
        return false;
    }
}

QByteArray encode(const Click& m) {
    Out out;
    out.u8(static_cast<quint8>(index(m.control)));
    return std::move(out.bytes());
}

std::optional<Click> decodeClick(const QByteArray& payload) {
    In in(payload);
    Click m;
    m.control = control(in);
    if (!isClickable(m.control))
        in.fail();
    return ifWhole(in, m);
}

QByteArray encode(const Checked& m) {
    Out out;
    out.u8(static_cast<quint8>(index(m.control)));
    out.u8(m.on ? 1 : 0);
    return std::move(out.bytes());
}

std::optional<Checked> decodeChecked(const QByteArray& payload) {
    In in(payload);
    Checked m;
    m.control = control(in);
    // Only a check box or a radio button can be switched, so any other control makes the message
    // invalid.
    if (!isCheckable(m.control))
        in.fail();
    m.on = in.flag();
    return ifWhole(in, m);
}

QByteArray encodeBytes(const Bytes& text) {
    Out out;
    // Cut to what the two-byte length can express, not to the receiver's limit. The caller has to
    // keep the text within the `maxSize` that the other side passes to decodeBytes().
    const auto size = std::min<std::size_t>(text.size(), std::numeric_limits<quint16>::max());
    out.u16(static_cast<quint16>(size));
    out.raw(text.data(), static_cast<qsizetype>(size));
    return std::move(out.bytes());
}

std::optional<Bytes> decodeBytes(const QByteArray& payload, int maxSize) {
    In in(payload);
    const QByteArray text = in.str(maxSize);
    // A zero byte or a line end anywhere refuses the whole text. encodeBytes() does not look for
    // them, so the sender must keep them out.
    if (text.contains('\0') || text.contains('\r') || text.contains('\n'))
        in.fail();
    return ifWhole(in, Bytes(text.constData(), static_cast<size_t>(text.size())));
}

QByteArray encode(const Geometry& m) {
    Out out;
    out.u8(static_cast<quint8>(index(m.control)));
    out.i16(m.left);
    out.i16(m.top);
    // A negative size is sent as 0, because decodeGeometry() refuses negative ones; i16() bounds
    // sizes above 32767.
    out.i16(std::max(m.width, 0));
    out.i16(std::max(m.height, 0));
    return std::move(out.bytes());
}

std::optional<Geometry> decodeGeometry(const QByteArray& payload) {
    In in(payload);
    Geometry m;
    m.control = control(in);
    // Only a label's geometry is accepted. ok() is tested first, since after a fault the control
    // is just the fallback that control() returns.
    if (in.ok() && layout::row(m.control).kind != Kind::Label)
        in.fail();
    m.left = in.i16();
    m.top = in.i16();
    m.width = in.i16();
    m.height = in.i16();
    if (m.width < 0 || m.height < 0)
        in.fail();
    return ifWhole(in, m);
}

// --- The teacher's messages

QByteArray encode(const Welcome& m) {
    Out out;
    out.u8(m.resumed ? 1 : 0);
    out.str(utf8Within(m.server, kMaxComputerName));
    return std::move(out.bytes());
}

std::optional<Welcome> decodeWelcome(const QByteArray& payload) {
    In in(payload);
    Welcome m;
    m.resumed = in.flag();
    m.server = utf8Field(in, kMaxComputerName);
    return ifWhole(in, m);
}

QByteArray encode(const Refused& m) {
    Out out;
    out.u8(static_cast<quint8>(m.reason));
    out.str(utf8Within(m.text, kMaxMessage));
    return std::move(out.bytes());
}

std::optional<Refused> decodeRefused(const QByteArray& payload) {
    In in(payload);
    Refused m;
    const quint8 reason = in.u8();
    // A range test, which relies on WrongCode being the lowest value, Full the highest, and every
    // value between them being in use.
    if (reason < static_cast<quint8>(Refusal::WrongCode) ||
        reason > static_cast<quint8>(Refusal::Full))
        in.fail();
    m.reason = static_cast<Refusal>(reason);
    m.text = utf8Field(in, kMaxMessage);
    return ifWhole(in, m);
}

QByteArray encode(const FilePiece& m) {
    Out out;
    // Bytes beyond kFilePiece are not sent. The caller has to split the file and set `offset` for
    // each piece.
    const auto size = static_cast<std::uint32_t>(std::min<qsizetype>(m.bytes.size(), kFilePiece));
    out.u8(static_cast<quint8>(m.kind));
    out.u32(m.total);
    out.u32(m.offset);
    out.u32(size);
    out.raw(m.bytes.constData(), size);
    return std::move(out.bytes());
}

std::optional<FilePiece> decodeFilePiece(const QByteArray& payload) {
    In in(payload);
    FilePiece m;
    const quint8 kind = in.u8();
    // As with the refusal reasons, this relies on StartPicture and Clip being the ends of an
    // unbroken range.
    if (kind < static_cast<quint8>(FileKind::StartPicture) ||
        kind > static_cast<quint8>(FileKind::Clip))
        in.fail();
    m.kind = static_cast<FileKind>(kind);
    m.total = in.u32();
    m.offset = in.u32();
    const std::uint32_t size = in.u32();
    // Added in 64 bits: in 32 bits an offset of 4294967295 and a size of 2 would wrap to 1 and
    // pass as lying inside the file.
    if (m.total > kMaxFileSize || size > kFilePiece ||
        std::uint64_t{m.offset} + size > std::uint64_t{m.total})
        in.fail();
    // A piece without bytes stands only for an empty file.
    if (size == 0 && m.total != 0)
        in.fail();
    m.bytes = in.raw(size);
    return ifWhole(in, m);
}

Board boardOf(const TestState& t) {
    Board b;
    b.linking = t.linking;
    b.anchorX = t.anchor_x;
    b.anchorY = t.anchor_y;
    // The count is bounded before it serves as an index. Lines beyond it keep their defaults, so
    // leftovers in the state do not get into the board.
    b.pairCount = std::clamp(t.pair_count, 0, 4);
    for (int i = 0; i < b.pairCount; ++i)
        b.lines[static_cast<size_t>(i)] = t.pair_lines[static_cast<size_t>(i)];
    return b;
}

// Replaces all the lines, those past the count included. The count is taken unchecked; getBoard()
// has already refused more than 4 for a received board.
void applyBoard(const Board& b, TestState& t) {
    t.linking = b.linking;
    t.anchor_x = b.anchorX;
    t.anchor_y = b.anchorY;
    t.pair_count = b.pairCount;
    t.pair_lines = b.lines;
}

// With `all`, everything is marked as touched and the board goes along even if unchanged.
// Otherwise the board is included only when it differs from `lastBoard`, which is updated here, so
// the caller must keep that object from one call to the next.
Changes takeChanges(WindowModel& model, const TestState& state, Board& lastBoard, bool all) {
    if (all)
        model.touchAll();
    const WindowModel::Changes taken = model.takeChanges();
    Changes m;
    if (taken.window) {
        m.width = model.width();
        m.shown = model.shown();
    }
    if (taken.progress)
        m.progress = std::pair{model.progressMax(), model.progressPosition()};
    m.focus = taken.focus;
    const Board board = boardOf(state);
    if (all || board != lastBoard) {
        m.board = board;
        lastBoard = board;
    }
    // Runs through the controls by index, so each one appears at most once, with the values it has
    // now.
    for (std::size_t i = 0; i < kControlCount; ++i) {
        if (!taken.controls.test(i))
            continue;
        const auto c = static_cast<Ctl>(i);
        const ControlState& s = model[c];
        m.controls.push_back({c, s.caption, s.visible, s.enabled, s.checked, s.cursor});
    }
    return m;
}

// Spreads the changes over as many payloads as kMaxFromTeacher requires. The window's values go
// into the first one alone; the others have flags 0 and carry only controls. Even without any
// change one payload results: a zero flags byte and a zero count, 3 bytes.
std::vector<QByteArray> encode(const Changes& m) {
    std::vector<QByteArray> payloads;
    Out out;
    quint8 flags = 0;
    flags |= m.width ? kHasWidth : 0;
    flags |= m.shown ? kHasShown : 0;
    flags |= m.progress ? kHasProgress : 0;
    flags |= m.focus ? kHasFocus : 0;
    flags |= m.board ? kHasBoard : 0;
    // Nothing but this byte tells which values follow, so they must be written in the very order
    // in which decodeChanges() reads them.
    out.u8(flags);
    if (m.width)
        out.u16(static_cast<quint16>(std::clamp(*m.width, 0, 65535)));
    if (m.shown)
        out.u8(*m.shown ? 1 : 0);
    if (m.progress) {
        out.i32(m.progress->first);
        out.i32(m.progress->second);
    }
    if (m.focus)
        out.u8(static_cast<quint8>(index(*m.focus)));
    if (m.board)
        putBoard(out, *m.board);

    // The count of the payload's controls goes at `countAt`, filled in when the payload ends.
    qsizetype countAt = out.size();
    quint16 count = 0;
    out.u16(0);
    const auto finish = [&] {
        out.bytes()[countAt] = static_cast<char>(count >> 8);
        out.bytes()[countAt + 1] = static_cast<char>(count & 0xFF);
        payloads.push_back(std::move(out.bytes()));
        // The old buffer has been moved away; a fresh Out makes the next payload's size count from
        // zero.
        out = Out{};
    };
    for (const ControlChange& c : m.controls) {
        const std::uint64_t entry =
            kControlHead + std::min<std::size_t>(c.caption.size(), kMaxCaption);
        // A control is never split: one that would pass the limit opens a new payload, while one
        // that fills it exactly still goes in. `count > 0` keeps a payload from being closed
        // before it holds a control.
        if (count > 0 && static_cast<std::uint64_t>(out.size()) + entry > kMaxFromTeacher) {
            finish();
            out.u8(0);
            countAt = out.size();
            count = 0;
            out.u16(0);
        }
        putControl(out, c);
        ++count;
    }
    finish();
    return payloads;
}

std::optional<Changes> decodeChanges(const QByteArray& payload) {
    In in(payload);
    Changes m;
    const quint8 flags = in.u8();
    if ((flags & ~kWindowFlags) != 0)
        in.fail();
    if (flags & kHasWidth)
        m.width = in.u16();
    if (flags & kHasShown)
        m.shown = in.flag();
    if (flags & kHasProgress) {
        const int maximum = in.i32();
        m.progress = std::pair{maximum, int{in.i32()}};
    }
    if (flags & kHasFocus)
        m.focus = control(in);
    if (flags & kHasBoard)
        m.board = getBoard(in);
    const quint16 count = in.u16();
    // Stops at the first fault, so a count of 65535 with few bytes behind it does not add
    // thousands of empty controls.
    for (quint16 i = 0; i < count && in.ok(); ++i)
        m.controls.push_back(getControl(in));
    return ifWhole(in, m);
}

QByteArray encodeText(const QString& text) {
    Out out;
    // Cut to kMaxMessage bytes, so the payload stays within the limit that limitOf() sets for an
    // Error frame.
    out.str(utf8Within(text, kMaxMessage));
    return std::move(out.bytes());
}

// An empty text is valid and arrives as a zero length in two bytes. A payload with no bytes is
// refused, as its length is missing.
std::optional<QString> decodeText(const QByteArray& payload) {
    In in(payload);
    const QString text = utf8Field(in, kMaxMessage);
    return ifWhole(in, text);
}

} // namespace net
