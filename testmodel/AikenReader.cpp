/*
 * Turns the lines of an Aiken bank into one-right-answer questions, or into a remark saying why a
 * question was left out. readAiken() feeds Reader one line at a time; Reader gathers text rows and
 * options in q_ until an answer line makes finish() check them and append the question to the
 * shared result. A question that breaks the order is dropped without stopping the rest. end() must
 * follow the last line, or a question still being gathered would vanish without a remark.
 */
#include "AikenReader.h"

#include "QuestionRules.h"
#include "TextSource.h"

#include <QStringList>
#include <optional>

namespace {

using Kind = Remark::Kind;

struct OptionLine {
    QChar letter;
    QString text;
};

// "A) text", "A. text", "A)text": a capital Latin letter, then ")" or ".".
std::optional<OptionLine> optionLine(QStringView line) {
    // The length test comes first, so line[1] exists when it is read.
    if (line.size() < 2 || line[0] < QLatin1Char('A') || line[0] > QLatin1Char('Z') ||
        (line[1] != QLatin1Char(')') && line[1] != QLatin1Char('.')))
        return std::nullopt;
    return OptionLine{line[0], line.sliced(2).trimmed().toString()};
}

// "ANSWER: B"; the letter, or a null character when the line is an answer line without one.
std::optional<QChar> answerLine(QStringView line) {
    if (!line.startsWith(QLatin1String("ANSWER:")))
        return std::nullopt;
    // Anything but a single character counts as no letter: "ANSWER: BC" gives a null QChar, which
    // matches no option, as those run from A to Z.
    const QStringView letter = line.sliced(7).trimmed();
    return letter.size() == 1 ? letter[0] : QChar();
}

// options and optionLines run in step: optionLines[i] is the line of options[i]. firstLine stays 0
// until the first text row arrives, and empty() relies on that.
class AikenQuestion {
public:
    int firstLine = 0;
    QStringList text;
    std::vector<OptionLine> options;
    std::vector<int> optionLines;

    void clear() { *this = AikenQuestion(); }
    bool empty() const { return firstLine == 0; }
};

class Reader {
public:
    explicit Reader(ImportResult& result)
        : result_(result) {}

    void line(const SourceLine& l);
    void end();

private:
    void leaveOut(int line, const QString& why, const QString& name) {
        result_.add(line, Kind::LeftOut,
                    QStringLiteral("вопрос %1 не перенесён: %2").arg(name, why));
    }
    // Names the question from q_, so it works only while q_ still holds it; finish() clears q_
    // early and passes the name itself.
    void leaveOut(int line, const QString& why) {
        leaveOut(line, why, rules::questionName(q_.text.join(QLatin1Char(' '))));
    }
    void finish(int answerLine, QChar letter);

    ImportResult& result_;
    AikenQuestion q_;
    bool skipping_ = false; // inside a broken question, up to its answer line
};

void Reader::line(const SourceLine& l) {
    const QStringView t = l.text.trimmed();
    // Blank lines are dropped, so they do not separate questions; an answer line does, or a text
    // row after options.
    if (t.isEmpty())
        return;
    const auto answer = answerLine(t);
    const auto option = optionLine(t);
    // After a stray option the rest of that question is swallowed, its answer line included, so
    // that one broken question gives one remark.
    if (skipping_) {
        if (answer)
            skipping_ = false;
        return;
    }
    if (answer) {
        if (q_.empty()) {
            ++result_.questionsFound;
            leaveOut(l.number, QStringLiteral("строка «ANSWER:» без вопроса перед ней"),
                     QStringLiteral("без текста"));
            return;
        }
        finish(l.number, *answer);
        return;
    }
    if (option) {
        if (q_.empty()) {
            ++result_.questionsFound;
            leaveOut(l.number,
                     QStringLiteral("вариант «%1» стоит раньше текста вопроса").arg(t.toString()),
                     QStringLiteral("без текста"));
            skipping_ = true;
            return;
        }
        q_.options.push_back(*option);
        q_.optionLines.push_back(l.number);
        return;
    }
    if (!q_.options.empty()) {
        // A text after the options: the question before had no answer line.
        leaveOut(q_.firstLine, QStringLiteral("нет строки «ANSWER:» после вариантов"));
        q_.clear();
    }
    // The count goes up at the first text row only; further rows join the same question.
    if (q_.empty()) {
        ++result_.questionsFound;
        q_.firstLine = l.number;
    }
    q_.text << t.toString();
}

void Reader::finish(int answerLine, QChar letter) {
    // Copied and cleared at once, so every return below leaves the reader ready for the next
    // question.
    const AikenQuestion q = q_;
    q_.clear();
    if (q.options.size() != 4) {
        leaveOut(q.firstLine,
                 QStringLiteral("вариантов ответа %1, а в программе их ровно четыре")
                     .arg(q.options.size()),
                 rules::questionName(q.text.join(QLatin1Char(' '))));
        return;
    }
    const QString name = rules::questionName(q.text.join(QLatin1Char(' ')));
    Question out;
    out.style = Style::OneRight;
    out.sourceLine = q.firstLine;
    int right = -1;
    for (size_t i = 0; i < 4; ++i) {
        // A letter used twice would leave it open which option the answer line means.
        for (size_t k = 0; k < i; ++k)
            if (q.options[k].letter == q.options[i].letter) {
                leaveOut(q.optionLines[i],
                         QStringLiteral("буква %1 у двух вариантов").arg(q.options[i].letter),
                         name);
                return;
            }
        // With options A, B, C, D and "ANSWER: C", right ends as 2. The case must match: "c" finds
        // no option and leaves right at -1.
        if (q.options[i].letter == letter)
            right = static_cast<int>(i);
        if (const auto missing = rules::missingCharacter(q.options[i].text)) {
            leaveOut(q.optionLines[i],
                     QStringLiteral("в ответе «%1» есть знак %2, которого нет в кодировке "
                                    "Windows-1251")
                         .arg(q.options[i].text, *missing),
                     name);
            return;
        }
        out.options[i] = {cp1251::encode(q.options[i].text), false};
    }
    if (right < 0) {
        leaveOut(
            answerLine,
            letter.isNull()
                ? QStringLiteral("в строке «ANSWER:» нет буквы верного варианта")
                : QStringLiteral("в строке «ANSWER:» буква %1, а такого варианта нет").arg(letter),
            name);
        return;
    }
    out.options[static_cast<size_t>(right)].right = true;
    const QString text = q.text.join(QLatin1Char('\n'));
    // Unlike in an option, a character missing from the encoding only changes the text here; the
    // question is kept.
    if (const auto missing = rules::missingCharacter(text))
        result_.add(q.firstLine, Kind::Changed,
                    QStringLiteral("вопрос %1: в тексте есть знак %2, которого нет в кодировке "
                                   "Windows-1251: на его месте будет «?»")
                        .arg(name, *missing));
    for (const QString& row : q.text)
        out.text.push_back(cp1251::encode(row));
    // Rows past the eighth are still stored; this only adds a remark.
    if (out.text.size() > 8)
        result_.add(q.firstLine, Kind::Changed,
                    QStringLiteral("вопрос %1: в тексте %2 строк, а на экране помещаются 8: "
                                   "строки с 9-й ученик не увидит")
                        .arg(name)
                        .arg(out.text.size()));
    const QString unwritable = rules::whyNotWritable(out);
    if (!unwritable.isEmpty()) {
        leaveOut(q.firstLine, unwritable, name);
        return;
    }
    result_.test.questions.push_back(std::move(out));
}

void Reader::end() {
    if (!q_.empty())
        leaveOut(q_.firstLine, QStringLiteral("нет строки «ANSWER:» после вариантов"));
    q_.clear();
}

} // namespace

ImportResult readAiken(const QByteArray& utf8, const ImportOptions& options) {
    (void)options;
    ImportResult result;
    const TextSource source(utf8);
    if (!source.readable()) {
        result.remarks.push_back(source.failure());
        return result;
    }
    Reader reader(result);
    for (const SourceLine& line : source.lines())
        reader.line(line);
    reader.end();
    if (result.test.questions.empty() && !result.has(Kind::Fatal))
        result.add(0, Kind::Fatal,
                   result.questionsFound == 0 ? QStringLiteral("в файле нет вопросов Aiken")
                                              : QStringLiteral("ни один вопрос не перенесён"));
    result.sort();
    return result;
}
