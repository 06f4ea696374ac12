#include "BankBuilder.h"

#include "BankWords.h"
#include "QuestionRules.h"

#include <QStringList>
#include <algorithm>

namespace {

using Kind = Remark::Kind;

// What a fitted question keeps of its answers besides the right ones.
QString keptWords(bool severalMayBeRight) {
    return severalMayBeRight ? QStringLiteral("верные и первые неверные")
                             : QStringLiteral("верный и первые неверные");
}

// Why a question with other than four options is left out. `fittable`: --fit would bring it
// in, and the words say how when `fit` is off.
QString optionCount(qsizetype count, qsizetype rights, bool fittable, bool fit,
                    bool severalMayBeRight) {
    QString why = QStringLiteral("вариантов ответа %1, а в программе их ровно четыре").arg(count);
    if (fittable && !fit)
        why += count > 4 ? QStringLiteral(" (с --fit останутся %1 варианты)")
                               .arg(severalMayBeRight ? QStringLiteral("все ") + keptWords(true)
                                                      : keptWords(false))
                         : QStringLiteral(" (с --fit вопрос дополнится неверными вариантами)");
    else if (rights > 4)
        why += QStringLiteral(", а верных из них %1").arg(rights);
    return why;
}

// The bytes of a text shown on a caption, where "&" would underline the next letter instead;
// the characters code page 1251 lacks, described, when it cannot be shown.
QString encodeShown(const QString& text, Bytes& out) {
    const QStringList missing = rules::missingCharacters(text, out);
    if (!missing.isEmpty())
        return rules::notInCodePage(missing);
    if (text.contains(QLatin1Char('&')))
        out = cp1251::encode(rules::withAmpersandsShown(text));
    return {};
}

} // namespace

BankBuilder::BankBuilder(ImportResult& result, const ImportOptions& options,
                         const QuestionSink& take)
    : result_(result)
    , options_(options)
    , take_(take)
    , fill_(cp1251::encode(rules::withAmpersandsShown(options.fill))) {}

void BankBuilder::begin() {
    firstRemark_ = result_.remarks.size();
}

void BankBuilder::leaveOut(int line, const QString& name, const QString& why) {
    auto& remarks = result_.remarks;
    remarks.erase(std::remove_if(remarks.begin() + static_cast<std::ptrdiff_t>(firstRemark_),
                                 remarks.end(),
                                 [](const Remark& r) { return r.kind == Kind::Changed; }),
                  remarks.end());
    result_.add(line, Kind::LeftOut, bankwords::leftOut(name, why));
    begin();
}

void BankBuilder::change(int line, const QString& name, const QString& what) {
    result_.add(line, Kind::Changed, QStringLiteral("вопрос %1: %2").arg(name, what));
}

bool BankBuilder::build(const BankQuestion& q) {
    Question out;
    out.sourceLine = q.line;
    if (!choice(q, out))
        return false;
    text(q, out);
    const QString unwritable = rules::whyNotWritable(out);
    if (!unwritable.isEmpty()) {
        leaveOut(q.line, q.name, unwritable);
        return false;
    }
    // Every remark made on the way is about this question, which now has its place.
    const int index = static_cast<int>(result_.test.questions.size()) + result_.handedOver;
    for (size_t i = firstRemark_; i < result_.remarks.size(); ++i)
        result_.remarks[i].question = index;
    if (take_) {
        ++result_.handedOver;
        take_(std::move(out));
    } else {
        result_.test.questions.push_back(std::move(out));
    }
    begin();
    return true;
}

bool BankBuilder::choice(const BankQuestion& q, Question& out) {
    const auto& answers = q.answers;
    const auto rights =
        std::count_if(answers.begin(), answers.end(), [](const BankAnswer& a) { return a.right; });
    const auto count = static_cast<qsizetype>(answers.size());
    // Which answers become the four options; -1 stands for an option added.
    std::vector<qsizetype> kept;
    QStringList dropped;
    if (count == 4) {
        kept = {0, 1, 2, 3};
    } else {
        const bool fittable = count >= 2 && rights >= 1 && rights <= 4;
        if (!options_.fit || !fittable) {
            leaveOut(q.answersLine, q.name,
                     optionCount(count, rights, fittable, options_.fit, q.severalMayBeRight));
            return false;
        }
        qsizetype wrongsLeft = 4 - rights;
        for (qsizetype i = 0; i < count; ++i) {
            const BankAnswer& a = answers[static_cast<size_t>(i)];
            if (a.right || (wrongsLeft > 0 && kept.size() < 4)) {
                wrongsLeft -= a.right ? 0 : 1;
                kept.push_back(i);
            } else {
                dropped << a.text;
            }
        }
        while (kept.size() < 4)
            kept.push_back(-1);
    }
    const int at = answers.empty() ? q.line : answers.front().line;
    if (count > 4)
        change(at, q.name,
               QStringLiteral("вариантов ответа %1, оставлены четыре: %2; отброшены %3")
                   .arg(count)
                   .arg(keptWords(q.severalMayBeRight), bankwords::quotedList(dropped)));
    else if (count < 4)
        change(at, q.name,
               QStringLiteral("вариантов ответа %1, добавлены неверные варианты «%2» (%3)")
                   .arg(count)
                   .arg(options_.fill)
                   .arg(4 - count));
    out.style = q.severalRight ? Style::SeveralRight : Style::OneRight;
    for (size_t i = 0; i < 4; ++i) {
        if (kept[i] < 0) {
            out.options[i] = {fill_, false};
            continue;
        }
        const BankAnswer& a = answers[static_cast<size_t>(kept[i])];
        const QString missing = encodeShown(a.text, out.options[i].text);
        if (!missing.isEmpty()) {
            leaveOut(a.line, q.name, bankwords::answerNotInCodePage(a.text, missing));
            return false;
        }
        out.options[i].right = a.right;
    }
    const bool padded = kept.back() < 0;
    if (padded && std::any_of(out.options.begin(), out.options.end(),
                              [&](const Option& o) { return o.right && o.text == fill_; })) {
        leaveOut(q.answersLine, q.name,
                 QStringLiteral("верный вариант «%1» читается так же, как добавляемые неверные: "
                                "их не различить")
                     .arg(options_.fill));
        return false;
    }
    return true;
}

void BankBuilder::text(const BankQuestion& q, Question& out) {
    Bytes encoded;
    const QStringList missing = rules::missingCharacters(q.text, encoded);
    if (!missing.isEmpty())
        change(q.line, q.name,
               QStringLiteral("в тексте %1: на %2 месте будет «?»")
                   .arg(rules::notInCodePage(missing),
                        missing.size() == 1 ? QStringLiteral("его") : QStringLiteral("их")));
    if (q.text.contains(QLatin1Char('&')))
        encoded = cp1251::encode(rules::withAmpersandsShown(q.text));
    // Each character has one byte, and only a line break has the byte of one: the rows are the
    // pieces of the whole text between those bytes.
    for (size_t start = 0; !q.text.isEmpty();) {
        const size_t end = encoded.find('\n', start);
        out.text.push_back(encoded.substr(start, end == Bytes::npos ? Bytes::npos : end - start));
        if (end == Bytes::npos)
            break;
        start = end + 1;
    }
    if (out.text.size() > 8)
        change(q.line, q.name,
               QStringLiteral("в тексте %1 строк, а на экране помещаются 8: строки с 9-й ученик "
                              "не увидит")
                   .arg(out.text.size()));
}
