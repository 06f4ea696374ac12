/*
 * Turns a question, as a bank's reader understood it, into the program's own Question, or leaves
 * it out with a remark saying why. build() is the main path: it picks choice(), matching() or
 * typed() by the question's kind, adds the text, asks rules::whyNotWritable for a last verdict,
 * then stores the question or passes it to take_. These steps write remarks into the shared
 * result_, where firstRemark_ marks the start of the current question's, so that leaveOut() can
 * take changes back and build() can stamp the rest. After the last question, concludedBank() gives
 * the verdict on the bank.
 */
#include "BankBuilder.h"

#include "BankWords.h"
#include "OneLine.h"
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
    // The hint about --fit is for a question that fitting would save. With 6 answers of which 5
    // are right, fitting would have to drop a right one, so the count of right ones is given
    // instead.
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
    // missingCharacters also fills `out` with the encoded text, which stands unless there is an
    // "&" to double. An empty return means the text was encoded.
    const QStringList missing = rules::missingCharacters(text, out);
    if (!missing.isEmpty())
        return rules::notInCodePage(missing);
    if (text.contains(QLatin1Char('&')))
        out = cp1251::encode(rules::withAmpersandsShown(text));
    return {};
}

} // namespace

// The fill text gets the same doubling of "&" and the same encoding as an answer, so choice() can
// compare the two byte for byte. `result` and `options` are held by reference and must outlive the
// builder.
BankBuilder::BankBuilder(ImportResult& result, const ImportOptions& options,
                         const QuestionSink& take)
    : result_(result)
    , options_(options)
    , take_(take)
    , fill_(cp1251::encode(rules::withAmpersandsShown(options.fill))) {}

// Moves the mark past all remarks made so far: from here on leaveOut() does not erase them and
// build() does not stamp them.
void BankBuilder::begin() {
    firstRemark_ = result_.remarks.size();
}

void BankBuilder::leaveOut(int line, const QString& name, const QString& why) {
    auto& remarks = result_.remarks;
    // Only remarks of the kind Changed go, and only from the mark on; other kinds and the remarks
    // of earlier questions stay.
    remarks.erase(std::remove_if(remarks.begin() + static_cast<std::ptrdiff_t>(firstRemark_),
                                 remarks.end(),
                                 [](const Remark& r) { return r.kind == Kind::Changed; }),
                  remarks.end());
    result_.add(line, Kind::LeftOut, bankwords::leftOut(name, why));
    // The mark moves past the new remark as well, or the next question built would stamp it with
    // its own index.
    begin();
}

void BankBuilder::change(int line, const QString& name, const QString& what) {
    result_.add(line, Kind::Changed, QStringLiteral("вопрос %1: %2").arg(name, what));
}

// Wherever this returns false, leaveOut() has already been called, here or in the step that
// failed, so the caller has no remark to add.
bool BankBuilder::build(const BankQuestion& q) {
    Question out;
    out.sourceLine = q.line;
    // The reader chooses whether the text is handled before or after the answers, which sets the
    // order of their remarks. If the text comes first and the answers then fail, leaveOut() takes
    // the text's change remarks back.
    if (q.textRemarksFirst)
        text(q, out);
    const bool ok = q.kind == BankQuestion::Kind::Matching ? matching(q, out)
                    : q.kind == BankQuestion::Kind::Typed  ? typed(q, out)
                                                           : choice(q, out);
    if (!ok)
        return false;
    if (!q.textRemarksFirst)
        text(q, out);
    // This looks at the finished question, so it has to come after both the answers and the text
    // are in `out`.
    const QString unwritable = rules::whyNotWritable(out);
    if (!unwritable.isEmpty()) {
        leaveOut(q.line, q.name(), unwritable);
        return false;
    }
    // Every remark made on the way is about this question, which now has its place.
    const int index = static_cast<int>(result_.test.questions.size()) + result_.handedOver;
    // The index counts from 0 and is taken before the question is stored: with two questions in
    // the test and none handed over, this one gets 2. Storing it or raising handedOver first would
    // make the index one too high.
    for (size_t i = firstRemark_; i < result_.remarks.size(); ++i)
        result_.remarks[i].question = index;
    if (take_) {
        ++result_.handedOver;
        take_(std::move(out));
    } else {
        result_.test.questions.push_back(std::move(out));
    }
    // What is added after this counts for the next question, even if its reader does not call
    // begin() itself.
    begin();
    return true;
}

// Each kind of loss gets a Changed remark of its own, so if the question is left out later,
// leaveOut() removes them all again.
void BankBuilder::noteLoss(const BankQuestion& q, int line, const BankLoss& loss,
                           const char* where) {
    if (!loss.pictures.isEmpty())
        change(line, q.name(),
               QStringLiteral("%1 %2 %3: в программе рисунков нет, на месте рисунка стоит "
                              "«[рисунок …]»")
                   .arg(QString::fromUtf8(where),
                        loss.pictures.size() == 1 ? QStringLiteral("был рисунок")
                                                  : QStringLiteral("были рисунки"),
                        bankwords::quotedList(loss.pictures)));
    // A file attached beside the text that no picture in it shows.
    QStringList unshown;
    // With a.png as a picture and a.png, b.pdf, b.pdf attached, only b.pdf is named, and once:
    // a.png is already in the remark on pictures.
    for (const QString& f : loss.attached)
        if (!loss.pictures.contains(f) && !unshown.contains(f))
            unshown << f;
    if (!unshown.isEmpty())
        change(line, q.name(),
               QStringLiteral("%1 %2 %3 отброшен%4: в программе рисунков нет")
                   .arg(QString::fromUtf8(where),
                        unshown.size() == 1 ? QStringLiteral("приложенный файл")
                                            : QStringLiteral("приложенные файлы"),
                        bankwords::quotedList(unshown),
                        unshown.size() == 1 ? QString() : QStringLiteral("ы")));
    if (loss.markupRemoved)
        change(line, q.name(),
               QStringLiteral("%1 убрана разметка HTML, оставлен текст")
                   .arg(QString::fromUtf8(where)));
    if (loss.rowsJoined)
        change(line, q.name(),
               QStringLiteral("ответ разбит на строки; в программе он одна строка, переносы "
                              "заменены пробелами"));
}

// On false the question is already left out and the mark has moved on. The caller must return at
// once, since a further change() would count for the next question.
bool BankBuilder::encodeAnswer(const BankQuestion& q, int line, const QString& text, Bytes& out) {
    const QString missing = encodeShown(text, out);
    if (missing.isEmpty())
        return true;
    leaveOut(line, q.name(), bankwords::answerNotInCodePage(text, missing));
    return false;
}

bool BankBuilder::choice(const BankQuestion& q, Question& out) {
    const auto& answers = q.answers;
    const auto rights =
        std::count_if(answers.begin(), answers.end(), [](const BankAnswer& a) { return a.right; });
    const auto count = static_cast<qsizetype>(answers.size());
    // Which answers become the four options; -1 stands for an option added.
    std::vector<qsizetype> kept;
    QStringList dropped;
    // Four answers are taken as they stand, with `fit` or without it and however many are right; a
    // lack of right ones is looked at further down.
    if (count == 4) {
        kept = {0, 1, 2, 3};
    } else {
        // Fitting drops and adds wrong answers only, so the right ones must number from one to
        // four. A single answer is not fitted, even a right one.
        const bool fittable = count >= 2 && rights >= 1 && rights <= 4;
        if (!options_.fit || !fittable) {
            leaveOut(q.answersLine, q.name(),
                     optionCount(count, rights, fittable, options_.fit, q.severalMayBeRight));
            return false;
        }
        // Places for the right answers are set aside first, so that one late in the list still
        // gets in. With six answers and only the last right, wrongsLeft starts at 3: answers 0, 1
        // and 2 are kept, 3 and 4 dropped, and 5 kept. The order of the bank is preserved.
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
        // Two answers give {0, 1, -1, -1}. The added options come last, which the check of
        // `padded` below relies on.
        while (kept.size() < 4)
            kept.push_back(-1);
    }
    const int at = answers.empty() ? q.line : answers.front().line;
    if (count > 4)
        change(at, q.name(),
               QStringLiteral("вариантов ответа %1, оставлены четыре: %2; отброшены %3")
                   .arg(count)
                   .arg(keptWords(q.severalMayBeRight), bankwords::quotedList(dropped)));
    else if (count < 4)
        change(at, q.name(),
               QStringLiteral("вариантов ответа %1, добавлены неверные варианты «%2» (%3)")
                   .arg(count)
                   .arg(options_.fill)
                   .arg(4 - count));
    out.style = q.severalRight ? Style::SeveralRight : Style::OneRight;
    for (size_t i = 0; i < 4; ++i) {
        // An added option has no answer in the bank behind it, so there is no loss to note and no
        // text to encode; fill_ is ready as bytes.
        if (kept[i] < 0) {
            out.options[i] = {fill_, false};
            continue;
        }
        const BankAnswer& a = answers[static_cast<size_t>(kept[i])];
        noteLoss(q, a.line, a.loss, "в ответе");
        if (!encodeAnswer(q, a.line, a.text, out.options[i].text))
            return false;
        out.options[i].right = a.right;
        // An absent weight, or one of 0, loses nothing here and gets no remark.
        if (!q.severalRight && !a.right && a.weight && *a.weight != 0)
            change(a.line, q.name(),
                   QStringLiteral("вес %1 у варианта «%2» отброшен: в вопросе с одним верным "
                                  "ответом другой вариант даёт 0 баллов")
                       .arg(bankwords::weightText(*a.weight), a.text));
    }
    // `noRight` holds the reader's reason for refusing a question without a right option. When it
    // is empty the question goes on, and the verdict is left to rules::whyNotWritable in build().
    if (std::none_of(out.options.begin(), out.options.end(),
                     [](const Option& o) { return o.right; }) &&
        !q.noRight.isEmpty()) {
        leaveOut(q.answersLine, q.name(), q.noRight);
        return false;
    }
    // Both sides are compared as encoded bytes with "&" doubled, the form the options are stored
    // in. A right option equal to the fill text would stand beside a wrong one that reads the
    // same.
    const bool padded = kept.back() < 0;
    if (padded && std::any_of(out.options.begin(), out.options.end(),
                              [&](const Option& o) { return o.right && o.text == fill_; })) {
        leaveOut(q.answersLine, q.name(),
                 QStringLiteral("верный вариант «%1» читается так же, как добавляемые неверные: "
                                "их не различить")
                     .arg(options_.fill));
        return false;
    }
    return true;
}

// Pairs are cut down to four but, unlike the options of a choice, are not padded: three pairs
// leave the question out even with `fit`.
bool BankBuilder::matching(const BankQuestion& q, Question& out) {
    const auto& pairs = q.pairs;
    const auto count = static_cast<qsizetype>(pairs.size());
    std::vector<size_t> kept;
    if (count == 4) {
        kept = {0, 1, 2, 3};
    } else {
        // A right item without its left one is a distractor: the program has no place for it.
        QStringList dropped;
        // Takes the first four pairs that have a left item. Of five pairs with the third lacking
        // one, kept becomes {0, 1, 3, 4} and the third is named as dropped.
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (!pairs[i].left.isEmpty() && kept.size() < 4)
                kept.push_back(i);
            else
                dropped << pairs[i].asWritten;
        }
        const bool fittable = kept.size() == 4;
        if (!options_.fit || !fittable) {
            leaveOut(q.answersLine, q.name(), bankwords::pairCount(count, fittable));
            return false;
        }
        change(q.answersLine, q.name(),
               QStringLiteral("пар для соединения %1, оставлены первые четыре; отброшены %2")
                   .arg(count)
                   .arg(bankwords::quotedList(dropped)));
    }
    out.style = Style::Matching;
    for (size_t i = 0; i < 4; ++i) {
        const BankPair& p = pairs[kept[i]];
        noteLoss(q, p.line, p.leftLoss, "в ответе");
        noteLoss(q, p.line, p.rightLoss, "в ответе");
        // Reached only when the bank gave exactly four pairs, since the fitting above keeps no
        // pair without a left item.
        if (p.left.isEmpty()) {
            leaveOut(p.line, q.name(), bankwords::rightItemWithoutLeft(p.right));
            return false;
        }
        if (!encodeAnswer(q, p.line, p.left, out.pairs[i].left) ||
            !encodeAnswer(q, p.line, p.right, out.pairs[i].right))
            return false;
        // Pair i is compared with those before it, as encoded bytes, so a repeated left or right
        // item is found at the later pair and the remark carries that pair's line.
        for (size_t k = 0; k < i; ++k) {
            const bool sameLeft = out.pairs[k].left == out.pairs[i].left;
            if (sameLeft || out.pairs[k].right == out.pairs[i].right) {
                leaveOut(p.line, q.name(), bankwords::sameItems(sameLeft ? p.left : p.right));
                return false;
            }
        }
    }
    return true;
}

// The first answer becomes the typed one, whether or not it is marked right; the others are only
// collected for the remark.
bool BankBuilder::typed(const BankQuestion& q, Question& out) {
    out.style = Style::TypedAnswer;
    QStringList others;
    bool othersRight = true;
    for (size_t i = 0; i < q.answers.size(); ++i) {
        const BankAnswer& a = q.answers[i];
        noteLoss(q, a.line, a.loss, "в ответе");
        if (i > 0) {
            others << QStringLiteral("«%1»").arg(a.text);
            // Turns false at the first extra answer that is not right, and then the remark no
            // longer calls the dropped ones right.
            othersRight = othersRight && a.right;
            continue;
        }
        if (a.text.isEmpty()) {
            leaveOut(a.line, q.name(), bankwords::emptyAnswer());
            return false;
        }
        // Encoded only to find out whether the code page holds the answer. These bytes have "&"
        // doubled for a caption, so they are thrown away and the answer is encoded anew from
        // a.text.
        Bytes plain;
        if (!encodeAnswer(q, a.line, a.text, plain))
            return false;
        out.answer = q.typedInCapitals ? oneLine(a.text, true) : cp1251::encode(a.text);
    }
    // `others` is filled from the second answer on, so answers[1] exists whenever it is not empty.
    if (!others.isEmpty())
        change(q.answers[1].line, q.name(),
               (othersRight ? QStringLiteral("другие верные ответы отброшены: %1 (программа "
                                             "принимает один ответ)")
                            : QStringLiteral("другие ответы отброшены: %1 (программа принимает "
                                             "один ответ)"))
                   .arg(others.join(QStringLiteral(", "))));
    return true;
}

void BankBuilder::text(const BankQuestion& q, Question& out) {
    noteLoss(q, q.line, q.textLoss, "в тексте");
    Bytes encoded;
    // Unlike an answer, a text with characters outside the code page does not leave the question
    // out: the change is noted and the question stays.
    const QStringList missing = rules::missingCharacters(q.text, encoded);
    if (!missing.isEmpty())
        change(q.line, q.name(),
               QStringLiteral("в тексте %1: на %2 месте будет «?»")
                   .arg(rules::notInCodePage(missing),
                        missing.size() == 1 ? QStringLiteral("его") : QStringLiteral("их")));
    if (q.text.contains(QLatin1Char('&')))
        encoded = cp1251::encode(rules::withAmpersandsShown(q.text));
    // Each character has one byte, and only a line break has the byte of one: the rows are the
    // pieces of the whole text between those bytes.
    for (size_t start = 0; !q.text.isEmpty();) {
        // A text of "a", two line breaks and "b" gives three rows, the middle one empty, and a
        // break at the very end gives an empty last row. An empty text gives no rows, as the loop
        // does not start.
        const size_t end = encoded.find('\n', start);
        out.text.push_back(encoded.substr(start, end == Bytes::npos ? Bytes::npos : end - start));
        if (end == Bytes::npos)
            break;
        start = end + 1;
    }
    // Nothing is cut off here: rows past the eighth stay in the question, and the remark tells of
    // them.
    if (out.text.size() > 8)
        change(q.line, q.name(),
               QStringLiteral("в тексте %1 строк, а на экране помещаются 8: строки с 9-й ученик "
                              "не увидит")
                   .arg(out.text.size()));
}

// A bank that already has a fatal remark gets no second one. Questions passed to `take` count as
// brought over although the test is empty. The words in `none` are used only if no question was
// counted and none was left out.
ImportResult concludedBank(ImportResult&& result, const QString& none) {
    if (result.test.questions.empty() && result.handedOver == 0 && !result.has(Kind::Fatal))
        result.add(0, Kind::Fatal,
                   result.questionsFound == 0 && !result.has(Kind::LeftOut)
                       ? none
                       : QStringLiteral("ни один вопрос не перенесён"));
    result.sort();
    return std::move(result);
}
