#include "AikenReader.h"

#include "BankBuilder.h"
#include "QuestionRules.h"
#include "TextSource.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

using Kind = Remark::Kind;

struct OptionLine {
    QChar letter;
    QString text;
};

bool isOptionLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QChar(0x0410) && c <= QChar(0x042F)) || c == QChar(0x0401);
}

// "A) text", "A. text", "A)text", "Б) текст": a capital Latin or Cyrillic letter, then ")" or ".".
std::optional<OptionLine> optionLine(QStringView line) {
    if (line.size() < 2 || !isOptionLetter(line[0]) ||
        (line[1] != QLatin1Char(')') && line[1] != QLatin1Char('.')))
        return std::nullopt;
    return OptionLine{line[0], line.sliced(2).trimmed().toString()};
}

// The word an answer line starts with, in any letter case: "ANSWER:", "Answer:", "ОТВЕТ:".
qsizetype answerWord(QStringView line) {
    for (const QStringView word : {QStringView(u"ANSWER:"), QStringView(u"ОТВЕТ:")})
        if (line.startsWith(word, Qt::CaseInsensitive))
            return word.size();
    return -1;
}

// "ANSWER: B", "Answer:b", "ОТВЕТ: Б", "ANSWER: B)": the letter in capitals, or a null character
// when the line is an answer line without one.
std::optional<QChar> answerLine(QStringView line) {
    const qsizetype word = answerWord(line);
    if (word < 0)
        return std::nullopt;
    QStringView letter = line.sliced(word).trimmed();
    if (letter.size() == 2 && (letter[1] == QLatin1Char(')') || letter[1] == QLatin1Char('.')))
        letter.chop(1);
    return letter.size() == 1 && letter[0].isLetter() ? letter[0].toUpper() : QChar();
}

// A line after the options that was meant as the answer line but is none: "Ответ - Б",
// "ANSWER B", "Правильный ответ: Б".
bool looksLikeAnswerLine(QStringView line) {
    static const QRegularExpression re(
        QStringLiteral("^(правильный |верный |correct )?(answer|ответ)([^\\p{L}]|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re.match(line).hasMatch();
}

// A Latin capital and the Cyrillic one that looks the same: a teacher types either for the other.
QChar lookalike(QChar c) {
    static const char16_t pairs[][2] = {{u'A', u'А'}, {u'B', u'В'}, {u'C', u'С'}, {u'E', u'Е'},
                                        {u'H', u'Н'}, {u'K', u'К'}, {u'M', u'М'}, {u'O', u'О'},
                                        {u'P', u'Р'}, {u'T', u'Т'}, {u'X', u'Х'}};
    for (const auto& p : pairs) {
        if (c == QChar(p[0]))
            return QChar(p[1]);
        if (c == QChar(p[1]))
            return QChar(p[0]);
    }
    return {};
}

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
    Reader(ImportResult& result, BankSink& sink)
        : result_(result)
        , sink_(sink) {}

    void line(const SourceLine& l);
    void end();

private:
    void leaveOut(int line, const QString& why, const QString& name) {
        sink_.leaveOut(line, name, why);
    }
    void leaveOut(int line, const QString& why) {
        leaveOut(line, why, rules::questionName(q_.text.join(QLatin1Char(' '))));
    }
    void finish(int answerLine, QChar letter);
    // Which option `letter` names: its own letter, else the only one that looks like it.
    int optionOf(const AikenQuestion& q, QChar letter) const;

    ImportResult& result_;
    BankSink& sink_;
    AikenQuestion q_;
    bool skipping_ = false;     // inside a broken question, up to its answer line
    bool afterOptions_ = false; // the line before was an option of the question being read
};

void Reader::line(const SourceLine& l) {
    const QStringView t = l.text().trimmed();
    const bool afterOptions = afterOptions_;
    afterOptions_ = false;
    if (t.isEmpty())
        return;
    const auto answer = answerLine(t);
    const auto option = optionLine(t);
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
        afterOptions_ = true;
        return;
    }
    if (!q_.options.empty()) {
        // A text after the options: the question had no answer line. Right after its last
        // option, a line that reads like one was meant as it, and is no question text.
        if (afterOptions && looksLikeAnswerLine(t)) {
            leaveOut(l.number, QStringLiteral("строка «%1» не читается как «ANSWER: буква» "
                                              "(или «ОТВЕТ: буква»)")
                                   .arg(t.toString()));
            q_.clear();
            return;
        }
        leaveOut(q_.firstLine, QStringLiteral("нет строки «ANSWER:» после вариантов"));
        q_.clear();
    }
    if (q_.empty()) {
        ++result_.questionsFound;
        q_.firstLine = l.number;
    }
    q_.text << t.toString();
}

int Reader::optionOf(const AikenQuestion& q, QChar letter) const {
    for (size_t i = 0; i < q.options.size(); ++i)
        if (q.options[i].letter == letter)
            return static_cast<int>(i);
    const QChar other = lookalike(letter);
    for (size_t i = 0; i < q.options.size() && !other.isNull(); ++i)
        if (q.options[i].letter == other)
            return static_cast<int>(i);
    return -1;
}

void Reader::finish(int answerLine, QChar letter) {
    const AikenQuestion q = q_;
    q_.clear();
    const QString name = rules::questionName(q.text.join(QLatin1Char(' ')));
    for (size_t i = 0; i < q.options.size(); ++i)
        for (size_t k = 0; k < i; ++k)
            if (q.options[k].letter == q.options[i].letter) {
                leaveOut(q.optionLines[i],
                         QStringLiteral("буква %1 у двух вариантов").arg(q.options[i].letter),
                         name);
                return;
            }
    const int right = letter.isNull() ? -1 : optionOf(q, letter);
    // With other than four options the count is what the teacher hears of first.
    if (right < 0 && q.options.size() == 4) {
        leaveOut(
            answerLine,
            letter.isNull()
                ? QStringLiteral("в строке «ANSWER:» нет буквы верного варианта")
                : QStringLiteral("в строке «ANSWER:» буква %1, а такого варианта нет").arg(letter),
            name);
        return;
    }
    BankQuestion out;
    out.text = q.text.join(QLatin1Char('\n'));
    out.name = [name] { return name; };
    out.line = q.firstLine;
    out.answersLine = q.firstLine;
    out.severalMayBeRight = false;
    for (size_t i = 0; i < q.options.size(); ++i) {
        BankAnswer& a = out.answers.emplace_back();
        a.text = q.options[i].text;
        a.right = static_cast<int>(i) == right;
        a.line = q.optionLines[i];
    }
    sink_.build(out);
}

void Reader::end() {
    if (!q_.empty())
        leaveOut(q_.firstLine, QStringLiteral("нет строки «ANSWER:» после вариантов"));
    q_.clear();
}

} // namespace

bool isAikenAnswerLine(QStringView line) {
    return answerWord(line) >= 0;
}

void parseAiken(const QByteArray& bytes, ImportResult& result, BankSink& sink) {
    const TextSource source(bytes);
    if (!source.readable()) {
        result.remarks.push_back(source.failure());
        return;
    }
    if (!source.encodingNote().text.isEmpty())
        result.remarks.push_back(source.encodingNote());
    Reader reader(result, sink);
    for (const SourceLine& line : source.lines())
        reader.line(line);
    reader.end();
}

ImportResult readAiken(const QByteArray& bytes, const ImportOptions& options) {
    ImportResult result;
    BankBuilder builder(result, options);
    parseAiken(bytes, result, builder);
    return concludedBank(std::move(result), QStringLiteral("в файле нет вопросов Aiken"));
}
