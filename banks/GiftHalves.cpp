#include "GiftHalves.h"

#include "Cp1251Conversion.h"
#include "GiftReader.h"

#include <algorithm>
#include <future>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

qsizetype giftCut(const QByteArray& bytes) {
    // A line end is a byte of its own in UTF-8 and in code page 1251, so a line starts after
    // each '\n' whatever the encoding.
    for (qsizetype start = bytes.indexOf('\n', std::max<qsizetype>(bytes.size() / 2 - 1, 0)) + 1;
         start > 0; start = bytes.indexOf('\n', start) + 1) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            return -1;
        if (std::all_of(bytes.begin() + start, bytes.begin() + end, isBlank))
            return end + 1;
    }
    return -1;
}

ImportResult readGiftInHalves(const QByteArray& bytes, const ImportOptions& options,
                              const QuestionSink& first, const QuestionSink& second) {
    const EncodingGuess guess = guessEncoding(bytes);
    // The halves are decoded apart only where a line end ends a character and nothing of the
    // whole file is needed to decode them: code page 1251 and whole UTF-8 without a mark.
    const bool apart = guess.encoding == FileEncoding::Cp1251 ||
                       (guess.encoding == FileEncoding::Utf8 && guess.strays.empty());
    const qsizetype cut = apart ? giftCut(bytes) : -1;
    if (cut < 0)
        return readGift(bytes, options, first);
    const QByteArrayView all(bytes);
    const auto firstLines = static_cast<int>(std::count(all.begin(), all.begin() + cut, '\n'));
    std::future<GiftPart> secondPart = std::async(std::launch::async, [&] {
        return readGiftPart(all.sliced(cut), guess, firstLines, options, second);
    });
    GiftPart firstPart = readGiftPart(all.first(cut), guess, 0, options, first);
    return joinGiftParts(std::move(firstPart), secondPart.get());
}
