#include "TextSource.h"

#include "BothAtOnce.h"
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

TextSource::TextSource(const QByteArray& bytes) {
    const EncodingGuess guess = guessEncoding(bytes);
    if (guess.encoding == FileEncoding::Utf16Le || guess.encoding == FileEncoding::Utf16Be) {
        QStringDecoder decoder(guess.encoding == FileEncoding::Utf16Le ? QStringDecoder::Utf16LE
                                                                       : QStringDecoder::Utf16BE);
        text_ = decoder.decode(QByteArrayView(bytes).sliced(2));
        if (decoder.hasError() || text_.contains(QChar(0))) {
            text_.clear();
            failure_ = {1, Remark::Kind::Fatal,
                        QStringLiteral("файл в кодировке UTF-16 испорчен: сохраните его в UTF-8")};
            return;
        }
        split();
        return;
    }
    QByteArrayView body(bytes);
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0) {
        failure_ = {lineOf(body, nul), Remark::Kind::Fatal,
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
    // A large file is looked over, decoded and taken apart in two halves at once, on two cores:
    // the halves meet at a line end, which is one byte in either encoding and ends a character,
    // so that the first half's lines are as many as its line ends.
    constexpr qsizetype kLarge = 1024 * 1024;
    const qsizetype cut = body.size() < kLarge ? -1 : body.indexOf('\n', body.size() / 2);
    if (cut < 0) {
        failure_ = check(body, 0);
        if (!readable())
            return;
        text_ = decode(body.first(textSize));
        split();
        return;
    }
    const QByteArrayView first = body.first(cut + 1);
    const QByteArrayView second = body.sliced(cut + 1);
    // Counted by a plain loop, which the compiler makes into wide steps.
    const auto firstLines = static_cast<size_t>(std::count(first.begin(), first.end(), '\n'));
    lines_.resize(firstLines + static_cast<size_t>(std::count(second.begin(), second.end(), '\n')) +
                  1);
    size_t secondLines = 0;
    Remark secondFailure;
    bothAtOnce(
        [&] {
            failure_ = check(first, 0);
            if (readable()) {
                text_ = decode(first);
                splitInto(text_, lines_.data(), 0);
            }
        },
        [&] {
            secondFailure = check(second, static_cast<int>(firstLines));
            if (secondFailure.text.isEmpty()) {
                later_ = decode(body.sliced(cut + 1, textSize - cut - 1));
                secondLines =
                    splitInto(later_, lines_.data() + firstLines, static_cast<int>(firstLines));
            }
        });
    // The first fault in the file is told.
    if (readable())
        failure_ = secondFailure;
    if (!readable()) {
        text_.clear();
        later_.clear();
        lines_.clear();
        return;
    }
    lines_.resize(firstLines + secondLines);
}

void TextSource::split() {
    lines_.resize(static_cast<size_t>(std::count(text_.cbegin(), text_.cend(), QLatin1Char('\n'))) +
                  1);
    lines_.resize(splitInto(text_, lines_.data(), 0));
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
