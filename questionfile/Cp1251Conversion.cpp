#include "Cp1251Conversion.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr const char* kCodec = "windows-1251";

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix) {
    if (bytes.size() < static_cast<qsizetype>(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != b)
            return false;
    return true;
}

bool hasUtf8Mark(const QByteArray& bytes) {
    return startsWith(bytes, {0xEF, 0xBB, 0xBF});
}

unsigned char byteAt(const QByteArray& bytes, qsizetype i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

// Length of the UTF-8 character that starts at `i`, or 0 when none starts there: a byte that
// starts no character, a character cut short, a long form or a surrogate.
int utf8Length(const QByteArray& bytes, qsizetype i) {
    const unsigned char c = byteAt(bytes, i);
    int length = 0;
    unsigned char low = 0x80; // the range of the second byte
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char d = byteAt(bytes, i + k);
        if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// The bytes above 127 from `from` on: how many form UTF-8 characters, and the others.
struct Utf8Scan {
    qsizetype inCharacters = 0;
    qsizetype strayCount = 0;
    // Every stray byte when the scan was asked for them all and most bytes are UTF-8, else the
    // first one only: a file in code page 1251 has millions, and only the first is ever named.
    std::vector<StrayByte> strays;
    int firstHighLine = 0;

    bool mostlyUtf8() const { return inCharacters > strayCount; }
};

// The bytes from `from` up to `to`, which ends the text or follows a line end.
Utf8Scan scanOnce(const QByteArray& bytes, qsizetype from, qsizetype to, bool everyStray) {
    Utf8Scan scan;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = to;
    // Lines are counted only where one is named, not byte by byte: up to `counted` they are,
    // `line` being the number of the line there and `lineStart` where it starts.
    int line = 1;
    qsizetype lineStart = from;
    qsizetype counted = from;
    const auto countTo = [&](qsizetype at) {
        const unsigned char* end = data + at;
        for (const unsigned char* p = data + counted;
             (p = static_cast<const unsigned char*>(std::memchr(p, '\n', end - p))) != nullptr;
             ++p) {
            ++line;
            lineStart = p + 1 - data;
        }
        counted = at;
    };
    qsizetype i = from;
    while (i < size && data[i] < 0x80)
        ++i;
    if (i < size) {
        countTo(i);
        scan.firstHighLine = line;
    }
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // A byte above 127 starts a character only with a continuation byte after it: in code
        // page 1251 text, where a letter follows a letter, the look ends here. A Cyrillic
        // letter in UTF-8, the most frequent character above 127, needs no further look.
        const bool continued = i + 1 < size && (data[i + 1] & 0xC0) == 0x80;
        const int length = !continued ? 0 : c >= 0xC2 && c <= 0xDF ? 2 : utf8Length(bytes, i);
        if (length > 0) {
            scan.inCharacters += length;
            i += length;
            continue;
        }
        if (everyStray || scan.strayCount == 0) {
            countTo(i);
            scan.strays.push_back({line, static_cast<int>(i - lineStart + 1), c});
        }
        ++scan.strayCount;
        ++i;
    }
    return scan;
}

Utf8Scan scanUtf8(const QByteArray& bytes, qsizetype from) {
    Utf8Scan scan = scanOnce(bytes, from, bytes.size(), false);
    // Strays in a UTF-8 file are few, each is named: they are taken down in a second look.
    if (scan.mostlyUtf8() && scan.strayCount > 1)
        scan = scanOnce(bytes, from, bytes.size(), true);
    return scan;
}

// One character with its place in the line, for a refusal.
QString describe(char32_t c) {
    const QString code = QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("«%1» (U+%2)").arg(QString::fromUcs4(&c, 1), code.toUpper());
}

// The broken bytes of one line.
QString describeStrays(const std::vector<StrayByte>& strays) {
    QStringList each;
    for (const StrayByte& s : strays)
        each << QStringLiteral("%1 (0x%2)")
                    .arg(s.column)
                    .arg(QStringLiteral("%1").arg(s.value, 2, 16, QLatin1Char('0')).toUpper());
    if (strays.size() == 1)
        return QStringLiteral("в строке байт %1 не входит ни в один знак UTF-8: знак на этом месте "
                              "испорчен, наберите его заново")
            .arg(each.front());
    return QStringLiteral("в строке байты %1 не входят ни в один знак UTF-8: знаки на этих местах "
                          "испорчены, наберите их заново")
        .arg(each.join(QStringLiteral(", ")));
}

Finding alreadyCp1251(int line) {
    return {line, Finding::Severity::Error,
            QStringLiteral("строка не в кодировке UTF-8: файл, видимо, уже в Windows-1251, "
                           "и переводить его не нужно")};
}

// Adds one line of text, its line end included, to `result`, or a refusal for each character
// that code page 1251 has no place for.
void encodeLine(const QString& line, int lineNo, Conversion& result) {
    QStringEncoder whole(kCodec);
    const QByteArray encoded = whole.encode(line);
    if (!whole.hasError()) {
        result.bytes += encoded;
        return;
    }
    int column = 0;
    for (const char32_t c : line.toUcs4()) {
        ++column;
        QStringEncoder encoder(kCodec);
        const QByteArray one = encoder.encode(QString::fromUcs4(&c, 1));
        if (encoder.hasError())
            result.refusals.push_back(
                {lineNo, Finding::Severity::Error,
                 QStringLiteral("знак %1 в позиции %2: его нет в кодировке Windows-1251")
                     .arg(describe(c))
                     .arg(column)});
    }
}

// Encodes decoded text line by line, line ends kept; lines listed in `skipped` are left out.
void encodeLines(const QString& text, const std::map<int, std::vector<StrayByte>>& skipped,
                 Conversion& result) {
    int lineNo = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        ++lineNo;
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? text.size() : end + 1;
        if (!skipped.contains(lineNo))
            encodeLine(text.mid(start, end - start), lineNo, result);
        start = end;
    }
}

void sortRefusals(Conversion& result) {
    std::stable_sort(result.refusals.begin(), result.refusals.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    if (!result.ok())
        result.bytes.clear();
}

QString decodeUtf16(const QByteArray& bytes) {
    const bool big = startsWith(bytes, {0xFE, 0xFF});
    QStringDecoder decoder(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(2));
}

} // namespace

EncodingGuess guessEncoding(const QByteArray& bytes) {
    if (hasUtf8Mark(bytes)) {
        Utf8Scan scan = scanUtf8(bytes, 3);
        EncodingGuess guess{FileEncoding::Utf8Bom, 1, {}};
        if (scan.mostlyUtf8())
            guess.strays = std::move(scan.strays);
        return guess;
    }
    if (startsWith(bytes, {0xFF, 0xFE}))
        return {FileEncoding::Utf16Le, 1, {}};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return {FileEncoding::Utf16Be, 1, {}};
    Utf8Scan scan = scanUtf8(bytes, 0);
    if (!scan.mostlyUtf8())
        return {};
    return {FileEncoding::Utf8, scan.firstHighLine, std::move(scan.strays)};
}

QString encodingName(FileEncoding encoding) {
    switch (encoding) {
    case FileEncoding::Cp1251:
        return QStringLiteral("Windows-1251");
    case FileEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case FileEncoding::Utf8Bom:
        return QStringLiteral("UTF-8 с меткой порядка байтов (BOM)");
    case FileEncoding::Utf16Le:
        return QStringLiteral("UTF-16 («Юникод»)");
    case FileEncoding::Utf16Be:
        return QStringLiteral("UTF-16 BE («Юникод big endian»)");
    }
    return {};
}

Conversion utf8ToCp1251(const QByteArray& utf8) {
    Conversion result;
    const qsizetype from = hasUtf8Mark(utf8) ? 3 : 0;
    const Utf8Scan scan = scanUtf8(utf8, from);
    if (!scan.strays.empty() && !scan.mostlyUtf8()) {
        // Such a file is most likely in code page 1251 already: one line says it.
        result.refusals.push_back(alreadyCp1251(scan.strays.front().line));
        return result;
    }
    std::map<int, std::vector<StrayByte>> strayLines;
    for (const StrayByte& s : scan.strays)
        strayLines[s.line].push_back(s);
    for (const auto& [line, strays] : strayLines)
        result.refusals.push_back({line, Finding::Severity::Error, describeStrays(strays)});
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    encodeLines(decoder.decode(QByteArrayView(utf8).sliced(from)), strayLines, result);
    sortRefusals(result);
    return result;
}

Conversion utf16ToCp1251(const QByteArray& utf16) {
    Conversion result;
    const QString text = decodeUtf16(utf16);
    if (utf16.size() % 2 != 0)
        result.refusals.push_back(
            {static_cast<int>(text.count(QLatin1Char('\n'))) + 1, Finding::Severity::Error,
             QStringLiteral("файл обрывается посреди знака UTF-16: последний байт лишний")});
    encodeLines(text, {}, result);
    sortRefusals(result);
    return result;
}

Conversion toCp1251(const QByteArray& bytes) {
    switch (guessEncoding(bytes).encoding) {
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be:
        return utf16ToCp1251(bytes);
    case FileEncoding::Cp1251:
    case FileEncoding::Utf8:
    case FileEncoding::Utf8Bom:
        break;
    }
    return utf8ToCp1251(bytes);
}

QByteArray toCp1251Anyway(const QByteArray& bytes) {
    QString text;
    switch (guessEncoding(bytes).encoding) {
    case FileEncoding::Cp1251:
        return bytes;
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be:
        text = decodeUtf16(bytes);
        break;
    case FileEncoding::Utf8:
    case FileEncoding::Utf8Bom: {
        const Utf8Scan scan = scanUtf8(bytes, hasUtf8Mark(bytes) ? 3 : 0);
        if (!scan.strays.empty() && !scan.mostlyUtf8())
            return bytes.sliced(3); // a mark in front of code page 1251
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(QByteArrayView(bytes).sliced(hasUtf8Mark(bytes) ? 3 : 0));
        break;
    }
    }
    QStringEncoder encoder(kCodec);
    return encoder.encode(text);
}
