#include "GiftHalves.h"

#include "Cp1251Conversion.h"
#include "GiftReader.h"

#include <algorithm>
#include <future>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// What reading the bank whole gives, from its first part and the rest: the remarks in the order
// of the file, the encoding and the categories said once for the file, and the first fault in
// the file the one named.
ImportResult joined(GiftPart&& first, GiftPart&& second) {
    if (!first.readable)
        return concludedGift(std::move(first.read));
    ImportResult& result = first.read;
    if (!second.readable)
        result = ImportResult();
    // The questions of the second part come after those of the first.
    const int before = static_cast<int>(result.test.questions.size()) + result.handedOver;
    const bool encodingNoted = std::any_of(result.remarks.begin(), result.remarks.end(),
                                           [](const Remark& r) { return r.line == 0; });
    result.remarks.reserve(result.remarks.size() + second.read.remarks.size());
    for (Remark& r : second.read.remarks) {
        if (r.kind == Remark::Kind::Note &&
            ((r.line == 0 && encodingNoted) ||
             (r.line == second.categoryLine && r.line > 0 && first.categoryLine > 0)))
            continue;
        if (r.question >= 0)
            r.question += before;
        result.remarks.push_back(std::move(r));
    }
    for (Question& q : second.read.test.questions)
        result.test.questions.push_back(std::move(q));
    result.questionsFound += second.read.questionsFound;
    result.handedOver += second.read.handedOver;
    return concludedGift(std::move(result));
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
    return joined(std::move(firstPart), secondPart.get());
}
