/*
 * Turns a test into Moodle XML text and then checks the result by reading it back. The questions
 * are built one after another as strings, while the line on which each one starts is worked out by
 * counting line breaks. The finished bytes then go through readMoodleXml, and each question read
 * at a recorded line is compared with its original. Questions that cannot be written, and those
 * that come back different, end up as remarks in the order of the test. The helpers above take
 * code page 1251 bytes, decode them first and escape them last.
 */
#include "MoodleXmlWriter.h"

#include "GiftWriter.h"
#include "MoodleXmlReader.h"
#include "QuestionRules.h"

#include <algorithm>

namespace {

// XML 1.0 has no way to write these, not even as character references.
bool isXmlControl(QChar c) {
    return c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
           c != QLatin1Char('\r');
}

// Text as element content or as an attribute value; a character XML cannot hold becomes "?".
void appendEscaped(QString& out, QStringView text) {
    // Goes by UTF-16 unit: the two halves of a surrogate pair match no case and pass through
    // unchanged. A carriage return needs its character reference, as an XML parser turns a literal
    // one into a line feed.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        case u'\r':
            out += QLatin1String("&#13;");
            break;
        default:
            out += isXmlControl(c) ? QLatin1Char('?') : c;
        }
    }
}

QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size() + 16);
    appendEscaped(out, text);
    return out;
}

// A shown text with "&&" back to the "&" the pupil sees.
QString shown(const Bytes& bytes) {
    // Folding comes before any escaping: "R&&D" becomes "R&D" here and "R&amp;D" in the file. The
    // other way round, the doubled mark would no longer be found.
    return rules::withAmpersandsPlain(cp1251::decode(bytes));
}

// The question's text as HTML: its rows escaped and joined by line breaks.
QString htmlText(const Question& q) {
    // Escaped for HTML only, since the caller puts the result in a CDATA section, where XML
    // escapes are not resolved; passing it through escaped() as well would show the entities to
    // the pupil.
    QString html;
    for (size_t i = 0; i < q.text.size(); ++i) {
        // Breaks stand between rows only, so an empty row in the middle still counts: "a", "", "b"
        // gives "a<br><br>b".
        if (i > 0)
            html += QLatin1String("<br>");
        const QString row = shown(q.text[i]);
        for (const QChar c : row) {
            if (c == QLatin1Char('&'))
                html += QLatin1String("&amp;");
            else if (c == QLatin1Char('<'))
                html += QLatin1String("&lt;");
            else if (c == QLatin1Char('>'))
                html += QLatin1String("&gt;");
            else
                html += c;
        }
    }
    return html;
}

// "3 Какой город является столицей…": the number, then the first words of the text.
QString questionTitle(const Question& q, int number) {
    QStringList rows;
    for (const Bytes& row : q.text)
        rows << shown(row);
    // Collapsing white space after the join keeps empty rows and padding from using up the title's
    // length.
    const QString words = rows.join(QLatin1Char(' ')).simplified();
    constexpr qsizetype kShown = 50;
    QString title = QString::number(number);
    // Exactly 50 characters stay whole; 51 are cut to 50, a space left at the cut is dropped and
    // the ellipsis added. A question without words is named by its number alone.
    if (!words.isEmpty())
        title += QLatin1Char(' ') +
                 (words.size() > kShown ? words.left(kShown).trimmed() + QChar(0x2026) : words);
    return title;
}

// The text must come in unescaped, as it is escaped here; the fraction goes in as it is.
void appendAnswer(QString& out, const QString& fraction, const QString& text) {
    out += QLatin1String("    <answer fraction=\"") + fraction +
           QLatin1String("\" format=\"plain_text\">\n      <text>") + escaped(text) +
           QLatin1String("</text>\n    </answer>\n");
}

// One question, its lines ending in "\n".
QString questionXml(const Question& q, int number) {
    const char* type = q.style == Style::Matching      ? "matching"
                       : q.style == Style::TypedAnswer ? "shortanswer"
                                                       : "multichoice";
    // The text has to begin with the line of its <question> tag and end in a line break:
    // writeMoodleXml counts the breaks in it to know where the next question starts.
    QString out = QLatin1String("  <question type=\"") + QLatin1String(type) +
                  QLatin1String("\">\n    <name>\n      <text>") +
                  escaped(questionTitle(q, number)) +
                  QLatin1String("</text>\n    </name>\n    <questiontext format=\"html\">\n"
                                "      <text>");
    // The HTML as a CDATA section, as Moodle writes it: its own ">" is escaped, so no "]]>"
    // ends the section early.
    QString html = htmlText(q);
    // htmlText leaves control characters in, unlike appendEscaped, so they are replaced here
    // before the section is put together.
    for (QChar& c : html)
        if (isXmlControl(c))
            c = QLatin1Char('?');
    out += QLatin1String("<![CDATA[") + html + QLatin1String("]]>");
    out += QLatin1String("</text>\n    </questiontext>\n    <defaultgrade>1</defaultgrade>\n");
    switch (q.style) {
    case Style::SeveralRight:
    case Style::OneRight: {
        const bool single = q.style == Style::OneRight;
        // At least 1 here, because writeMoodleXml leaves out choice questions without a right
        // option before calling this.
        const auto right = std::count_if(q.options.begin(), q.options.end(),
                                         [](const Option& o) { return o.right; });
        out += single ? QLatin1String("    <single>true</single>\n")
                      : QLatin1String("    <single>false</single>\n");
        // The program keeps the options in their order.
        out += QLatin1String("    <shuffleanswers>false</shuffleanswers>\n");
        for (const Option& o : q.options) {
            const QString fraction = single
                                         ? (o.right ? QStringLiteral("100") : QStringLiteral("0"))
                                         : severalRightWeight(o.right, static_cast<int>(right));
            appendAnswer(out, fraction, shown(o.text));
        }
        break;
    }
    case Style::Matching:
        // The program shuffles the left items.
        out += QLatin1String("    <shuffleanswers>true</shuffleanswers>\n");
        for (const MatchPair& p : q.pairs)
            out += QLatin1String("    <subquestion format=\"plain_text\">\n      <text>") +
                   escaped(shown(p.left)) +
                   QLatin1String("</text>\n      <answer>\n        <text>") +
                   escaped(shown(p.right)) +
                   QLatin1String("</text>\n      </answer>\n    </subquestion>\n");
        break;
    case Style::TypedAnswer:
        out += QLatin1String("    <usecase>0</usecase>\n");
        // A typed answer is compared as typed: its "&" is no mark of an underlined letter.
        appendAnswer(out, QStringLiteral("100"), cp1251::decode(q.answer));
        break;
    }
    out += QLatin1String("  </question>\n");
    return out;
}

bool hasXmlControl(const Bytes& bytes) {
    // The raw bytes can be tested without decoding, as codes below 0x20 mean the same characters
    // in code page 1251 as in Unicode.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        return isXmlControl(QChar(static_cast<char16_t>(static_cast<uchar>(c))));
    });
}

bool hasXmlControl(const Question& q) {
    const bool inOptions = std::any_of(q.options.begin(), q.options.end(),
                                       [](const Option& o) { return hasXmlControl(o.text); });
    const bool inPairs = std::any_of(q.pairs.begin(), q.pairs.end(), [](const MatchPair& p) {
        return hasXmlControl(p.left) || hasXmlControl(p.right);
    });
    // Only the parts that the question's style writes out count: a control character in the
    // options of a typed-answer question never reaches the file.
    return std::any_of(q.text.begin(), q.text.end(),
                       [](const Bytes& r) { return hasXmlControl(r); }) ||
           (q.style != Style::Matching && q.style != Style::TypedAnswer && inOptions) ||
           (q.style == Style::Matching && inPairs) ||
           (q.style == Style::TypedAnswer && hasXmlControl(q.answer));
}

QString whyChanged(const Question& q) {
    // The first reason that fits is the only one given, and the last message is what remains when
    // neither test holds. Nothing is compared here; the caller has already found the difference.
    if (hasXmlControl(q))
        return QStringLiteral("вопрос %1 прочтётся из Moodle XML не совсем таким: управляющие "
                              "знаки XML не хранит, вместо них записаны «?»")
            .arg(rules::questionName(q));
    if (rules::hasUnderlineMark(q))
        return QStringLiteral("вопрос %1 прочтётся из Moodle XML не совсем таким: одиночный знак "
                              "«&» в программе подчёркивает следующую букву, а в Moodle он виден "
                              "как «&»")
            .arg(rules::questionName(q));
    return QStringLiteral("вопрос %1 прочтётся из Moodle XML не совсем таким: пробелы по краям "
                          "и подряд, пустые строки текста, строчные буквы и пустой ответ в "
                          "Moodle XML не сохраняются")
        .arg(rules::questionName(q));
}

} // namespace

MoodleExport writeMoodleXml(const TestModel& test) {
    MoodleExport out;
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n");
    // Where each written question starts in the file, to find it again when it is read back.
    std::vector<std::pair<int, size_t>> writtenAt;
    int line = 3;
    int number = 0;
    for (size_t i = 0; i < test.questions.size(); ++i) {
        const Question& q = test.questions[i];
        // Counted before a question can be skipped, so titles keep the place in the test: with the
        // third left out, they run 1, 2, 4.
        ++number;
        const bool choice = q.style == Style::SeveralRight || q.style == Style::OneRight;
        // Also true for an empty list, so a choice question without options is left out too.
        const bool noneRight = std::none_of(q.options.begin(), q.options.end(),
                                            [](const Option& o) { return o.right; });
        if (choice && noneRight) {
            out.remarks.push_back(
                {q.sourceLine, Remark::Kind::LeftOut,
                 QStringLiteral("вопрос %1 не перенесён: ни один вариант не отмечен «+», а в "
                                "Moodle один из вариантов всегда верен")
                     .arg(rules::questionName(q)),
                 number - 1});
            continue;
        }
        const QString text = questionXml(q, number);
        writtenAt.emplace_back(line, i);
        line += static_cast<int>(text.count(QLatin1Char('\n')));
        xml += text;
        ++out.written;
    }
    xml += QLatin1String("</quiz>\n");
    out.utf8 = xml.toUtf8();
    // What a reader of the file will make of it: each question read back and compared, found
    // by the line its <question> stands on.
    const ImportResult back = readMoodleXml(out.utf8);
    // One pass forward is enough, as the recorded lines only grow; it relies on the reader giving
    // the questions in file order.
    auto read = back.test.questions.begin();
    for (const auto& [at, index] : writtenAt) {
        while (read != back.test.questions.end() && read->sourceLine < at)
            ++read;
        const Question& q = test.questions[index];
        // A question missing from the read-back, with the reader at its end or already on a later
        // line, counts as changed too. The end is tested first, before the iterator is
        // dereferenced.
        if (read == back.test.questions.end() || read->sourceLine != at || !(*read == q))
            out.remarks.push_back(
                {q.sourceLine, Remark::Kind::Changed, whyChanged(q), static_cast<int>(index)});
    }
    // Left-out questions were noted in the first loop and changed ones in the second; sorting by
    // index brings them together. A question has at most one remark, as one left out is never in
    // writtenAt.
    std::stable_sort(out.remarks.begin(), out.remarks.end(),
                     [](const Remark& a, const Remark& b) { return a.question < b.question; });
    return out;
}
