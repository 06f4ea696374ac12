/*
 * Turns the questions that the checking walk read into the converters' own form. Both ways in, a
 * finished check and a walk still under way, go through questionOf, which drops a question without
 * a usable style. The overload that returns a whole test collects from the streaming one and gives
 * its questions out only once the remarks are known.
 */
#include "QuestionFileReader.h"

#include "FileCheck.h"

#include <optional>
#include <utility>

namespace {

// Makes a copy, since during a streamed walk the line's bytes are only borrowed.
Bytes bytesOf(const ReadLine& line) {
    return Bytes(line.bytes.constData(), static_cast<size_t>(line.bytes.size()));
}

} // namespace

std::optional<Question> questionOf(const ShownQuestion& shown) {
    const int style = styleTaken(shown);
    if (style == 0)
        return std::nullopt;
    Question q;
    q.style = static_cast<Style>(style);
    q.sourceLine = shown.firstLine;
    for (const ReadLine& row : shown.text)
        q.text.push_back(bytesOf(row));
    for (size_t i = 0; i < q.options.size() && i < shown.options.size(); ++i)
        q.options[i] = {bytesOf(shown.options[i].caption), shown.options[i].mark.bytes == "+"};
    for (size_t i = 0; i < q.pairs.size(); ++i)
        q.pairs[i] = {bytesOf(shown.left[i]), bytesOf(shown.right[i])};
    q.answer = bytesOf(shown.answer);
    return q;
}

int styleTaken(const ShownQuestion& shown) {
    // Past a stall, style 0 with readStyle 3 gives 3; both 0 give 0, and questionOf then yields
    // nothing.
    const int style = shown.style != 0 ? shown.style : shown.readStyle;
    return style >= 1 && style <= 4 ? style : 0;
}

TestModel questionsOf(const FileCheck& check) {
    TestModel test;
    test.questions.reserve(check.questions.size());
    for (const ShownQuestion& shown : check.questions)
        if (std::optional<Question> q = questionOf(shown))
            test.questions.push_back(std::move(*q));
    return test;
}

ImportResult readQuestionFile(QByteArray cp1251Bytes, const QuestionSink& take) {
    ImportResult result;
    const FileCheck check = checkQuestionBytes(std::move(cp1251Bytes), [&](ShownQuestion&& shown) {
        ++result.questionsFound;
        if (std::optional<Question> q = questionOf(shown)) {
            ++result.handedOver;
            take(std::move(*q));
        }
    });
    // A single error turns the warnings into fatal remarks too.
    const bool refused = check.exitStatus() == FileCheck::Status::Errors;
    for (const Finding& f : check.findings)
        if (f.severity != Finding::Severity::Note) // how the test scores, not how it was read
            result.add(f.line, refused ? Remark::Kind::Fatal : Remark::Kind::Changed, f.text);
    return result;
}

ImportResult readQuestionFile(const QByteArray& cp1251Bytes) {
    // Each question starts at a "#" line: room for all of them is taken at once.
    std::vector<Question> questions;
    // A "#" on the very first line has no line feed before it, hence the one more.
    questions.reserve(static_cast<size_t>(cp1251Bytes.count("\n#")) + 1);
    ImportResult result =
        readQuestionFile(cp1251Bytes, [&](Question&& q) { questions.push_back(std::move(q)); });
    // The questions went into the local vector, not to a caller's sink.
    result.handedOver = 0;
    if (!result.has(Remark::Kind::Fatal))
        result.test.questions = std::move(questions);
    return result;
}
