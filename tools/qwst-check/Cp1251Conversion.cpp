/*
 * Tells which encoding a question file is in and turns UTF-8 text into Windows-1251. guessEncoding
 * looks for byte order marks first, then asks whether the high bytes form valid UTF-8 with
 * Cyrillic in it, and otherwise settles for Cp1251. utf8ToCp1251 goes line by line and character
 * by character so that a refusal can name its place, and one refusal is enough to empty the
 * output.
 */
#include "Cp1251Conversion.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

bool isCyrillic(char32_t c) {
    return c >= 0x0400 && c <= 0x04FF;
}

// Number of the line that holds byte `pos`, from 1.
int lineOf(const QByteArray& bytes, qsizetype pos) {
    // The newlines before `pos` are counted: with "ab\ncd" ahead of a high byte at 5 there is one,
    // so the result is 2.
    return static_cast<int>(QByteArrayView(bytes).first(pos).count('\n')) + 1;
}

// One character with its place in the line, for a refusal.
QString describe(char32_t c) {
    const QString code = QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("«%1» (U+%2)").arg(QString::fromUcs4(&c, 1), code.toUpper());
}

} // namespace

EncodingGuess guessEncoding(const QByteArray& bytes) {
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {FileEncoding::Utf8Bom, 1};
    if (startsWith(bytes, {0xFF, 0xFE}) || startsWith(bytes, {0xFE, 0xFF}))
        return {FileEncoding::Utf16, 1};
    qsizetype firstHigh = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, a high byte would be negative without the cast and never reach
        // 0x80.
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
            firstHigh = i;
            break;
        }
    }
    if (firstHigh < 0)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    for (const char32_t c : text.toUcs4())
        if (isCyrillic(c))
            return {FileEncoding::Utf8, lineOf(bytes, firstHigh)};
    return {};
}

Conversion utf8ToCp1251(const QByteArray& utf8) {
    Conversion result;
    QByteArray text = utf8;
    if (startsWith(text, {0xEF, 0xBB, 0xBF}))
        text.remove(0, 3);
    int lineNo = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        ++lineNo;
        // Cutting before decoding cannot split a character: the byte '\n' never occurs inside a
        // multi-byte UTF-8 sequence.
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1; // the line end is kept as it is
        const QByteArray line = text.mid(start, end - start);
        start = end;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder.decode(line);
        if (decoder.hasError()) {
            // Such a file is most likely in code page 1251 already: one line says it.
            result.refusals.push_back(
                {lineNo, Finding::Severity::Error,
                 QStringLiteral("строка не в кодировке UTF-8: файл, видимо, уже в Windows-1251, "
                                "и переводить его не нужно")});
            break;
        }
        int column = 0;
        for (const char32_t c : decoded.toUcs4()) {
            ++column;
            // An encoder keeps its error state, so each character gets a new one; otherwise one
            // refusal would condemn the rest of the line.
            QStringEncoder encoder(kCodec);
            const QByteArray one = encoder.encode(QString::fromUcs4(&c, 1));
            if (encoder.hasError()) {
                result.refusals.push_back(
                    {lineNo, Finding::Severity::Error,
                     QStringLiteral("знак %1 в позиции %2: его нет в кодировке Windows-1251")
                         .arg(describe(c))
                         .arg(column)});
                continue;
            }
            result.bytes += one;
        }
    }
    if (!result.ok())
        result.bytes.clear();
    return result;
}
