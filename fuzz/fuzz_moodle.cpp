// The Moodle XML reader on any bytes, with questions fitted to four options and without: it
// never fails, a file it refuses gives no question, every question it gives can be written as
// the program reads it, every remark about a question names a place in the test, and the test
// written back to Moodle XML reads back the same where the writer names no change.
#include "FuzzSupport.h"
#include "MoodleXmlReader.h"
#include "MoodleXmlWriter.h"
#include "QuestionRules.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void check(const QByteArray& bytes, const ImportOptions& options) {
    const ImportResult result = readMoodleXml(bytes, options);
    const int questions = static_cast<int>(result.test.questions.size());
    for (const Remark& r : result.remarks) {
        FUZZ_CHECK(r.line >= 0 && !r.text.isEmpty());
        FUZZ_CHECK(r.question >= -1 && r.question < questions);
        FUZZ_CHECK(r.question == -1 || r.kind == Remark::Kind::Changed);
    }
    if (result.has(Remark::Kind::Fatal))
        FUZZ_CHECK(result.test.questions.empty());
    FUZZ_CHECK(result.exitStatus() == ImportResult::Status::Nothing ||
               !result.test.questions.empty());
    for (const Question& q : result.test.questions) {
        FUZZ_CHECK(rules::whyNotWritable(q).isEmpty());
        FUZZ_CHECK(q.sourceLine >= 1);
        const auto right = std::count_if(q.options.begin(), q.options.end(),
                                         [](const Option& o) { return o.right; });
        if (q.style == Style::SeveralRight)
            FUZZ_CHECK(right >= 1);
        if (q.style == Style::OneRight)
            FUZZ_CHECK(right == 1);
        if (q.style == Style::TypedAnswer)
            FUZZ_CHECK(!q.answer.empty());
    }
    const MoodleExport out = writeMoodleXml(result.test);
    FUZZ_CHECK(out.written == questions);
    const ImportResult back = readMoodleXml(out.utf8);
    if (questions > 0)
        FUZZ_CHECK(!back.has(Remark::Kind::Fatal));
    if (out.remarks.empty())
        FUZZ_CHECK(back.test == result.test);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::asIsAndFitted(data, size, check);
}
