#include "QuestionFileReader.h"

#include "FileCheck.h"

namespace {

Bytes bytesOf(const ReadLine& line) {
    return Bytes(line.bytes.constData(), static_cast<size_t>(line.bytes.size()));
}

} // namespace

ImportResult readQuestionFile(const QByteArray& cp1251Bytes) {
    ImportResult result;
    const FileCheck check = checkQuestionBytes(cp1251Bytes);
    result.questionsFound = static_cast<int>(check.questions.size());
    const bool refused = check.exitStatus() == FileCheck::Status::Errors;
    for (const Finding& f : check.findings)
        if (f.severity != Finding::Severity::Note) // how the test scores, not how it was read
            result.add(f.line, refused ? Remark::Kind::Fatal : Remark::Kind::Changed, f.text);
    if (!refused)
        result.test = questionsOf(check);
    return result;
}

int styleTaken(const ShownQuestion& shown) {
    const int style = shown.style != 0 ? shown.style : shown.readStyle;
    return style >= 1 && style <= 4 ? style : 0;
}

TestModel questionsOf(const FileCheck& check) {
    TestModel test;
    test.questions.reserve(check.questions.size());
    for (const ShownQuestion& shown : check.questions) {
        const int style = styleTaken(shown);
        if (style == 0)
            continue;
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
        test.questions.push_back(std::move(q));
    }
    return test;
}
