#pragma once

#include "Cp1251.h"
#include "Layout.h"
#include "TestState.h"
#include "WindowModel.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The lesson over the network: the teacher's computer runs each pupil's attempt with the
// engine's routines; the pupil's computer shows the window and sends what the pupil does. This
// is the wire form of everything the two say to each other, inside one TLS connection. The
// whole protocol is written down in docs/protocol.md.
//
// A frame is a type (one byte), the length of its payload (four bytes, most significant first)
// and the payload. Integers are most significant byte first; a string is its length (two bytes)
// and its bytes; texts the pupil reads are in code page 1251 as the engine holds them, names
// and messages for people in UTF-8.
namespace net {

inline constexpr quint16 kDefaultPort = 47320;
inline constexpr quint16 kVersion = 1;

// A frame's header: type and length.
inline constexpr int kHeaderSize = 5;

enum class Type : std::uint8_t {
    // The pupil's computer to the teacher's.
    Hello = 0x01,     // first and once: version, computer, lesson code
    Ping = 0x02,      // either way, every kPingMs; no payload
    IntroDone = 0x03, // the intro handed over to the sign-in (its last tick)
    SignIn = 0x04,    // the name the pupil typed
    Click = 0x05,     // a button or an item label
    Checked = 0x06,   // a check box or radio button the pupil set or cleared
    Text = 0x07,      // what the edit box holds now
    Geometry = 0x08,  // a label's place and size as the pupil's window measured them

    // The teacher's computer to the pupil's.
    Welcome = 0x41,   // the attempt is admitted: new (intro and sign-in follow) or resumed
    Refused = 0x42,   // the connection is refused; the server closes it after this frame
    File = 0x43,      // a piece of one of the test's pictures or its clip
    FilesDone = 0x44, // every file is sent: the window may start
    Changes = 0x45,   // what changed in the window and on the matching board
    Error = 0x46,     // a failure, for the standard error box
    SignedIn = 0x47,  // the sign-in went through: the dialog closes
    Ended = 0x48,     // the pupil pressed "Выход": the attempt is over, the window closes
};

// The largest payload a frame of each direction may carry: anything longer ends the
// connection before its payload is read.
inline constexpr std::uint32_t kMaxFromPupil = 4096;
inline constexpr std::uint32_t kMaxFromTeacher = 1 << 20;
// The largest piece of a file in one frame, and the largest file.
inline constexpr std::uint32_t kFilePiece = 64 * 1024;
inline constexpr std::uint32_t kMaxFileSize = 64 * 1024 * 1024;
// Limits of the fields.
inline constexpr int kMaxComputerName = 64; // bytes of UTF-8
inline constexpr int kMaxCode = 16;
inline constexpr int kMaxPupilName = 255; // bytes of code page 1251
inline constexpr int kMaxTyped = 1024;
inline constexpr int kMaxMessage = 4096; // bytes of UTF-8 of a refusal or an error box

// How often each side sends a ping, and how long a silent connection is kept.
inline constexpr int kPingMs = 2000;
inline constexpr int kSilentMs = 7000;

// One whole frame.
struct Frame {
    Type type = Type::Ping;
    QByteArray payload;
    bool operator==(const Frame&) const = default;
};

// Reads frames out of a byte stream as it arrives. Fed a bounded piece at a time, with every
// whole frame taken out before the next piece, it keeps at most one frame's bytes and that piece.
// A frame of a type the reader's side does not take, or longer than that type's limit, is a
// fault as soon as its header is there: the reader stops for good and the connection is to be
// closed.
class FrameReader {
public:
    enum class Side { Teacher, Pupil }; // whose frames are read: Teacher reads the pupil's
    explicit FrameReader(Side reads);

    // Takes the bytes that arrived. Returns false on a fault (and from then on).
    bool feed(const char* data, qsizetype size);
    // The next whole frame, if one is there.
    std::optional<Frame> next();
    bool failed() const { return failed_; }
    // Why it failed, for a log line of the server.
    const char* fault() const { return fault_; }

private:
    Side reads_;
    QByteArray buffer_;
    qsizetype start_ = 0;   // the next frame to give out
    qsizetype checked_ = 0; // the first header not yet looked at
    bool failed_ = false;
    const char* fault_ = "";
};

QByteArray frame(Type type, const QByteArray& payload = {});

// --- Payloads. Each decode returns nothing for a payload that is malformed: too short, too
// long, a field out of its range, bytes left over.

struct Hello {
    quint16 version = kVersion;
    QString computer; // UTF-8 on the wire
    QString code;     // the lesson's code, digits
    bool operator==(const Hello&) const = default;
};
QByteArray encode(const Hello& m);
// A Hello of another version decodes to its version alone, whatever follows it, so that its
// sender can be refused with Refusal::Version.
std::optional<Hello> decodeHello(const QByteArray& payload);

// What a pupil clicks: only these controls are taken.
bool isClickable(Ctl c); // Button1..4, soo_1..4, var_1..4
struct Click {
    Ctl control = Ctl::Button1;
    bool operator==(const Click&) const = default;
};
QByteArray encode(const Click& m);
std::optional<Click> decodeClick(const QByteArray& payload);

struct Checked {
    Ctl control = Ctl::CheckBox1; // a check box or a radio button
    bool on = false;
    bool operator==(const Checked&) const = default;
};
QByteArray encode(const Checked& m);
std::optional<Checked> decodeChecked(const QByteArray& payload);

// SignIn and Text carry bytes of code page 1251 (at most kMaxPupilName, kMaxTyped; no zero
// byte, no line break).
QByteArray encodeBytes(const Bytes& text);
std::optional<Bytes> decodeBytes(const QByteArray& payload, int maxSize);

struct Geometry {
    Ctl control = Ctl::Label1; // a label
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Geometry&) const = default;
};
QByteArray encode(const Geometry& m);
std::optional<Geometry> decodeGeometry(const QByteArray& payload);

struct Welcome {
    bool resumed = false; // the computer's attempt goes on: no intro, no sign-in
    QString server;       // the teacher's computer's name
    bool operator==(const Welcome&) const = default;
};
QByteArray encode(const Welcome& m);
std::optional<Welcome> decodeWelcome(const QByteArray& payload);

enum class Refusal : std::uint8_t {
    WrongCode = 1,    // another try with another code may follow
    TooManyTries = 2, // wrong codes from this address: wait and try again
    Busy = 3,         // this computer's attempt is connected elsewhere
    BadName = 4,      // the computer's name cannot be used
    Version = 5,      // another version of the protocol
    Failure = 6,      // the server cannot run the attempt (the text says why)
    Full = 7,         // too many connections
};
struct Refused {
    Refusal reason = Refusal::Failure;
    QString text; // for the pupil and the teacher, in Russian
    bool operator==(const Refused&) const = default;
};
QByteArray encode(const Refused& m);
std::optional<Refused> decodeRefused(const QByteArray& payload);

enum class FileKind : std::uint8_t { StartPicture = 1, ThenPicture = 2, Clip = 3 };
struct FilePiece {
    FileKind kind = FileKind::StartPicture;
    std::uint32_t total = 0;  // the whole file's size, at most kMaxFileSize
    std::uint32_t offset = 0; // where this piece goes; pieces come in order
    QByteArray bytes;         // at most kFilePiece; offset + size at most total; empty only
                              // for an empty file
    bool operator==(const FilePiece&) const = default;
};
QByteArray encode(const FilePiece& m);
std::optional<FilePiece> decodeFilePiece(const QByteArray& payload);

// The matching board as the pupil's window draws it (the pointer's line is drawn from the
// anchor to the pointer on the pupil's side).
struct Board {
    bool linking = false;
    int anchorX = 0;
    int anchorY = 0;
    int pairCount = 0; // 0..4: the lines drawn
    std::array<Segment, 4> lines{};
    bool operator==(const Board&) const = default;
};
Board boardOf(const TestState& t);
void applyBoard(const Board& b, TestState& t);

// One control's state as the pupil's window shows it. A label's place and size are not sent:
// the pupil's window measures its captions itself and reports them back (Geometry).
struct ControlChange {
    Ctl control = Ctl::Label1;
    Bytes caption;
    bool visible = false;
    bool enabled = true;
    bool checked = false;
    Cursor cursor = Cursor::Default;
    bool operator==(const ControlChange&) const = default;
};
struct Changes {
    std::optional<int> width;                    // the window's width
    std::optional<bool> shown;                   // the window shown or hidden
    std::optional<std::pair<int, int>> progress; // maximum, position
    std::optional<Ctl> focus;
    std::optional<Board> board;
    std::vector<ControlChange> controls;
    bool operator==(const Changes&) const = default;
};
// What changed in `model` since its last look (taken from it), with the board when it differs
// from `lastBoard` (updated). `all` sends every control, the window, the progress and the board,
// as a window that comes back needs them.
Changes takeChanges(WindowModel& model, const TestState& state, Board& lastBoard, bool all);
// A caption longer than this is sent cut to it (no line of a test comes near).
inline constexpr int kMaxCaption = 512 * 1024;
// The payloads of one or more Changes frames, each within kMaxFromTeacher: the window, the
// progress, the focus and the board go in the first, the controls in order across them.
std::vector<QByteArray> encode(const Changes& m);
std::optional<Changes> decodeChanges(const QByteArray& payload);

// Error boxes and refusals carry a UTF-8 text.
QByteArray encodeText(const QString& text);
std::optional<QString> decodeText(const QByteArray& payload);

} // namespace net
