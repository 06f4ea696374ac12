#include "Cp1251.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

namespace cp1251 {

namespace {
constexpr char kSubstitute = '\x1a'; // what the converter writes for a character it lacks
constexpr const char* kCodec = "windows-1251";
} // namespace

Bytes encode(const QString& text) {
    QStringEncoder encoder(kCodec);
    const QByteArray encoded = encoder.encode(text);
    Bytes bytes(encoded.constData(), static_cast<size_t>(encoded.size()));
    if (!encoder.hasError())
        return bytes;
    // A single-byte code page gives one byte per code point; where the converter put its
    // substitute for anything but a real U+001A, the character was not representable.
    const QList<uint> points = text.toUcs4();
    if (points.size() != static_cast<qsizetype>(bytes.size())) {
        for (char& c : bytes)
            if (c == kSubstitute)
                c = '?';
        return bytes;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == kSubstitute && points[static_cast<qsizetype>(i)] != 0x1a)
            bytes[i] = '?';
    return bytes;
}

Bytes fromUtf8(const char* utf8) {
    return encode(QString::fromUtf8(utf8));
}

QString decode(const Bytes& bytes) {
    QStringDecoder decoder(kCodec);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace cp1251
