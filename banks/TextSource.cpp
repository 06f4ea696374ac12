#include "TextSource.h"

#include "Cp1251Conversion.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

int lineOf(QByteArrayView bytes, qsizetype pos) {
    return static_cast<int>(bytes.first(pos).count('\n')) + 1;
}

// Whether a line of a file in code page 1251 is UTF-8 text instead: its bytes above 127 all form
// UTF-8 characters, and some of them are Cyrillic letters. Russian text in code page 1251 never
// looks so: its letters are bytes C0 to FF, which would need a byte 80 to BF after each.
bool isUtf8Line(QByteArrayView line) {
    // Byte by byte, without decoding: most lines of such a file fail at their first letter.
    bool cyrillic = false;
    for (qsizetype i = 0; i < line.size();) {
        const auto c = static_cast<uchar>(line[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = c >= 0xC2 && c <= 0xDF   ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        if (length == 0 || i + length > line.size())
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<uchar>(line[i + k]) & 0xC0) != 0x80)
                return false;
        // U+0400 to U+04FF: D0 to D3 and one byte after.
        cyrillic = cyrillic || (c >= 0xD0 && c <= 0xD3);
        i += length;
    }
    return cyrillic;
}

// The first line of `part`, a piece of a file in code page 1251 that starts after line `number`,
// that shows it is no such file, or an empty remark. A line in UTF-8 among its lines is a file
// put together from two; control characters (but tabs, page breaks and an end-of-file mark at
// the very end) make bytes that are no UTF-8 no text at all.
Remark cp1251Failure(QByteArrayView part, int number) {
    for (QByteArrayView rest = part; !rest.isEmpty();) {
        ++number;
        const qsizetype end = rest.indexOf('\n');
        const QByteArrayView line = end < 0 ? rest : rest.first(end);
        for (qsizetype i = 0; i < line.size(); ++i) {
            const auto c = static_cast<uchar>(line[i]);
            const bool control = c < 0x20 && c != '\t' && c != '\r' && c != '\v' && c != '\f';
            const bool endMark = c == 0x1A && end < 0 && i + 1 == line.size();
            if (control && !endMark)
                return {number, Remark::Kind::Fatal,
                        QStringLiteral("в строке управляющий знак с кодом 0x%1: это не "
                                       "текстовый файл")
                            .arg(QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper())};
        }
        if (isUtf8Line(line))
            return {number, Remark::Kind::Fatal,
                    QStringLiteral("строка в кодировке UTF-8, а остальной файл в Windows-1251: "
                                   "сохраните весь файл в одной кодировке")};
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return {};
}

} // namespace

TextSource::TextSource(const QByteArray& bytes)
    : TextSource(bytes, guessEncoding(bytes), 0) {}

TextSource::TextSource(QByteArrayView bytes, const EncodingGuess& guess, int linesBefore)
    : before_(linesBefore) {
    if (guess.encoding == FileEncoding::Utf16Le || guess.encoding == FileEncoding::Utf16Be) {
        QStringDecoder decoder(guess.encoding == FileEncoding::Utf16Le ? QStringDecoder::Utf16LE
                                                                       : QStringDecoder::Utf16BE);
        text_ = decoder.decode(bytes.sliced(2));
        if (decoder.hasError() || text_.contains(QChar(0))) {
            text_.clear();
            failure_ = {1, Remark::Kind::Fatal,
                        QStringLiteral("файл в кодировке UTF-16 испорчен: сохраните его в UTF-8")};
            return;
        }
        split();
        return;
    }
    QByteArrayView body = bytes;
    // The mark is the file's first bytes; a part of a file further on keeps bytes that look so.
    if (guess.encoding == FileEncoding::Utf8Bom && body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) {
        failure_ = {before_ + lineOf(body, nul), Remark::Kind::Fatal,
                    QStringLiteral("в файле есть нулевые байты: это не текстовый файл")};
        return;
    }
    const bool utf8 = guess.encoding == FileEncoding::Utf8 ||
                      (guess.encoding == FileEncoding::Utf8Bom && !guess.strays.empty());
    if (guess.encoding == FileEncoding::Utf8Bom && guess.strays.empty()) {
        // Behind a byte order mark: UTF-8, or (when most of its bytes are no UTF-8) code page
        // 1251 behind a mark some editor put there.
        QStringDecoder decoder(QStringDecoder::Utf8);
        text_ = decoder.decode(body);
        if (!decoder.hasError()) {
            split();
            return;
        }
        text_.clear();
    } else if (utf8) {
        if (!guess.strays.empty()) {
            const StrayByte& s = guess.strays.front();
            failure_ = {
                s.line, Remark::Kind::Fatal,
                QStringLiteral("строка не в кодировке UTF-8, а остальной файл в UTF-8 "
                               "(байт 0x%1 в позиции %2): сохраните весь файл в одной "
                               "кодировке")
                    .arg(QStringLiteral("%1").arg(s.value, 2, 16, QLatin1Char('0')).toUpper())
                    .arg(s.column)};
            return;
        }
        decodeUtf8(body);
        return;
    }
    decodeCp1251(body);
}

void TextSource::decodeCp1251(QByteArrayView body) {
    // The end-of-file mark some old editors put at the very end is no text.
    const qsizetype textSize = body.endsWith('\x1A') ? body.size() - 1 : body.size();
    takeApart(body, textSize, cp1251Failure,
              [](QByteArrayView bytes) { return cp1251::decode(bytes); });
    const QByteArrayView text = body.first(textSize);
    if (readable() &&
        std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uchar>(c) >= 0x80; }))
        note_ = {0, Remark::Kind::Note,
                 QStringLiteral("файл прочитан в кодировке Windows-1251 («ANSI» Блокнота)")};
}

TextSource TextSource::ofText(const QString& text) {
    TextSource source;
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        source.failure_ = {static_cast<int>(QStringView(text).first(nul).count(QLatin1Char('\n'))) +
                               1,
                           Remark::Kind::Fatal,
                           QStringLiteral("в файле есть нулевые байты: это не текстовый файл")};
        return source;
    }
    source.text_ = text;
    source.split();
    return source;
}

void TextSource::decodeUtf8(QByteArrayView body) {
    takeApart(
        body, body.size(), [](QByteArrayView, int) { return Remark(); },
        [](QByteArrayView bytes) { return QString::fromUtf8(bytes); });
}

template <typename Check, typename Decode>
void TextSource::takeApart(QByteArrayView body, qsizetype textSize, const Check& check,
                           const Decode& decode) {
    failure_ = check(body, before_);
    if (!readable())
        return;
    text_ = decode(body.first(textSize));
    split();
}

void TextSource::split() {
    lines_.resize(static_cast<size_t>(std::count(text_.cbegin(), text_.cend(), QLatin1Char('\n'))) +
                  1);
    lines_.resize(splitInto(text_, lines_.data(), before_));
}

size_t TextSource::splitInto(QStringView all, SourceLine* lines, int number) {
    // A plain look for each line end: lines are short, and the library's search costs more to
    // set up than it saves on one.
    size_t count = 0;
    const QChar* const end = all.data() + all.size();
    for (const QChar* start = all.data(); start < end;) {
        const QChar* lineEnd = std::find(start, end, QLatin1Char('\n'));
        const QChar* last = lineEnd;
        if (last > start && last[-1] == QLatin1Char('\r'))
            --last;
        lines[count++] = {++number, static_cast<int>(last - start), start};
        start = lineEnd + 1;
    }
    return count;
}
