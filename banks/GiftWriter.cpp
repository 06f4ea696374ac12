#include "GiftWriter.h"

#include "GiftReader.h"
#include "OneLine.h"
#include "QuestionRules.h"

#include <QRegularExpression>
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

QString escaped(const Bytes& bytes, Shown shown = Shown::Caption) {
    const QString text = shown == Shown::Caption ? rules::withAmpersandsPlain(cp1251::decode(bytes))
                                                 : cp1251::decode(bytes);
    // At most a backslash before each character; written straight into the buffer.
    QString out(2 * text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (const QChar c : text) {
        if (isEscaped(c))
            *to++ = QLatin1Char('\\');
        *to++ = c;
    }
    out.truncate(to - out.constData());
    return out;
}

// Whether a GIFT reader makes the question of its GIFT text.
bool readsBack(const QString& giftText, const Question& q) {
    const ImportResult back = readGiftText(giftText);
    return back.test.questions.size() == 1 && back.test.questions.front() == q;
}

// An answer that starts with what a GIFT reader takes for a format tag gets a tag of its own
// in front, so that its text comes back whole.
QString answerGift(const Bytes& bytes, Shown shown = Shown::Caption) {
    const QString text = escaped(bytes, shown);
    if (!text.startsWith(QLatin1Char('[')))
        return text;
    for (const char* tag : {"[html]", "[moodle]", "[plain]", "[markdown]"})
        if (text.startsWith(QLatin1String(tag)))
            return QStringLiteral("[plain]") + text;
    return text;
}

// Text that a GIFT reader could take for HTML or for a format tag is marked as plain text.
bool hasMarkupSign(const Bytes& bytes) {
    return bytes.find_first_of("<&") != Bytes::npos;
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
    static const QRegularExpression markup(QStringLiteral("<[A-Za-z/!]|&[#A-Za-z]"));
    QString all;
    for (const Bytes& row : q.text)
        all += cp1251::decode(row) + QLatin1Char('\n');
    for (const Option& o : q.options)
        all += cp1251::decode(o.text) + QLatin1Char('\n');
    for (const MatchPair& p : q.pairs)
        all += cp1251::decode(p.left) + QLatin1Char('\n') + cp1251::decode(p.right);
    return all.contains(markup);
}

QString answers(const Question& q) {
    QString out;
    switch (q.style) {
    case Style::SeveralRight: {
        int right = 0;
        for (const Option& o : q.options)
            right += o.right ? 1 : 0;
        for (const Option& o : q.options)
            out += QStringLiteral("\n~%%1%%2")
                       .arg(severalRightWeight(o.right, right), answerGift(o.text));
        break;
    }
    case Style::OneRight:
        for (const Option& o : q.options)
            out +=
                QStringLiteral("\n%1%2").arg(QChar(o.right ? u'=' : u'~')).arg(answerGift(o.text));
        break;
    case Style::Matching:
        for (const MatchPair& p : q.pairs)
            out += QStringLiteral("\n=%1 -> %2").arg(answerGift(p.left), escaped(p.right));
        break;
    case Style::TypedAnswer:
        return QStringLiteral("{=%1}").arg(answerGift(q.answer, Shown::Typed));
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
    out += rows.join(QStringLiteral("\\n"));
    out += q.style == Style::TypedAnswer ? QLatin1Char(' ') : QLatin1Char('\n');
    return out + answers(q) + QLatin1Char('\n');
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

// The UTF-8 of each byte of code page 1251, at most three bytes.
struct Utf8OfBytes {
    std::array<std::array<char, 3>, 256> bytes{};
    std::array<unsigned char, 256> sizes{};
};

const Utf8OfBytes& utf8OfBytes() {
    static const Utf8OfBytes table = [] {
        Utf8OfBytes t;
        for (int b = 0; b < 256; ++b) {
            const QByteArray utf8 = cp1251::decode(Bytes(1, static_cast<char>(b))).toUtf8();
            const auto size = std::min<qsizetype>(utf8.size(), 3);
            std::copy_n(utf8.constData(), size, t.bytes[static_cast<size_t>(b)].begin());
            t.sizes[static_cast<size_t>(b)] = static_cast<unsigned char>(size);
        }
        return t;
    }();
    return table;
}

// Writes the GIFT of a question that reads back unread (readsBackUnread) straight from its bytes
// in code page 1251 to UTF-8: its texts are plain, so that nothing is escaped, tagged or said of
// them, and the GIFT is byte for byte that of questionGift.
class PlainGift {
public:
    explicit PlainGift(QByteArray& out)
        : out_(out) {}

    void question(const Question& q, int number) {
        add("::Вопрос ");
        add(QByteArray::number(number));
        add("::");
        for (size_t i = 0; i < q.text.size(); ++i) {
            if (i > 0)
                add("\\n");
            add(q.text[i]);
        }
        if (q.style == Style::TypedAnswer) {
            add(" {=");
            add(q.answer);
            add("}\n");
            return;
        }
        add("\n{");
        if (q.style == Style::Matching) {
            for (const MatchPair& p : q.pairs) {
                add("\n=");
                add(p.left);
                add(" -> ");
                add(p.right);
            }
        } else {
            // A check-box question's options carry their weights.
            const auto right = std::count_if(q.options.begin(), q.options.end(),
                                             [](const Option& o) { return o.right; });
            const bool weighted = q.style == Style::SeveralRight;
            const QByteArray weights[] = {
                weighted ? severalRightWeight(false, static_cast<int>(right)).toLatin1() : "",
                weighted ? severalRightWeight(true, static_cast<int>(right)).toLatin1() : ""};
            for (const Option& o : q.options) {
                if (weighted) {
                    add("\n~%");
                    add(weights[o.right ? 1 : 0]);
                    add("%");
                } else {
                    add(o.right ? "\n=" : "\n~");
                }
                add(o.text);
            }
        }
        add("\n}");
        add("\n");
    }

private:
    void add(const char* ascii) { out_.append(ascii); }
    void add(const QByteArray& ascii) { out_.append(ascii); }
    void add(const Bytes& text) {
        const Utf8OfBytes& table = utf8OfBytes();
        const qsizetype at = out_.size();
        out_.resize(at + 3 * static_cast<qsizetype>(text.size()));
        char* to = out_.data() + at;
        for (const char c : text) {
            const auto b = static_cast<unsigned char>(c);
            to = std::copy_n(table.bytes[b].begin(), table.sizes[b], to);
        }
        out_.resize(to - out_.constData());
    }

    QByteArray& out_;
};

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
    if (readsBackUnread(q)) {
        PlainGift(out_.utf8).question(q, number);
        out_.utf8 += '\n';
        ++out_.written;
        return;
    }
    const QString giftText = questionGift(q, number);
    // What a GIFT reader will make of it: spaces at the ends of a row, empty rows at the
    // ends of the text and an empty answer do not come back. Its UTF-8 always reads as
    // UTF-8 (the question's name has Cyrillic letters and no byte is stray), so the text is
    // read as it is, without encoding it and telling its encoding back.
    if (!readsBack(giftText, q))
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
    out_.utf8 += giftText.toUtf8();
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
