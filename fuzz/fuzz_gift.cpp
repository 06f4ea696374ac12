// The GIFT reader on any bytes, with questions fitted to four options and without: it never
// fails, every question it gives can be written as the program reads it, every remark about a
// question names a place in the test, and a question written back to GIFT reads back the same
// ("&" going out as the "&" the pupil sees and coming back as "&&").
#include "FuzzSupport.h"
#include "GiftReader.h"
#include "GiftWriter.h"
#include "OneLine.h"
#include "QuestionRules.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray& bytes, const ImportOptions& options) {
    const ImportResult result = readGift(bytes, options);
    const int lines = static_cast<int>(bytes.count('\n')) + 1;
    const int questions = static_cast<int>(result.test.questions.size());
    for (const Remark& r : result.remarks) {
        FUZZ_CHECK(r.line >= 0 && r.line <= lines && !r.text.isEmpty());
        FUZZ_CHECK(r.question >= -1 && r.question < questions);
        // A question that came over is named only in remarks of what changed in it.
        FUZZ_CHECK(r.question == -1 || r.kind == Remark::Kind::Changed);
    }
    FUZZ_CHECK(result.exitStatus() == ImportResult::Status::Nothing ||
               !result.test.questions.empty());
    for (const Question& q : result.test.questions) {
        FUZZ_CHECK(rules::whyNotWritable(q).isEmpty());
        FUZZ_CHECK(q.sourceLine >= 1 && q.sourceLine <= lines);
        const auto right = std::count_if(q.options.begin(), q.options.end(),
                                         [](const Option& o) { return o.right; });
        switch (q.style) {
        case Style::SeveralRight:
            FUZZ_CHECK(right >= 1);
            break;
        case Style::OneRight:
            FUZZ_CHECK(right == 1);
            break;
        case Style::Matching:
            for (size_t i = 0; i < 4; ++i)
                for (size_t k = 0; k < i; ++k)
                    FUZZ_CHECK(q.pairs[i].left != q.pairs[k].left &&
                               q.pairs[i].right != q.pairs[k].right);
            break;
        case Style::TypedAnswer:
            FUZZ_CHECK(!q.answer.empty());
            FUZZ_CHECK(oneLine(cp1251::decode(q.answer), true) == q.answer);
            break;
        }
    }
    const GiftExport gift = writeGift(result.test);
    if (gift.remarks.empty())
        FUZZ_CHECK(readGift(gift.utf8).test == result.test);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::asIsAndFitted(data, size, check);
}
