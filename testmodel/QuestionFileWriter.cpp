#include "QuestionFileWriter.h"

namespace {

class Lines {
public:
    void add(const Bytes& line) {
        out_.append(line.data(), static_cast<qsizetype>(line.size()));
        out_.append("\r\n");
    }
    void add(const char* line) { add(Bytes(line)); }
    QByteArray take() { return std::move(out_); }

private:
    QByteArray out_;
};

} // namespace

QByteArray writeQuestionFile(const TestModel& test) {
    Lines lines;
    for (const Question& q : test.questions) {
        lines.add("STYLE " + std::to_string(static_cast<int>(q.style)));
        lines.add("#");
        lines.add("QWST:");
        for (const Bytes& row : q.text)
            lines.add(row);
        lines.add("END.");
        lines.add("GOTHIC:");
        switch (q.style) {
        case Style::SeveralRight:
        case Style::OneRight:
            for (const Option& o : q.options) {
                lines.add(o.right ? "+" : "-");
                lines.add(o.text);
            }
            lines.add("END.");
            break;
        case Style::Matching:
            for (const MatchPair& p : q.pairs)
                lines.add(p.left);
            for (const MatchPair& p : q.pairs)
                lines.add(p.right);
            lines.add("END.");
            break;
        case Style::TypedAnswer:
            lines.add(q.answer);
            // The closing line: the check of the answer reads it unexamined.
            lines.add("END.");
            break;
        }
    }
    lines.add("EXIT");
    return lines.take();
}
