/*
 * Turns the bytes of a Moodle XML bank into bank questions for a sink. parseMoodleXml scans the
 * raw bytes, then pulls elements from a stream reader; readQuestion takes each question into a
 * RawQuestion, and one QuestionReader at once either leaves it out with a reason or builds a
 * BankQuestion. Questions reach the sink before the rest of the file is seen, so a later XML error
 * replaces the whole result by one fatal remark but cannot call back what the sink was given. The
 * readMoodleXml overloads put a BankBuilder behind this parse and end with concludedBank.
 */
#include "MoodleXmlReader.h"

#include "BankBuilder.h"
#include "BankWords.h"
#include "HtmlRows.h"
#include "MoodleXmlWalk.h"
#include "QuestionRules.h"
#include "XmlMarkupScan.h"

#include <QBuffer>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

namespace {

using Kind = Remark::Kind;
using markup::Format;
using markup::shape;
using markup::Shaped;
using moodlexml::kMaxText;
using moodlexml::RawAnswer;
using moodlexml::RawPair;
using moodlexml::RawQuestion;
using moodlexml::RawText;
using moodlexml::readQuestion;

// The longest name of a question said in a remark: Moodle's own limit of a name.
constexpr qsizetype kMaxName = 255;

// Why a question of this type cannot come over; empty for the types the program asks.
QString whyNotAsked(const QString& type) {
    // A type let through here must have its branch in QuestionReader::read: whatever is not
    // multichoice, shortanswer or numerical goes to matching() there.
    if (type == QLatin1String("multichoice") || type == QLatin1String("matching") ||
        type == QLatin1String("match") || type == QLatin1String("shortanswer") ||
        type == QLatin1String("numerical"))
        return {};
    if (type == QLatin1String("truefalse"))
        return bankwords::trueFalse();
    if (type == QLatin1String("essay"))
        return bankwords::essay();
    if (type == QLatin1String("description"))
        return QStringLiteral("это описание, а не вопрос");
    if (type == QLatin1String("cloze") || type == QLatin1String("multianswer"))
        return QStringLiteral("вопрос с пропусками (%1): в программе такого вида вопросов нет")
            .arg(type);
    // Only the beginning is compared, so "calculatedsimple" and "calculatedmulti" are caught too.
    if (type.startsWith(QLatin1String("calculated")))
        return QStringLiteral("вычисляемый вопрос (%1): в программе такого вида вопросов нет")
            .arg(type);
    return QStringLiteral("вопрос вида «%1»: в программе такого вида вопросов нет")
        .arg(type.isEmpty() ? QStringLiteral("без типа") : type);
}

// The length of the longest text of a question.
qsizetype longestText(const RawQuestion& q) {
    // Lengths are those of the raw text, tags and entities included, before shape() reduces it.
    // The name and `<single>` are not measured.
    qsizetype longest = q.text.text.size();
    for (const RawAnswer& a : q.answers)
        longest = std::max({longest, a.text.text.size(), a.tolerance.size()});
    for (const RawPair& p : q.pairs)
        longest = std::max({longest, p.left.text.size(), p.right.size()});
    return longest;
}

// Moodle writes a full mark as "100" or "100.0000000".
bool isFull(double fraction) {
    // The margin takes in rounded marks: 99.9999 is full, 99.999 is not. There is no upper bound,
    // so a mark above 100 is full as well.
    return fraction >= 99.9995;
}

// Turns the questions of the file, one after another, into bank questions for the builder.
class QuestionReader {
public:
    QuestionReader(ImportResult& result, BankSink& sink)
        : result_(result)
        , sink_(sink) {}

    // `raw` is kept by pointer, not copied, and has to live until the call returns.
    void read(const RawQuestion& raw);

private:
    // The question's own name where it has one; else the first words of its text.
    QString name() {
        // Worked out at the first request and kept, because the fallback has to reduce the whole
        // question text. A name of 300 characters is cut to 255 and an ellipsis.
        if (!name_) {
            const QString given = raw_->name.simplified();
            name_ = given.isEmpty()
                        ? rules::questionName(
                              shape(raw_->text.text, raw_->text.format).rows.join(QLatin1Char(' ')))
                        : QStringLiteral("«%1»").arg(given.size() > kMaxName
                                                         ? given.left(kMaxName) + QChar(0x2026)
                                                         : given);
        }
        return *name_;
    }
    void leaveOut(const QString& why) { sink_.leaveOut(raw_->line, name(), why); }
    // One row of an answer, and what reading it took away.
    BankAnswer answerText(const RawText& text) const;
    // Each of these three returns false only after it has called leaveOut, so the caller adds no
    // reason of its own.
    bool choice(BankQuestion& q);
    bool matching(BankQuestion& q);
    // A short answer, or with `number` a numerical one.
    bool typed(BankQuestion& q, bool number);

    ImportResult& result_;
    BankSink& sink_;
    // The question being read; name(), leaveOut() and the kind methods all depend on it, so read()
    // sets it before anything else.
    const RawQuestion* raw_ = nullptr;
    std::optional<QString> name_;
};

void QuestionReader::read(const RawQuestion& raw) {
    raw_ = &raw;
    // Without the reset, this question would be named in remarks by the name of the one before it.
    name_.reset();
    sink_.begin();
    // Counts questions that are left out below, too; categories never get here.
    ++result_.questionsFound;
    // The type is judged before the length, so an essay with an overlong text is named as an
    // essay.
    if (const QString why = whyNotAsked(raw.type); !why.isEmpty()) {
        leaveOut(why);
        return;
    }
    // readQuestion cuts a text at kMaxText + 1 characters, so a cut text measures 65537 and is
    // refused here, while one of exactly 65536 passes. Nothing cut short is therefore ever built.
    if (const qsizetype longest = longestText(raw); longest > kMaxText) {
        leaveOut(QStringLiteral("в нём текст длиннее %1 знаков: это не вопрос, который ученик "
                                "прочтёт на экране")
                     .arg(kMaxText));
        return;
    }
    BankQuestion q;
    q.line = raw.line;
    q.answersLine = raw.line;
    // Given as a function so that the name is worked out only if it is asked for. It reads raw_
    // through `this`, so it must not be called once read() has returned.
    q.name = [this] { return name(); };
    // Every remark names the question's line, in the order the question is written.
    q.textRemarksFirst = true;
    const Shaped shaped = shape(raw.text.text, raw.text.format);
    // The question keeps its rows as lines; answers and pairs are joined by spaces into one line
    // in answerText().
    q.text = shaped.rows.join(QLatin1Char('\n'));
    q.textLoss.pictures = shaped.pictures;
    q.textLoss.attached = raw.text.files;
    q.textLoss.markupRemoved = shaped.markupLost;
    bool ok = false;
    if (raw.type == QLatin1String("multichoice"))
        ok = choice(q);
    else if (raw.type == QLatin1String("shortanswer"))
        ok = typed(q, false);
    else if (raw.type == QLatin1String("numerical"))
        ok = typed(q, true);
    else
        ok = matching(q);
    // On false the question has already been left out with its reason.
    if (ok)
        sink_.build(q);
}

// Rows "a" and "b" give the text "a b" with rowsJoined set; an empty text gives an empty answer
// with no loss noted. `right` and `weight` are left to the caller.
BankAnswer QuestionReader::answerText(const RawText& text) const {
    const Shaped shaped = shape(text.text, text.format);
    BankAnswer out;
    out.text = shaped.rows.join(QLatin1Char(' '));
    out.line = raw_->line;
    out.loss.pictures = shaped.pictures;
    out.loss.attached = text.files;
    out.loss.markupRemoved = shaped.markupLost;
    out.loss.rowsJoined = shaped.rows.size() > 1;
    return out;
}

bool QuestionReader::choice(BankQuestion& q) {
    const std::vector<RawAnswer>& answers = raw_->answers;
    // An absent `<single>` is an empty string here and so means one right answer; only "false" and
    // "0" make a check-box question.
    const bool single =
        raw_->single != QLatin1String("false") && raw_->single != QLatin1String("0");
    const auto full = std::count_if(answers.begin(), answers.end(),
                                    [](const RawAnswer& a) { return isFull(a.fraction); });
    // Marks of 100, 100 and 0 are refused under single, but are fine in a check-box question. No
    // full mark at all is not refused here: the question goes on to the sink with noRight holding
    // the wording for that case.
    if (single && full > 1) {
        leaveOut(QStringLiteral("оценку 100 % получают %1 варианта, а в вопросе с одним ответом "
                                "верен один; если верных несколько, напишите "
                                "<single>false</single>")
                     .arg(full));
        return false;
    }
    q.kind = BankQuestion::Kind::Choice;
    q.severalRight = !single;
    q.noRight = single ? QStringLiteral("ни один вариант не отмечен верным (оценкой 100 %)")
                       : QStringLiteral("ни один вариант не отмечен верным (оценкой больше 0)");
    q.answers.reserve(answers.size());
    for (const RawAnswer& a : answers) {
        BankAnswer& b = q.answers.emplace_back(answerText(a.text));
        // Marks of 50, 50 and -100 make the first two options right in a check-box question; under
        // single none of them is right, as part marks do not count. The mark itself is kept as the
        // weight either way.
        b.right = single ? isFull(a.fraction) : a.fraction > 0;
        b.weight = a.fraction;
    }
    return true;
}

bool QuestionReader::matching(BankQuestion& q) {
    q.kind = BankQuestion::Kind::Matching;
    q.pairs.reserve(raw_->pairs.size());
    // A pair is named as written only when it is dropped, and of four pairs none is.
    const bool mayDrop = raw_->pairs.size() != 4;
    for (const RawPair& p : raw_->pairs) {
        const BankAnswer left = answerText(p.left);
        // The walk reads no format for the right side, so it is taken as plain text: a tag in it
        // stays visible, and the only loss it can show is joined rows.
        const BankAnswer right = answerText({p.right, Format::Plain, {}});
        BankPair& pair = q.pairs.emplace_back();
        pair.left = left.text;
        pair.right = right.text;
        if (mayDrop)
            pair.asWritten = QStringLiteral("%1 -> %2").arg(left.text, p.right.simplified());
        pair.line = raw_->line;
        pair.leftLoss = left.loss;
        pair.rightLoss = right.loss;
    }
    return true;
}

bool QuestionReader::typed(BankQuestion& q, bool number) {
    // The first answer with a full mark is the one taken; the rest keep the order of the file. The
    // pointers lead into raw_->answers, which does not change during the call.
    const RawAnswer* taken = nullptr;
    std::vector<const RawAnswer*> others;
    for (const RawAnswer& a : raw_->answers) {
        if (!taken && isFull(a.fraction))
            taken = &a;
        else
            others.push_back(&a);
    }
    if (!taken) {
        leaveOut(QStringLiteral("ни один ответ не оценён в 100 %"));
        return false;
    }
    q.kind = BankQuestion::Kind::Typed;
    if (number) {
        const QString value = taken->text.text.trimmed();
        bool ok = false;
        // Only checks that the text is a number; the answer keeps the spelling of the file, so
        // "1.50" stays "1.50". The conversion follows the C locale: "3.5" passes, while "3,5" and
        // an empty text are left out.
        value.toDouble(&ok);
        if (!ok) {
            leaveOut(bankwords::notANumber(value));
            return false;
        }
        const QString tolerance = taken->tolerance.trimmed();
        // An absent tolerance and a zero such as "0" or "0.0" both mean an exact answer. A
        // tolerance of 0.01, or one that is not a number, leaves the question out.
        if (!tolerance.isEmpty()) {
            bool tolOk = false;
            const double t = tolerance.toDouble(&tolOk);
            if (!tolOk || t != 0) {
                leaveOut(bankwords::numberWithTolerance(
                    QStringLiteral("%1 ± %2").arg(value, tolerance)));
                return false;
            }
        }
        q.typedInCapitals = false;
        BankAnswer& a = q.answers.emplace_back();
        a.text = value;
        a.right = true;
        a.line = raw_->line;
    } else {
        q.answers.push_back(answerText(taken->text));
        q.answers.back().right = true;
    }
    // Added after the taken answer, which is thus always first in the list. With marks 100, 100
    // and 50 the second is still marked right and the third is not. What their texts lost is not
    // recorded.
    for (const RawAnswer* o : others) {
        BankAnswer& a = q.answers.emplace_back();
        a.text = shape(o->text.text, o->text.format).rows.join(QLatin1Char(' '));
        a.right = isFull(o->fraction);
        a.line = raw_->line;
    }
    return true;
}

QString xmlFailure(const QXmlStreamReader& xml) {
    // The column is raised to at least 1, since the reader counts columns from 0.
    const QString where = QStringLiteral("строка %1, столбец %2")
                              .arg(xml.lineNumber())
                              .arg(std::max<qint64>(xml.columnNumber(), 1));
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("файл не XML или оборван: %1, элементы не закрыты (%2)")
            .arg(where, xml.errorString());
    return QStringLiteral("файл не XML или испорчен: %1 (%2)").arg(where, xml.errorString());
}

} // namespace

void parseMoodleXml(const QByteArray& bytes, ImportResult& result, BankSink& sink) {
    // Read through a device: the reader decodes a block at a time instead of the whole file.
    QByteArray data = bytes;
    // The buffer reads from `data` in place, so `data` has to outlive it and stay unchanged while
    // the reader runs.
    QBuffer device(&data);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    // Assigning a fresh result drops every remark and count gathered so far, which makes the fatal
    // remark the only one. The object itself stays where it is, so references to it remain good.
    const auto refuse = [&](int line, const QString& why) {
        result = ImportResult();
        result.add(line, Kind::Fatal, why);
    };
    const QString doctype =
        QStringLiteral("в файле есть объявление типа документа <!DOCTYPE …>: в файлах Moodle XML "
                       "его не бывает, и такой файл не читается");
    // What would cost the reader time out of proportion to the file is refused before it reads.
    const xmlmarkup::Found scan = xmlmarkup::scanMarkup(bytes);
    switch (scan.finding) {
    case xmlmarkup::Finding::Attributes:
        refuse(scan.line,
               QStringLiteral("в строке %1 у элемента <%2> больше %3 атрибутов: в файлах Moodle "
                              "XML их не больше нескольких, и такой файл не читается")
                   .arg(scan.line)
                   .arg(scan.element)
                   .arg(xmlmarkup::kMaxAttributes));
        return;
    case xmlmarkup::Finding::Doctype:
        refuse(scan.line, doctype);
        return;
    case xmlmarkup::Finding::None:
        break;
    }
    // Up to the root element: a document type declaration is refused before any of its
    // entities could be used.
    while (!xml.atEnd() && !xml.isStartElement()) {
        if (xml.readNext() == QXmlStreamReader::DTD) {
            refuse(static_cast<int>(xml.lineNumber()), doctype);
            return;
        }
    }
    // atEnd() is also true after an error, so the loop can end without a root element; an empty
    // file is refused here.
    if (xml.hasError()) {
        refuse(static_cast<int>(xml.lineNumber()), xmlFailure(xml));
        return;
    }
    if (xml.name() != u"quiz") {
        refuse(static_cast<int>(xml.lineNumber()),
               QStringLiteral("это не Moodle XML: первый элемент <%1>, а не <quiz>")
                   .arg(xml.name().toString().left(40)));
        return;
    }
    QuestionReader reader(result, sink);
    bool categoryNoted = false;
    // Ends at `</quiz>` or at an error. Each branch has to consume its element whole, or the
    // children of a question would be taken for its neighbours.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"question") {
            xml.skipCurrentElement();
            continue;
        }
        RawQuestion raw;
        // Line and attributes belong to the reader's current position, so both are taken before
        // readQuestion moves it on.
        raw.line = static_cast<int>(xml.lineNumber());
        raw.type = xml.attributes().value(QLatin1String("type")).trimmed().toString();
        if (raw.type == QLatin1String("category")) {
            if (!categoryNoted)
                result.add(raw.line, Kind::Note,
                           QStringLiteral("категории в программу не переносятся, все вопросы "
                                          "идут одним тестом"));
            categoryNoted = true;
            xml.skipCurrentElement();
            continue;
        }
        readQuestion(xml, raw);
        // A question broken off by an error is not handed on; the break leads to the refusal at
        // the end.
        if (xml.hasError())
            break;
        reader.read(raw);
    }
    // What follows the root element must be no more than comments.
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // Reached after the break above as well as after the root element, so an error found late,
    // such as a second root element, also wipes the result.
    if (xml.hasError())
        refuse(static_cast<int>(xml.lineNumber()), xmlFailure(xml));
}

namespace {

ImportResult readWith(const QByteArray& bytes, const ImportOptions& options,
                      const QuestionSink& take) {
    ImportResult result;
    BankBuilder builder(result, options, take);
    // `<quiz/>` is well formed and passes the parse without a remark, which is why concludedBank
    // is given the wording for a file without questions.
    parseMoodleXml(bytes, result, builder);
    return concludedBank(std::move(result),
                         QStringLiteral("в файле нет вопросов Moodle XML (элементов <question>)"));
}

} // namespace

ImportResult readMoodleXml(const QByteArray& bytes, const ImportOptions& options) {
    return readWith(bytes, options, {});
}

ImportResult readMoodleXml(const QByteArray& bytes, const ImportOptions& options,
                           const QuestionSink& take) {
    return readWith(bytes, options, take);
}
