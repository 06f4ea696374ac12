#include "QuestionFileWriter.h"

#include <cstring>
#include <utility>

namespace {

// Collects the lines of the file. The same writing runs twice: once to count the bytes, so that
// the file's memory is taken in one piece, then to copy them.
class Lines {
public:
    void add(const Bytes& line) { add(line.data(), line.size()); }
    void add(const char* line) { add(line, std::strlen(line)); }
    void add(const char* line, size_t size) {
        if (out_ != nullptr) {
            std::memcpy(out_, line, size);
            out_[size] = '\r';
            out_[size + 1] = '\n';
            out_ += size + 2;
        }
        size_ += size + 2;
    }
    qsizetype size() const { return static_cast<qsizetype>(size_); }
    // From here on the lines are copied to `to`, which holds size() bytes.
    void copyTo(char* to) {
        out_ = to;
        size_ = 0;
    }

private:
    char* out_ = nullptr;
    size_t size_ = 0;
};

void write(const Question& q, Lines& lines) {
    static const char* const styles[] = {"STYLE 0", "STYLE 1", "STYLE 2", "STYLE 3", "STYLE 4"};
    const int style = static_cast<int>(q.style);
    if (style >= 1 && style <= 4)
        lines.add(styles[style]);
    else
        lines.add("STYLE " + std::to_string(style));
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

// The line that ends the test.
struct End {};
void write(End, Lines& lines) {
    lines.add("EXIT");
}

void write(const TestModel& test, Lines& lines) {
    for (const Question& q : test.questions)
        write(q, lines);
    write(End{}, lines);
}

// Appends what `write` gives to `out`, its memory taken in one piece.
template <typename Item> void append(QByteArray& out, const Item& item) {
    Lines lines;
    write(item, lines);
    const qsizetype at = out.size();
    out.resize(at + lines.size());
    lines.copyTo(out.data() + at);
    write(item, lines);
}

} // namespace

QByteArray writeQuestionFile(const TestModel& test) {
    QByteArray out;
    append(out, test);
    return out;
}

void QuestionFileWriter::add(const Question& q) {
    append(out_, q);
}

void QuestionFileWriter::add(QuestionFileWriter&& later) {
    out_ += std::exchange(later.out_, QByteArray());
}

QByteArray QuestionFileWriter::finish() {
    append(out_, End{});
    return std::exchange(out_, QByteArray());
}
