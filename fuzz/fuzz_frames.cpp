// The lesson's frames and messages on any bytes: the input after its first byte is a stream read by
// both sides' frame readers, fed in pieces whose size the first byte picks; every decoder reads
// each frame's payload. A frame given out is the stream's own bytes, of a type and length its side
// takes; a payload a decoder takes encodes back to the very same bytes.
#include "FuzzSupport.h"
#include "Protocol.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

using namespace net;

// A decoded message encoded again must be the payload it came from: the wire form has one way
// of writing each message.
template <class T> void sameBytes(const std::optional<T>& decoded, const QByteArray& payload) {
    if (decoded)
        FUZZ_CHECK(encode(*decoded) == payload);
}

void decodeEvery(const QByteArray& payload) {
    const std::optional<Hello> hello = decodeHello(payload);
    if (hello && hello->version == kVersion)
        FUZZ_CHECK(encode(*hello) == payload);
    sameBytes(decodeClick(payload), payload);
    sameBytes(decodeChecked(payload), payload);
    sameBytes(decodeGeometry(payload), payload);
    sameBytes(decodeWelcome(payload), payload);
    sameBytes(decodeRefused(payload), payload);
    sameBytes(decodeFilePiece(payload), payload);
    for (int limit : {kMaxPupilName, kMaxTyped}) {
        if (const std::optional<Bytes> text = decodeBytes(payload, limit)) {
            FUZZ_CHECK(text->size() <= static_cast<std::size_t>(limit));
            FUZZ_CHECK(text->find_first_of(std::string("\0\r\n", 3)) == Bytes::npos);
            FUZZ_CHECK(encodeBytes(*text) == payload);
        }
    }
    if (const std::optional<Changes> changes = decodeChanges(payload)) {
        const std::vector<QByteArray> again = encode(*changes);
        FUZZ_CHECK(again.size() == 1 && again.front() == payload);
        if (changes->board) {
            TestState state;
            applyBoard(*changes->board, state);
            FUZZ_CHECK(boardOf(state) == *changes->board);
        }
    }
    if (const std::optional<QString> text = decodeText(payload))
        FUZZ_CHECK(encodeText(*text) == payload);
}

void readAs(FrameReader::Side side, const QByteArray& stream, qsizetype piece) {
    FrameReader reader(side);
    const std::uint32_t limit =
        side == FrameReader::Side::Teacher ? kMaxFromPupil : kMaxFromTeacher;
    QByteArray framed; // the frames given out, framed again
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const qsizetype size = std::min(piece, stream.size() - at);
        if (!reader.feed(stream.constData() + at, size))
            break;
        while (const std::optional<Frame> f = reader.next()) {
            FUZZ_CHECK(static_cast<std::uint32_t>(f->payload.size()) <= limit);
            const bool pupilsType = static_cast<std::uint8_t>(f->type) < 0x40;
            FUZZ_CHECK(pupilsType == (side == FrameReader::Side::Teacher) || f->type == Type::Ping);
            framed += frame(f->type, f->payload);
            decodeEvery(f->payload);
        }
    }
    FUZZ_CHECK(stream.startsWith(framed));
    FUZZ_CHECK(!reader.failed() || !reader.next());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArray stream = fuzz::bytesOf(data + 1, size - 1);
    const qsizetype piece = data[0] == 0 ? stream.size() + 1 : data[0];
    readAs(FrameReader::Side::Teacher, stream, piece);
    readAs(FrameReader::Side::Pupil, stream, piece);
    // The whole input as one payload of each kind, whatever frame it came in.
    decodeEvery(stream);
    return 0;
}
