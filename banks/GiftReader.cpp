#include "GiftReader.h"

#include "BankBuilder.h"
#include "BankMarkup.h"
#include "BankWords.h"
#include "GiftText.h"
#include "QuestionRules.h"
#include "TextSource.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <span>

namespace {

using Kind = Remark::Kind;
using namespace gifttext;

// One answer of an answer block: its mark, weight, text and line.
struct Answer {
    QChar mark;                   // '=' or '~'
    std::optional<double> weight; // the %n% in front, in per cent
    std::optional<Format> format; // a format tag after the weight: the answer's own format
    QStringView raw;              // the text, feedback cut off, still escaped
    int line = 0;
};

// Reads the questions of a file one after another; its buffers are kept from one question to
// the next.
class QuestionReader {
public:
    QuestionReader(ImportResult& result, BankSink& sink)
        : result_(result)
        , sink_(sink) {}

    // Reads the question in `lines`, comment lines taken out.
    void read(const std::vector<SourceLine>& lines) {
        text_.resize(0);
        starts_.clear();
        numbers_.clear();
        for (const SourceLine& l : lines) {
            if (!text_.isEmpty())
                text_ += QLatin1Char('\n');
            starts_.push_back(text_.size());
            numbers_.push_back(l.number);
            text_ += l.text().trimmed();
        }
        escaped_ = contains(text_, u'\\');
        format_ = Format::Moodle;
        nameSource_ = {};
        named_ = false;
        nameShaped_ = nullptr;
        answers_.clear();
        sink_.begin();
        read();
    }

private:
    void read();

    // Where `what` first stands in `s`, a piece of the question, outside an escape. Most
    // questions have no backslash: then where it first stands.
    qsizetype find(QStringView s, QStringView what, qsizetype from = 0) const {
        return escaped_ ? findUnescaped(s, what, from) : findPlain(s, what, from);
    }
    int lineAt(qsizetype offset) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
        return numbers_[static_cast<size_t>(std::max<std::ptrdiff_t>(it - starts_.begin() - 1, 0))];
    }
    int firstLine() const { return numbers_.front(); }
    // Made only for a message, once a question: most questions need none.
    // HTML is named by its text, as the pupil would read it.
    const QString& name() {
        if (!named_) {
            const QString all =
                (nameShaped_ ? *nameShaped_ : shape(nameSource_, format_)).inOneRow();
            name_ = rules::questionName(all);
            named_ = true;
        }
        return name_;
    }
    void leaveOut(int line, const QString& why) { sink_.leaveOut(line, name(), why); }
    bool splitAnswers(QStringView block, qsizetype blockStart, std::vector<Answer>& answers);
    // One row of an answer, and what reading it in its format took away.
    BankAnswer answerText(QStringView raw, const Answer& a) const;
    bool choice(const std::vector<Answer>& answers, BankQuestion& q);
    bool matching(const std::vector<Answer>& answers, BankQuestion& q);
    bool shortAnswer(const std::vector<Answer>& answers, BankQuestion& q);
    bool numerical(QStringView block, qsizetype blockStart, BankQuestion& q);
    void questionText(QStringView raw, BankQuestion& q);

    ImportResult& result_;
    BankSink& sink_;
    QString text_;         // the lines of the question, comments taken out
    bool escaped_ = false; // whether a backslash stands in it
    std::vector<qsizetype> starts_;
    std::vector<int> numbers_;
    Format format_ = Format::Moodle;
    QStringView nameSource_; // the text that names the question, still escaped
    QString name_;           // the question's name, once made
    bool named_ = false;
    const Shaped* nameShaped_ = nullptr; // the name's text already shaped, while it is at hand
    Shaped textShaped_;                  // the question's text shaped, once it is
    std::vector<Answer> answers_;        // those of the question being read
};

void QuestionReader::read() {
    ++result_.questionsFound;
    QStringView s(text_);
    qsizetype pos = 0;
    if (s.startsWith(QLatin1String("::"))) {
        const qsizetype end = find(s, u"::", 2);
        if (end < 0) {
            nameSource_ = s.first(std::min<qsizetype>(s.size(), 60));
            leaveOut(firstLine(), QStringLiteral("название не закрыто знаками «::»"));
            return;
        }
        pos = end + 2;
    }
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    if (const auto tag = formatTag(s.sliced(pos))) {
        format_ = tag->first;
        pos += tag->second;
    }
    const qsizetype open = find(s, u"{", pos);
    const qsizetype nameEnd = open < 0 ? s.size() : open;
    nameSource_ = s.sliced(pos, std::min<qsizetype>(nameEnd - pos, 200));
    if (open < 0) {
        leaveOut(firstLine(), QStringLiteral("нет ответов в фигурных скобках {…}: это описание, "
                                             "а не вопрос"));
        return;
    }
    const qsizetype close = find(s, u"}", open + 1);
    if (close < 0) {
        leaveOut(lineAt(open), QStringLiteral("ответы открыты знаком «{», но не закрыты знаком "
                                              "«}» (если это текст, пишите «\\{»)"));
        return;
    }
    const qsizetype inner = find(s.first(close), u"{", open + 1);
    if (inner >= 0) {
        leaveOut(lineAt(inner), QStringLiteral("знак «{» внутри ответов: перед ним не закрыт "
                                               "прежний блок ответов"));
        return;
    }
    const QStringView tail = s.sliced(close + 1);
    const qsizetype second = find(tail, u"{");
    if (second >= 0) {
        leaveOut(lineAt(close + 1 + second),
                 QStringLiteral("несколько блоков ответов {…} в одном вопросе"));
        return;
    }
    BankQuestion q;
    q.line = firstLine();
    q.name = [this] { return name(); };
    QStringView block = s.sliced(open + 1, close - open - 1);
    const qsizetype general = find(block, u"####");
    if (general >= 0)
        block = block.first(general);
    const QStringView trimmed = block.trimmed();
    const qsizetype blockStart = open + 1 + (trimmed.isEmpty() ? 0 : trimmed.data() - block.data());
    const bool missingWord = !tail.trimmed().isEmpty();
    QStringView text = s.sliced(pos, open - pos);
    QString withGap;
    if (missingWord) {
        withGap = text.toString() + QStringLiteral("_____") + tail.toString();
        text = withGap;
    }
    if (trimmed.isEmpty()) {
        leaveOut(lineAt(open), bankwords::essay());
        return;
    }
    bool ok = false;
    std::vector<Answer>& answers = answers_;
    const qsizetype feedback = find(trimmed, u"#");
    const QStringView beforeFeedback = trimmed.first(feedback < 0 ? trimmed.size() : feedback);
    static const QStringList truth{QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("F"),
                                   QStringLiteral("FALSE")};
    if (trimmed.startsWith(QLatin1Char('#'))) {
        ok = numerical(trimmed.sliced(1), blockStart + 1, q);
    } else if (find(trimmed, u"~") >= 0) {
        ok = splitAnswers(trimmed, blockStart, answers) && choice(answers, q);
    } else if (find(trimmed, u"=") >= 0 && find(trimmed, u"->") >= 0) {
        ok = splitAnswers(trimmed, blockStart, answers) && matching(answers, q);
    } else if (truth.contains(beforeFeedback.trimmed().toString())) {
        leaveOut(lineAt(open), bankwords::trueFalse());
        return;
    } else {
        ok = splitAnswers(trimmed, blockStart, answers) && shortAnswer(answers, q);
    }
    if (!ok)
        return;
    questionText(text, q);
    sink_.build(q);
    nameShaped_ = nullptr;
}

bool QuestionReader::splitAnswers(QStringView block, qsizetype blockStart,
                                  std::vector<Answer>& answers) {
    qsizetype start = -1;
    const auto finish = [&](qsizetype end) {
        if (start < 0)
            return true;
        Answer a;
        a.mark = block[start];
        a.line = lineAt(blockStart + start);
        QStringView body = block.sliced(start + 1, end - start - 1).trimmed();
        if (body.startsWith(QLatin1Char('%'))) {
            const qsizetype close = body.indexOf(QLatin1Char('%'), 1);
            bool ok = false;
            const double w = close < 0 ? 0 : toNumber(body.sliced(1, close - 1), &ok);
            if (!ok) {
                leaveOut(a.line, QStringLiteral("вес ответа не число: «%1»")
                                     .arg(body.first(std::min<qsizetype>(body.size(), 20))));
                return false;
            }
            a.weight = w;
            body = body.sliced(close + 1);
        }
        if (const auto tag = formatTag(body)) {
            a.format = tag->first;
            body = body.sliced(tag->second);
        }
        const qsizetype feedback = find(body, u"#");
        a.raw = feedback < 0 ? body : body.first(feedback);
        answers.push_back(a);
        return true;
    };
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QChar c = block[i];
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('=') && c != QLatin1Char('~'))
            continue;
        if (start < 0 && !block.first(i).trimmed().isEmpty()) {
            leaveOut(lineAt(blockStart),
                     QStringLiteral("ответ «%1» без знака «=» или «~» перед ним")
                         .arg(unescape(block.first(i).trimmed().first(
                             std::min<qsizetype>(block.first(i).trimmed().size(), 40)))));
            return false;
        }
        if (!finish(i))
            return false;
        start = i;
    }
    if (start < 0) {
        leaveOut(lineAt(blockStart), QStringLiteral("в фигурных скобках нет ответов со знаком "
                                                    "«=» или «~»"));
        return false;
    }
    return finish(block.size());
}

BankAnswer QuestionReader::answerText(QStringView raw, const Answer& a) const {
    const Shaped shaped = shape(raw, a.format.value_or(format_));
    BankAnswer out;
    out.text = shaped.inOneRow();
    out.line = a.line;
    out.weight = a.weight;
    out.loss.pictures = shaped.pictures;
    out.loss.markupRemoved = shaped.reduced;
    out.loss.rowsJoined = shaped.severalRows();
    return out;
}

bool QuestionReader::choice(const std::vector<Answer>& answers, BankQuestion& q) {
    const auto full = std::count_if(answers.begin(), answers.end(),
                                    [](const Answer& a) { return a.mark == QLatin1Char('='); });
    if (full > 1) {
        leaveOut(answers.front().line,
                 QStringLiteral("знаком «=» отмечены %1 варианта; если верных несколько, "
                                "отметьте их весами, например ~%50%")
                     .arg(full));
        return false;
    }
    q.kind = BankQuestion::Kind::Choice;
    q.severalRight = full != 1;
    q.answersLine = answers.front().line;
    q.noRight = QStringLiteral("ни один вариант не отмечен верным (знаком «=» или "
                               "положительным весом ~%n%)");
    q.answers.reserve(answers.size());
    for (const Answer& a : answers) {
        q.answers.push_back(answerText(a.raw, a));
        q.answers.back().right = full == 1 ? a.mark == QLatin1Char('=') : a.weight && *a.weight > 0;
    }
    return true;
}

bool QuestionReader::matching(const std::vector<Answer>& answers, BankQuestion& q) {
    for (const Answer& a : answers)
        if (a.mark != QLatin1Char('=') || find(a.raw, u"->") < 0) {
            leaveOut(a.line, QStringLiteral("пара без стрелки «->»: «%1»").arg(unescape(a.raw)));
            return false;
        }
    q.kind = BankQuestion::Kind::Matching;
    q.answersLine = answers.front().line;
    q.pairs.reserve(answers.size());
    // A pair is named as written only when it is dropped, and of four pairs none is.
    const bool mayDrop = answers.size() != 4;
    for (const Answer& a : answers) {
        const qsizetype arrow = find(a.raw, u"->");
        const BankAnswer left = answerText(a.raw.first(arrow), a);
        const BankAnswer right = answerText(a.raw.sliced(arrow + 2), a);
        q.pairs.push_back({left.text, right.text,
                           mayDrop ? unescape(a.raw).simplified() : QString(), a.line, left.loss,
                           right.loss});
    }
    return true;
}

bool QuestionReader::shortAnswer(const std::vector<Answer>& answers, BankQuestion& q) {
    q.kind = BankQuestion::Kind::Typed;
    q.answersLine = answers.front().line;
    q.answers.reserve(answers.size());
    // Every answer written is taken as right.
    for (const Answer& a : answers) {
        q.answers.push_back(answerText(a.raw, a));
        q.answers.back().right = true;
    }
    return true;
}

bool QuestionReader::numerical(QStringView block, qsizetype blockStart, BankQuestion& q) {
    std::vector<Answer> answers;
    const QStringView body = block.trimmed();
    if (find(body, u"=") >= 0) {
        if (!splitAnswers(body, blockStart + (body.data() - block.data()), answers))
            return false;
    } else {
        const qsizetype feedback = find(body, u"#");
        answers.push_back({QLatin1Char('='), std::nullopt, std::nullopt,
                           feedback < 0 ? body : body.first(feedback), lineAt(blockStart)});
    }
    const Answer& a = answers.front();
    const QString value = unescape(a.raw).trimmed();
    if (value.contains(QLatin1String(".."))) {
        leaveOut(a.line, QStringLiteral("числовой ответ с диапазоном «%1»: программа сравнивает "
                                        "ответ точно")
                             .arg(value));
        return false;
    }
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString number = (colon < 0 ? value : value.first(colon)).trimmed();
    bool ok = false;
    toNumber(number, &ok);
    if (!ok) {
        leaveOut(a.line, bankwords::notANumber(number));
        return false;
    }
    if (colon >= 0) {
        bool tolOk = false;
        const double tolerance = toNumber(value.sliced(colon + 1).trimmed(), &tolOk);
        if (!tolOk || tolerance != 0) {
            leaveOut(a.line, bankwords::numberWithTolerance(value));
            return false;
        }
    }
    q.kind = BankQuestion::Kind::Typed;
    q.answersLine = a.line;
    q.typedInCapitals = false;
    BankAnswer answer;
    answer.text = number;
    answer.line = a.line;
    q.answers.push_back(answer);
    // The other answers are named as written; the program takes one.
    for (size_t i = 1; i < answers.size(); ++i) {
        BankAnswer& other = q.answers.emplace_back();
        other.text = unescape(answers[i].raw).trimmed();
        other.line = answers[i].line;
    }
    return true;
}

void QuestionReader::questionText(QStringView raw, BankQuestion& q) {
    textShaped_ = shape(raw, format_);
    // A text short enough is all its name: not shaped again for a message.
    if (raw.data() == nameSource_.data() && raw.size() == nameSource_.size())
        nameShaped_ = &textShaped_;
    q.text = textShaped_.rows;
    q.textLoss.pictures = textShaped_.pictures;
    q.textLoss.markupRemoved = textShaped_.reduced;
}

} // namespace

namespace {

const QString kNoCategories = QStringLiteral("категории в программу не переносятся, все вопросы "
                                             "идут одним тестом");

// Hands the questions of `lines` to `sink`, the reader's own remarks going to `result`. The
// lines are the whole file or a part of it that starts and ends between two questions. A
// category is said once, at its first line, which is told (0 when there is none).
int readLines(std::span<const SourceLine> lines, ImportResult& result, BankSink& sink) {
    int categoryLine = 0;
    std::vector<SourceLine> chunk;
    QuestionReader reader(result, sink);
    const auto flush = [&] {
        if (!chunk.empty())
            reader.read(chunk);
        chunk.clear();
    };
    for (const SourceLine& line : lines) {
        const QStringView t = line.text().trimmed();
        if (t.isEmpty()) {
            flush();
        } else if (t.startsWith(QLatin1String("//"))) {
            continue;
        } else if (t.startsWith(QLatin1String("$CATEGORY:"))) {
            if (categoryLine == 0) {
                result.add(line.number, Kind::Note, kNoCategories);
                categoryLine = line.number;
            }
        } else {
            chunk.push_back(line);
        }
    }
    flush();
    return categoryLine;
}

// Hands the questions of `source` to `sink`, the reader's own remarks going to `result`: all
// but the verdict on the whole file. Tells the line where categories are said not to come over.
int parseSource(const TextSource& source, ImportResult& result, BankSink& sink) {
    if (!source.readable()) {
        result.remarks.push_back(source.failure());
        return 0;
    }
    if (!source.encodingNote().text.isEmpty())
        result.remarks.push_back(source.encodingNote());
    return readLines(source.lines(), result, sink);
}

// Reads `source` into `part`, or hands its questions to `take`: all but the verdict on the
// whole file.
void readBody(const TextSource& source, const ImportOptions& options, const QuestionSink& take,
              GiftPart& part) {
    BankBuilder builder(part.read, options, take);
    if (!take && source.readable()) {
        // At most one question a block of lines: room for all of them is taken at once.
        size_t blocks = 0;
        bool inBlock = false;
        for (const SourceLine& line : source.lines()) {
            const bool empty = line.text().trimmed().isEmpty();
            blocks += !empty && !inBlock ? 1 : 0;
            inBlock = !empty;
        }
        part.read.test.questions.reserve(blocks);
    }
    part.readable = source.readable();
    part.categoryLine = parseSource(source, part.read, builder);
}

} // namespace

ImportResult concludedGift(ImportResult&& result) {
    return concludedBank(std::move(result),
                         QStringLiteral("в файле нет вопросов GIFT (ответов в фигурных скобках)"));
}

void parseGift(const QByteArray& bytes, ImportResult& result, BankSink& sink) {
    parseSource(TextSource(bytes), result, sink);
}

namespace {

ImportResult readSource(const TextSource& source, const ImportOptions& options,
                        const QuestionSink& take = {}) {
    GiftPart part;
    readBody(source, options, take, part);
    return concludedGift(std::move(part.read));
}

} // namespace

ImportResult readGift(const QByteArray& bytes, const ImportOptions& options) {
    return readSource(TextSource(bytes), options);
}

ImportResult readGift(const QByteArray& bytes, const ImportOptions& options,
                      const QuestionSink& take) {
    return readSource(TextSource(bytes), options, take);
}

GiftPart readGiftPart(QByteArrayView bytes, const EncodingGuess& guess, int linesBefore,
                      const ImportOptions& options, const QuestionSink& take) {
    GiftPart part;
    readBody(TextSource(bytes, guess, linesBefore), options, take, part);
    return part;
}

ImportResult readGiftText(const QString& text) {
    return readSource(TextSource::ofText(text), {});
}
