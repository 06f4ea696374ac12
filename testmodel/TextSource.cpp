/*
 * Turns a file's bytes into numbered lines, or into a failure. A NUL is looked for in the raw
 * bytes, then the decoder judges the encoding, and either failure returns before lines_ is filled.
 * The lines are views into text_, so text_ must stay unchanged while they are in use.
 */
#include "TextSource.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

int lineOf(const QByteArray& bytes, qsizetype pos) {
    return static_cast<int>(QByteArrayView(bytes).first(pos).count('\n')) + 1;
}

} // namespace

TextSource::TextSource(const QByteArray& utf8) {
    QByteArrayView bytes(utf8);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        failure_ = {lineOf(bytes.toByteArray(), nul), Remark::Kind::Fatal,
                    QStringLiteral("в файле есть нулевые байты: это не текстовый файл")};
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    text_ = decoder.decode(bytes);
    if (decoder.hasError()) {
        // The first line that is no UTF-8 names the place.
        int number = 0;
        for (QByteArrayView rest = bytes; !rest.isEmpty();) {
            ++number;
            const qsizetype end = rest.indexOf('\n');
            const QByteArrayView line = end < 0 ? rest : rest.first(end);
            QStringDecoder one(QStringDecoder::Utf8);
            (void)one.decode(line);
            if (one.hasError())
                break;
            rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        }
        text_.clear();
        failure_ = {number, Remark::Kind::Fatal,
                    QStringLiteral("строка не в кодировке UTF-8: сохраните файл в UTF-8")};
        return;
    }
    const QStringView all(text_);
    lines_.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    qsizetype start = 0;
    int number = 0;
    // A line end at the very end opens no further line: "a\r\nb\n" gives 1 "a" and 2 "b", and
    // empty input gives no line.
    while (start < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        QStringView line = all.sliced(start, end - start);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines_.push_back({++number, line});
        start = end + 1;
    }
}
