/*
 * Turns a test into GIFT text one question at a time and tests each piece by reading it straight
 * back with readGift. A question is built from its escaped rows and an answer block whose form
 * depends on the style. One that comes back different is still written, with a remark. A
 * several-answer question with no right option is skipped before any text is built for it.
 */
#include "GiftWriter.h"

#include "GiftReader.h"
#include "QuestionRules.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Puts a backslash before each character GIFT gives a meaning to, the backslash included: "a=b"
// becomes "a\=b".
QString escaped(const Bytes& bytes) {
    const QString text = cp1251::decode(bytes);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (QStringView(u"~=#{}:\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A share of 100 % as GIFT writes it: whole where it can, else five decimals.
QString percent(double value) {
    QString s = QString::number(value, 'f', 5);
    // The dot stops this loop, so zeros of the whole part stay: "100.00000" shrinks to "100." and
    // then to "100", while 33.33333 keeps its five decimals.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

// Text that a GIFT reader could take for HTML or for a format tag is marked as plain text.
bool needsPlainTag(const Question& q) {
    // "a<b" matches and "a < b" does not, as a letter, "/" or "!" must follow the "<" directly.
    static const QRegularExpression markup(QStringLiteral("<[A-Za-z/!]|&[#A-Za-z]"));
    QString all;
    for (const Bytes& row : q.text)
        all += cp1251::decode(row) + QLatin1Char('\n');
    for (const Option& o : q.options)
        all += cp1251::decode(o.text) + QLatin1Char('\n');
    for (const MatchPair& p : q.pairs)
        all += cp1251::decode(p.left) + QLatin1Char('\n') + cp1251::decode(p.right);
    // A leading "[" is not among the characters `escaped` guards, so the tag has to protect it.
    const bool startsWithTag = !q.text.empty() && q.text.front().starts_with('[');
    return startsWithTag || all.contains(markup);
}

QString answers(const Question& q) {
    QString out;
    switch (q.style) {
    case Style::SeveralRight: {
        int right = 0;
        for (const Option& o : q.options)
            right += o.right ? 1 : 0;
        for (const Option& o : q.options) {
            // Right options share 100 % and wrong ones share -100 %, which counts on four options:
            // with three right, each right one gets 33.33333 and the wrong one -100. With four
            // right the second division is never reached.
            const double w = o.right ? 100.0 / right : -100.0 / (4 - right);
            out += QStringLiteral("\n~%%1%%2").arg(percent(w), escaped(o.text));
        }
        break;
    }
    case Style::OneRight:
        for (const Option& o : q.options)
            out += QStringLiteral("\n%1%2").arg(QChar(o.right ? u'=' : u'~')).arg(escaped(o.text));
        break;
    case Style::Matching:
        for (const MatchPair& p : q.pairs)
            out += QStringLiteral("\n=%1 -> %2").arg(escaped(p.left), escaped(p.right));
        break;
    case Style::TypedAnswer:
        // Returned on one line, without the line break before the closing brace that the other
        // styles get.
        return QStringLiteral("{=%1}").arg(escaped(q.answer));
    }
    return QStringLiteral("{") + out + QStringLiteral("\n}");
}

QString questionGift(const Question& q, int number) {
    QStringList rows;
    for (const Bytes& row : q.text)
        rows << escaped(row);
    QString out = QStringLiteral("::Вопрос %1::").arg(number);
    if (needsPlainTag(q))
        out += QStringLiteral("[plain]");
    // The two characters "\n" are GIFT's own line break. They are joined in after the escaping,
    // which would otherwise double their backslash, and they keep an empty row from becoming a
    // blank line that ends the question.
    out += rows.join(QStringLiteral("\\n"));
    out += q.style == Style::TypedAnswer ? QLatin1Char(' ') : QLatin1Char('\n');
    return out + answers(q) + QLatin1Char('\n');
}

} // namespace

GiftExport writeGift(const TestModel& test) {
    GiftExport out;
    QString text;
    int number = 0;
    for (const Question& q : test.questions) {
        // Counted before the skip below, so the number in a title is the question's place in the
        // test, gaps included.
        ++number;
        const int line = q.sourceLine;
        const QString name = rules::questionName(q);
        const bool noneRight = std::none_of(q.options.begin(), q.options.end(),
                                            [](const Option& o) { return o.right; });
        if (q.style == Style::SeveralRight && noneRight) {
            out.remarks.push_back(
                {line, Remark::Kind::LeftOut,
                 QStringLiteral("вопрос %1 не перенесён: ни один вариант не отмечен «+», а в "
                                "GIFT у вопроса с несколькими ответами хотя бы один верен")
                     .arg(name)});
            continue;
        }
        const QString gift = questionGift(q, number);
        // What a GIFT reader will make of it: spaces at the ends of a row, empty rows at the
        // ends of the text and an empty answer do not come back.
        const ImportResult back = readGift(gift.toUtf8());
        if (back.test.questions.size() != 1 || !(back.test.questions.front() == q))
            out.remarks.push_back(
                {line, Remark::Kind::Changed,
                 QStringLiteral("вопрос %1 прочтётся из GIFT не совсем таким: пробелы по краям "
                                "строк, пустые строки в начале и конце текста и пустой ответ в "
                                "GIFT не сохраняются")
                     .arg(name)});
        // `gift` already ends its last line, so this second line break makes the blank line
        // between questions.
        text += gift + QLatin1Char('\n');
        ++out.written;
    }
    out.utf8 = text.toUtf8();
    return out;
}
