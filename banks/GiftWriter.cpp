#include "GiftWriter.h"

#include "GiftReader.h"
#include "OneLine.h"
#include "QuestionRules.h"

#include <algorithm>
#include <array>

namespace {

bool isEscaped(QChar c) {
    switch (c.unicode()) {
    case u'~':
    case u'=':
    case u'#':
    case u'{':
    case u'}':
    case u':':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// A shown text comes out with "&&" as the "&" the pupil sees; a typed answer as it is typed.
enum class Shown { Caption, Typed };

// The GIFT of each byte of code page 1251: its character in UTF-8, behind a backslash where GIFT
// gives the character a meaning; at most three bytes (the marks escaped are all ASCII).
struct GiftOfBytes {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<unsigned char, 256> sizes{};
};

const GiftOfBytes& giftOfBytes() {
    static const GiftOfBytes table = [] {
        GiftOfBytes t;
        for (int b = 0; b < 256; ++b) {
            const QString character = cp1251::decode(Bytes(1, static_cast<char>(b)));
            QByteArray gift = character.toUtf8();
            if (isEscaped(character.front()))
                gift.prepend('\\');
            const auto size = std::min<qsizetype>(gift.size(), 3);
            std::copy_n(gift.constData(), size, t.bytes[static_cast<size_t>(b)].begin());
            t.sizes[static_cast<size_t>(b)] = static_cast<unsigned char>(size);
        }
        return t;
    }();
    return table;
}

// Appends the GIFT of a text in code page 1251 to `out`, a byte at a time through the table.
void appendText(QByteArray& out, const Bytes& text, Shown shown = Shown::Caption) {
    const GiftOfBytes& table = giftOfBytes();
    const qsizetype at = out.size();
    out.resize(at + 3 * static_cast<qsizetype>(text.size()));
    char* to = out.data() + at;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A pair "&&" is the one "&" the pupil sees: the first of the two is skipped.
        if (b == '&' && shown == Shown::Caption && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
        to = std::copy_n(table.bytes[b].begin(), table.sizes[b], to);
    }
    out.resize(to - out.constData());
}

// Whether a GIFT reader makes the question of its GIFT text.
bool readsBack(const QString& giftText, const Question& q) {
    const ImportResult back = readGiftText(giftText);
    return back.test.questions.size() == 1 && back.test.questions.front() == q;
}

// An answer that starts with what a GIFT reader takes for a format tag gets a tag of its own
// in front, so that its text comes back whole. A tag holds no mark that is escaped and no "&",
// so a text starts with one exactly when its GIFT does.
void appendAnswer(QByteArray& out, const Bytes& bytes, Shown shown = Shown::Caption) {
    if (bytes.starts_with('[')) {
        for (const char* tag : {"[html]", "[moodle]", "[plain]", "[markdown]"}) {
            if (bytes.starts_with(tag)) {
                out.append("[plain]");
                break;
            }
        }
    }
    appendText(out, bytes, shown);
}

// Text that a GIFT reader could take for HTML or for a format tag is marked as plain text.
bool hasMarkupSign(const Bytes& bytes) {
    return bytes.find_first_of("<&") != Bytes::npos;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether markup starts anywhere in `text`: "<" before a Latin letter, "/" or "!", or "&" before
// a Latin letter or "#". These are ASCII, the same bytes in code page 1251.
bool hasMarkupStart(const Bytes& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char next = text[i + 1];
        if ((text[i] == '<' && (isAsciiLetter(next) || next == '/' || next == '!')) ||
            (text[i] == '&' && (isAsciiLetter(next) || next == '#')))
            return true;
    }
    return false;
}

bool needsPlainTag(const Question& q) {
    const bool startsWithTag = !q.text.empty() && q.text.front().starts_with('[');
    if (startsWithTag)
        return true;
    // Markup begins with "<" or "&", and those are the only bytes that decode to them: a
    // question with neither has none, and needs no look for it.
    const auto anyOption = std::any_of(q.options.begin(), q.options.end(),
                                       [](const Option& o) { return hasMarkupSign(o.text); });
    const auto anyPair = std::any_of(q.pairs.begin(), q.pairs.end(), [](const MatchPair& p) {
        return hasMarkupSign(p.left) || hasMarkupSign(p.right);
    });
    if (std::none_of(q.text.begin(), q.text.end(), hasMarkupSign) && !anyOption && !anyPair)
        return false;
    // The texts one after another: each row and each option closed by a line break, the two
    // items of a pair parted by one.
    Bytes all;
    for (const Bytes& row : q.text)
        all += row + '\n';
    for (const Option& o : q.options)
        all += o.text + '\n';
    for (const MatchPair& p : q.pairs)
        all += p.left + '\n' + p.right;
    return hasMarkupStart(all);
}

// Appends the answers of a question, in braces.
void appendAnswers(QByteArray& out, const Question& q) {
    switch (q.style) {
    case Style::SeveralRight: {
        // The options carry their weights.
        const auto right = static_cast<int>(std::count_if(q.options.begin(), q.options.end(),
                                                          [](const Option& o) { return o.right; }));
        const QByteArray weights[] = {severalRightWeight(false, right).toLatin1(),
                                      severalRightWeight(true, right).toLatin1()};
        out.append("{");
        for (const Option& o : q.options) {
            out.append("\n~%");
            out.append(weights[o.right ? 1 : 0]);
            out.append("%");
            appendAnswer(out, o.text);
        }
        out.append("\n}");
        return;
    }
    case Style::OneRight:
        out.append("{");
        for (const Option& o : q.options) {
            out.append(o.right ? "\n=" : "\n~");
            appendAnswer(out, o.text);
        }
        out.append("\n}");
        return;
    case Style::Matching:
        out.append("{");
        for (const MatchPair& p : q.pairs) {
            out.append("\n=");
            appendAnswer(out, p.left);
            out.append(" -> ");
            appendText(out, p.right);
        }
        out.append("\n}");
        return;
    case Style::TypedAnswer:
        out.append("{=");
        appendAnswer(out, q.answer, Shown::Typed);
        out.append("}");
        return;
    }
}

// Appends the GIFT of a question, named by its number, with the line break that ends it.
void questionGift(QByteArray& out, const Question& q, int number) {
    out.append("::Вопрос ");
    out.append(QByteArray::number(number));
    out.append("::");
    if (needsPlainTag(q))
        out.append("[plain]");
    for (size_t i = 0; i < q.text.size(); ++i) {
        if (i > 0)
            out.append("\\n");
        appendText(out, q.text[i]);
    }
    out.append(q.style == Style::TypedAnswer ? " " : "\n");
    appendAnswers(out, q);
    out.append("\n");
}

// A byte of code page 1251 that GIFT carries as it is and a reader keeps as it is: a letter
// (Latin or Cyrillic), a digit, a blank, or one of a few marks that mean nothing in GIFT, in
// HTML or to a caption.
bool isPlainByte(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0xC0)
        return true;
    switch (c) {
    case ' ':
    case '.':
    case ',':
    case '?':
    case '!':
    case '(':
    case ')':
    case '-':
    case '+':
    case ';':
    case '"':
    case '\'':
    case 0xA8: // Ё
    case 0xB8: // ё
    case 0xAB: // «
    case 0xBB: // »
    case 0x96: // –
    case 0x97: // —
    case 0x85: // …
    case 0xB9: // №
        return true;
    default:
        return false;
    }
}

// A text that a GIFT reader gives back byte for byte: not empty, of plain bytes only, with no
// blank at its ends.
bool isPlainText(const Bytes& text) {
    // Every byte of every text is looked at: the answer is taken from a table.
    static const std::array<bool, 256> plain = [] {
        std::array<bool, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[static_cast<size_t>(b)] = isPlainByte(static_cast<unsigned char>(b));
        return table;
    }();
    return !text.empty() && text.front() != ' ' && text.back() != ' ' &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return plain[static_cast<unsigned char>(c)]; });
}

// Whether the question is sure to read back from its GIFT as it is, without reading it: every
// text plain, and nothing a reader takes otherwise (a second right option of a one-right
// question, a typed answer other than the capitals the answer box compares). Most questions
// are; the others are read back to tell.
bool readsBackUnread(const Question& q) {
    if (q.text.empty() || !std::all_of(q.text.begin(), q.text.end(), isPlainText))
        return false;
    switch (q.style) {
    case Style::SeveralRight:
    case Style::OneRight: {
        const auto right = std::count_if(q.options.begin(), q.options.end(),
                                         [](const Option& o) { return o.right; });
        return (q.style == Style::SeveralRight || right == 1) &&
               std::all_of(q.options.begin(), q.options.end(),
                           [](const Option& o) { return isPlainText(o.text); });
    }
    case Style::Matching:
        // Two items alike on a side are matched by their text, not by their place.
        for (size_t i = 0; i < q.pairs.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (q.pairs[i].left == q.pairs[j].left || q.pairs[i].right == q.pairs[j].right)
                    return false;
        return std::all_of(q.pairs.begin(), q.pairs.end(), [](const MatchPair& p) {
            return isPlainText(p.left) && isPlainText(p.right);
        });
    case Style::TypedAnswer:
        return isPlainText(q.answer) && oneLine(cp1251::decode(q.answer), true) == q.answer;
    }
    return false;
}

} // namespace

void GiftWriter::add(const Question& q) {
    const int number = ++number_;
    const int line = q.sourceLine;
    const bool noneRight =
        std::none_of(q.options.begin(), q.options.end(), [](const Option& o) { return o.right; });
    if (q.style == Style::SeveralRight && noneRight) {
        out_.remarks.push_back(
            {line, Remark::Kind::LeftOut,
             QStringLiteral("вопрос %1 не перенесён: ни один вариант не отмечен «+», а в "
                            "GIFT у вопроса с несколькими ответами хотя бы один верен")
                 .arg(rules::questionName(q)),
             number - 1});
        return;
    }
    const qsizetype start = out_.utf8.size();
    questionGift(out_.utf8, q, number);
    // What a GIFT reader will make of it: spaces at the ends of a row, empty rows at the
    // ends of the text and an empty answer do not come back. Its UTF-8 always reads as
    // UTF-8 (the question's name has Cyrillic letters and no byte is stray), so the text is
    // read as it is, without telling its encoding. A question of plain texts is sure to come
    // back, and is not read.
    if (!readsBackUnread(q) &&
        !readsBack(QString::fromUtf8(QByteArrayView(out_.utf8).sliced(start)), q))
        out_.remarks.push_back(
            {line, Remark::Kind::Changed,
             rules::hasUnderlineMark(q)
                 ? QStringLiteral("вопрос %1 прочтётся из GIFT не совсем таким: одиночный "
                                  "знак «&» в программе подчёркивает следующую букву, а в "
                                  "GIFT он виден как «&»")
                       .arg(rules::questionName(q))
                 : QStringLiteral("вопрос %1 прочтётся из GIFT не совсем таким: пробелы по "
                                  "краям строк, пустые строки в начале и конце текста и "
                                  "пустой ответ в GIFT не сохраняются")
                       .arg(rules::questionName(q)),
             number - 1});
    out_.utf8 += '\n';
    ++out_.written;
}

GiftExport writeGift(const TestModel& test) {
    GiftWriter writer;
    for (const Question& q : test.questions)
        writer.add(q);
    return writer.take();
}

QString severalRightWeight(bool right, int rightCount) {
    const double share = right ? 100.0 / rightCount : -100.0 / (4 - rightCount);
    // Whole where it can, else five decimals.
    QString s = QString::number(share, 'f', 5);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
