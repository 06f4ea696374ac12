#include "Cp1251.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <vector>

namespace cp1251 {

namespace {

constexpr char kMissing = '?';

// Both directions of the code page, taken once from Qt's converter. Each of the 256 bytes
// stands for one character of the Basic Multilingual Plane; every other UTF-16 unit has no byte.
struct Table {
    std::array<char16_t, 256> toUnicode{};
    std::vector<short> fromUnicode = std::vector<short>(0x10000, -1); // -1: no byte

    Table() {
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString one = decoder.decode(QByteArrayView(&byte, 1));
            toUnicode[static_cast<size_t>(b)] = one.size() == 1 ? one[0].unicode() : u'\uFFFD';
        }
        for (int b = 0; b < 256; ++b)
            fromUnicode[toUnicode[static_cast<size_t>(b)]] = static_cast<short>(b);
    }
};

const Table& table() {
    static const Table t;
    return t;
}

} // namespace

Bytes encode(QStringView text) {
    const Table& t = table();
    // At most a byte a unit: written in place, then cut to the length written.
    Bytes bytes(static_cast<size_t>(text.size()), '\0');
    char* out = bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A character beyond the Basic Multilingual Plane: the code page has none.
            *out++ = kMissing;
            ++i;
            continue;
        }
        const short b = t.fromUnicode[unit];
        *out++ = b < 0 ? kMissing : static_cast<char>(b);
    }
    bytes.resize(static_cast<size_t>(out - bytes.data()));
    return bytes;
}

Bytes fromUtf8(const char* utf8) {
    return encode(QString::fromUtf8(utf8));
}

bool isBlank(QByteArrayView bytes) {
    // The white space of the code page: tab to carriage return, the blank and the no-break
    // space.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == ' ' || (b >= '\t' && b <= '\r') || b == 0xA0;
    });
}

QString decode(const Bytes& bytes) {
    return decode(bytes, bytes.size());
}

QString decode(const Bytes& bytes, std::size_t maxBytes) {
    return decode(
        QByteArrayView(bytes.data(), static_cast<qsizetype>(std::min(bytes.size(), maxBytes))));
}

QString decode(QByteArrayView bytes) {
    const Table& t = table();
    const auto n = static_cast<size_t>(bytes.size());
    QString text(static_cast<qsizetype>(n), Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t i = 0; i < n; ++i)
        out[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return text;
}

} // namespace cp1251
