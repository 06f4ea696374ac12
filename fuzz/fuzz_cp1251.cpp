// The code page conversion both ways: the input as bytes of the code page, and as UTF-16
// units of any value.
#include "Cp1251.h"
#include "FuzzSupport.h"

#include <QString>
#include <QStringEncoder>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes bytes = fuzz::bytesOf(data, size).toStdString();
    const QString decoded = cp1251::decode(bytes);
    FUZZ_CHECK(decoded.size() == static_cast<qsizetype>(size));
    FUZZ_CHECK(cp1251::encode(decoded) == bytes);
    const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    FUZZ_CHECK(cp1251::decode(bytes, cut) == decoded.left(static_cast<qsizetype>(cut)));

    const QString text = fuzz::utf16Units(data, size);
    const Bytes encoded = cp1251::encode(text);
    // One byte a code point: it stands for that very character, or is "?" for one the code
    // page lacks. Where Qt's own converter maps a character there and back, the byte is its.
    size_t b = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++b) {
        FUZZ_CHECK(b < encoded.size());
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char byte = encoded[b];
        FUZZ_CHECK(byte == '?' || cp1251::decode(Bytes(1, byte)) == text[i]);
        if (pair || text[i].isSurrogate()) {
            FUZZ_CHECK(byte == '?');
        } else {
            QStringEncoder qt("windows-1251");
            const QByteArray one = qt.encode(QStringView(text).sliced(i, 1));
            if (!qt.hasError() && one.size() == 1 && cp1251::decode(Bytes(1, one[0])) == text[i])
                FUZZ_CHECK(byte == one[0]);
        }
        if (pair)
            ++i;
    }
    FUZZ_CHECK(b == encoded.size());
    return 0;
}
