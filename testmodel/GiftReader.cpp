/*
 * Turns a GIFT bank into the program's question types and records a remark for what is changed or
 * left out. readGift() gathers the lines between blank ones and hands each group to
 * QuestionReader, which joins them into text_, finds the answer block in braces and picks
 * choice(), matching(), shortAnswer() or numerical() by the marks inside. Parsing works on views
 * into text_, so offsets lead back to line numbers and escapes are undone late. A step that
 * returns false has already recorded why the question was left out, so its caller just stops.
 */
#include "GiftReader.h"

#include "OneLine.h"
#include "QuestionRules.h"
#include "TextSource.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace {

using Kind = Remark::Kind;

// The characters that a backslash takes literally; "\n" is a line break.
bool isEscapable(QChar c) {
    return QStringView(u"~=#{}:\\").contains(c);
}

// Where `what` first stands outside an escape, from `from`; -1 when nowhere.
qsizetype findUnescaped(QStringView s, QStringView what, qsizetype from = 0) {
    // A backslash hides the character after it, so `from` must not point inside an escape. `what`
    // must not be empty, as its first character is compared before the whole. In "a\=b=c" the
    // search for "=" passes index 2 and returns 4.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (s[i] == what[0] && s.sliced(i).startsWith(what))
            return i;
    }
    return -1;
}

// Undoes the escapes that findUnescaped() steps over, so it must run after the marks have been
// found: done earlier, "\=" would look like the start of an answer. A backslash before a character
// that is not escapable stays, as does one at the very end.
QString unescape(QStringView raw) {
    // Written straight into its buffer: the text never grows, an escape only shortens it.
    QString out(raw.size(), Qt::Uninitialized);
    QChar* to = out.data();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == QLatin1Char('n')) {
                *to++ = QLatin1Char('\n');
                ++i;
                continue;
            }
            if (isEscapable(next)) {
                *to++ = next;
                ++i;
                continue;
            }
        }
        *to++ = raw[i];
    }
    // `to` stands just past the last character written; each escape undone has left one spare
    // place at the end, which is cut off here.
    out.truncate(to - out.constData());
    return out;
}

// Moodle applies when no tag is given and is treated as HTML only where a tag is found in the
// text. Html is always reduced, Plain and Markdown never.
enum class Format { Moodle, Html, Plain, Markdown };

// The text as the pupil should read it: rows, HTML reduced to its text where the question is
// written in HTML. `reduced` tells whether markup was taken away.
struct Shaped {
    QStringList rows;
    bool reduced = false;
};

// A letter, "/" or "!" must follow "<", so "2 < 3" and "x<5" are not taken for tags.
const QRegularExpression& tagPattern() {
    static const QRegularExpression re(QStringLiteral("<[A-Za-z/!][^<>]*>"));
    return re;
}

// A br and the closing tags of p, div, li and the like end a row. Opening tags do not, so two
// paragraphs in a row give two rows.
const QRegularExpression& breakTagPattern() {
    static const QRegularExpression re(
        QStringLiteral("<\\s*(br\\s*/?|/\\s*(p|div|li|tr|h[1-6]|blockquote))\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Goes over the text once, so a decoded character is not read again: "&amp;lt;" becomes "&lt;" and
// stops there. Names are case-sensitive, and an unknown one stays as written.
QString decodeEntities(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]{2,8});"));
    static const std::pair<const char*, char16_t> named[] = {
        {"amp", u'&'},         {"lt", u'<'},         {"gt", u'>'},          {"quot", u'"'},
        {"apos", u'\''},       {"nbsp", u' '},       {"laquo", u'\u00AB'},  {"raquo", u'\u00BB'},
        {"mdash", u'\u2014'},  {"ndash", u'\u2013'}, {"hellip", u'\u2026'}, {"deg", u'\u00B0'},
        {"plusmn", u'\u00B1'}, {"times", u'\u00D7'}, {"copy", u'\u00A9'},   {"shy", u'\u00AD'},
    };
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        std::optional<char32_t> c;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            // Zero, the surrogate range and codes past the end of Unicode are refused, which
            // leaves the reference as written. "&#65;" and "&#x41;" both give 65, the letter A.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
                c = code;
        } else {
            for (const auto& [n, ch] : named)
                if (name == QLatin1String(n))
                    c = ch;
        }
        // `last` is not moved, so the reference is copied later together with the text around it.
        if (!c)
            continue;
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        // A code above 0xFFFF takes two QChars, which fromUcs4() supplies.
        out += QString::fromUcs4(&*c, 1);
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}

// With `collapse`, used for HTML, runs of blanks shrink to one and empty rows go. Without it rows
// are only trimmed, and an empty row between two others survives: "a\n\nb" gives a, an empty row
// and b, but just a and b with `collapse`. Text made of blanks alone gives an empty list.
QStringList trimmedRows(QStringView text, bool collapse) {
    if (!collapse && !text.contains(QLatin1Char('\n'))) {
        // One row, the usual case: no list of rows to split and trim.
        const QStringView row = text.trimmed();
        return row.isEmpty() ? QStringList() : QStringList{row.toString()};
    }
    QStringList rows = text.toString().split(QLatin1Char('\n'));
    for (QString& r : rows)
        r = collapse ? r.simplified() : r.trimmed();
    if (collapse)
        rows.removeAll(QString());
    while (!rows.isEmpty() && rows.front().isEmpty())
        rows.removeFirst();
    while (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    return rows;
}

Shaped shape(QStringView raw, Format format) {
    // Most texts have no escape: they are read where they stand.
    QString unescaped;
    // Points either at the caller's text or at `unescaped`, which is declared outside the branch
    // so that it outlives this view.
    QStringView text = raw;
    if (raw.contains(QLatin1Char('\\'))) {
        unescaped = unescape(raw);
        text = unescaped;
    }
    // A quick look for "<" or "&" spares plain texts the pattern search. In the Moodle format
    // entities alone do not make a text HTML: "&amp;" without a tag stays as it is.
    const bool markup = text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('&'));
    // Moodle's own format takes HTML as written; plain text and Markdown keep every mark.
    const bool html = format == Format::Html || (format == Format::Moodle && markup &&
                                                 text.toString().contains(tagPattern()));
    if (!html)
        return {trimmedRows(text, false), false};
    QString reduced = text.toString();
    // The order matters. Line breaks already in the text are mere blanks in HTML and go first,
    // before the break tags put in the real ones. Entities come last, so that "&lt;b&gt;" ends as
    // visible text and is not removed as a tag.
    reduced.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (markup) {
        reduced.replace(breakTagPattern(), QStringLiteral("\n"));
        reduced.remove(tagPattern());
        reduced = decodeEntities(reduced);
    }
    Shaped out{trimmedRows(reduced, true), false};
    // Compared with the rows the text would have had without the reduction, so an HTML text that
    // comes out the same causes no remark.
    out.reduced = out.rows != trimmedRows(text, false);
    return out;
}

// One answer of an answer block: its mark, weight, text and line.
struct Answer {
    QChar mark;                   // '=' or '~'
    std::optional<double> weight; // the %n% in front, in per cent
    // A view into the reader's text_, so an Answer is good only until the next question is read.
    QStringView raw;              // the text, feedback cut off, still escaped
    int line = 0;
};

// Reads the questions of a file one after another; its buffers are kept from one question to
// the next.
class QuestionReader {
public:
    explicit QuestionReader(ImportResult& result)
        : result_(result) {}

    // Reads the question in `lines`, comment lines taken out.
    void read(const std::vector<SourceLine>& lines) {
        text_.resize(0);
        starts_.clear();
        numbers_.clear();
        for (const SourceLine& l : lines) {
            if (!text_.isEmpty())
                text_ += QLatin1Char('\n');
            // starts_ and numbers_ run in step: the offset in text_ where a line begins, and its
            // number in the file. The numbers may skip, since comment lines are not in `lines`.
            starts_.push_back(text_.size());
            numbers_.push_back(l.number);
            text_ += l.text.trimmed();
        }
        format_ = Format::Moodle;
        // This and answers_ still hold views into the previous question's text, so both are reset
        // before anything can use them.
        nameSource_ = {};
        answers_.clear();
        read();
    }

private:
    void read();

    // Finds the last line that starts at or before `offset`. With starts_ 0, 10 and 25, offset 12
    // makes upper_bound() stop at index 2, and one back is the second line. A line break belongs
    // to the line it ends.
    int lineAt(qsizetype offset) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
        return numbers_[static_cast<size_t>(std::max<std::ptrdiff_t>(it - starts_.begin() - 1, 0))];
    }
    // Needs at least one line, which readGift() ensures by not passing on an empty chunk.
    int firstLine() const { return numbers_.front(); }
    // Made only for a message: most questions need none.
    QString name() const { return rules::questionName(unescape(nameSource_)); }
    void leaveOut(int line, const QString& why) {
        // Both texts go into one arg() call, so a "%1" or "%2" inside the question's name is not
        // taken for a place marker.
        result_.add(line, Kind::LeftOut,
                    QStringLiteral("вопрос %1 не перенесён: %2").arg(name(), why));
    }
    void change(int line, const QString& what) {
        result_.add(line, Kind::Changed, QStringLiteral("вопрос %1: %2").arg(name(), what));
    }
    bool splitAnswers(QStringView block, qsizetype blockStart, std::vector<Answer>& answers);
    // One row of an answer; false, with the question left out, when it cannot be one.
    bool answerText(const Answer& a, QString& out);
    bool encodeAnswer(const Answer& a, const QString& text, Bytes& out);
    bool choice(const std::vector<Answer>& answers, Question& q);
    bool matching(const std::vector<Answer>& answers, Question& q);
    bool shortAnswer(const std::vector<Answer>& answers, Question& q);
    bool numerical(QStringView block, qsizetype blockStart, Question& q);
    bool questionText(QStringView raw, Question& q);

    ImportResult& result_;
    QString text_; // the lines of the question, comments taken out
    std::vector<qsizetype> starts_;
    std::vector<int> numbers_;
    Format format_ = Format::Moodle;
    QStringView nameSource_;      // the text that names the question, still escaped
    std::vector<Answer> answers_; // those of the question being read
};

// Goes through text_ from left to right: title, format tag, question text, answer block, tail. The
// braces are checked before the kind of question is chosen, and the question is appended only at
// the very end, so one that is left out adds to the count and the remarks but not to the test.
void QuestionReader::read() {
    ++result_.questionsFound;
    QStringView s(text_);
    qsizetype pos = 0;
    if (s.startsWith(QLatin1String("::"))) {
        // The search starts at 2, past the opening marks, which it would otherwise find. The title
        // itself is not kept; the question is named by its text.
        const qsizetype end = findUnescaped(s, u"::", 2);
        if (end < 0) {
            nameSource_ = s.first(std::min<qsizetype>(s.size(), 60));
            leaveOut(firstLine(), QStringLiteral("название не закрыто знаками «::»"));
            return;
        }
        pos = end + 2;
    }
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    // The tag must come first after the title and in lower case; without one format_ stays Moodle.
    static const std::pair<const char*, Format> tags[] = {{"[html]", Format::Html},
                                                          {"[moodle]", Format::Moodle},
                                                          {"[plain]", Format::Plain},
                                                          {"[markdown]", Format::Markdown}};
    for (const auto& [tag, format] : tags) {
        if (s.sliced(pos).startsWith(QLatin1String(tag))) {
            format_ = format;
            pos += static_cast<qsizetype>(qstrlen(tag));
            break;
        }
    }
    const qsizetype open = findUnescaped(s, u"{", pos);
    const qsizetype nameEnd = open < 0 ? s.size() : open;
    // `open` was searched from `pos`, so the length cannot be negative. From here on remarks can
    // name the question.
    nameSource_ = s.sliced(pos, std::min<qsizetype>(nameEnd - pos, 200));
    if (open < 0) {
        leaveOut(firstLine(), QStringLiteral("нет ответов в фигурных скобках {…}: это описание, "
                                             "а не вопрос"));
        return;
    }
    const qsizetype close = findUnescaped(s, u"}", open + 1);
    if (close < 0) {
        leaveOut(lineAt(open), QStringLiteral("ответы открыты знаком «{», но не закрыты знаком "
                                              "«}» (если это текст, пишите «\\{»)"));
        return;
    }
    // In "{=a {=b}" the first "}" closes nothing but the inner block, so a "{" before it shows
    // that the outer one was left open.
    const qsizetype inner = findUnescaped(s.first(close), u"{", open + 1);
    if (inner >= 0) {
        leaveOut(lineAt(inner), QStringLiteral("знак «{» внутри ответов: перед ним не закрыт "
                                               "прежний блок ответов"));
        return;
    }
    const QStringView tail = s.sliced(close + 1);
    // Offsets found here count from the start of `tail`, so close + 1 is added back before
    // lineAt() is asked.
    const qsizetype second = findUnescaped(tail, u"{");
    if (second >= 0) {
        leaveOut(lineAt(close + 1 + second),
                 QStringLiteral("несколько блоков ответов {…} в одном вопросе"));
        return;
    }
    Question q;
    q.sourceLine = firstLine();
    QStringView block = s.sliced(open + 1, close - open - 1);
    // General feedback is cut off before the kind is chosen, so that a "~" or "->" in it cannot
    // pass for part of an answer.
    const qsizetype general = findUnescaped(block, u"####");
    if (general >= 0)
        block = block.first(general);
    const QStringView trimmed = block.trimmed();
    // `trimmed` is a view into `block`, so the pointer difference counts the blanks in front. With
    // "{" at offset 10 and two blanks after it, `block` begins at 11 and blockStart is 13. An
    // empty view is kept out of the subtraction.
    const qsizetype blockStart = open + 1 + (trimmed.isEmpty() ? 0 : trimmed.data() - block.data());
    const bool missingWord = !tail.trimmed().isEmpty();
    QStringView text = s.sliced(pos, open - pos);
    // Owns the joined text that `text` then points to, so it must live until questionText() has
    // run. "Two and {=two} make four" is shown as "Two and _____ make four".
    QString withGap;
    if (missingWord) {
        withGap = text.toString() + QStringLiteral("_____") + tail.toString();
        text = withGap;
    }
    if (trimmed.isEmpty()) {
        leaveOut(lineAt(open), QStringLiteral("эссе (ответ в свободной форме): в программе "
                                              "такого вида вопросов нет"));
        return;
    }
    bool ok = false;
    std::vector<Answer>& answers = answers_;
    // Serves only to spot true/false questions: "T#Well done" is cut to "T".
    const QStringView beforeFeedback = trimmed.first(
        findUnescaped(trimmed, u"#") < 0 ? trimmed.size() : findUnescaped(trimmed, u"#"));
    static const QStringList truth{QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("F"),
                                   QStringLiteral("FALSE")};
    // The order decides the kind. "#" goes first because a numerical block may also hold "=", and
    // "~" goes before "->" so that an arrow inside a choice is not read as matching. A block
    // without marks that is not true or false falls to the last branch, where splitAnswers()
    // refuses it.
    if (trimmed.startsWith(QLatin1Char('#'))) {
        ok = numerical(trimmed.sliced(1), blockStart + 1, q);
    } else if (findUnescaped(trimmed, u"~") >= 0) {
        ok = splitAnswers(trimmed, blockStart, answers) && choice(answers, q);
    } else if (findUnescaped(trimmed, u"=") >= 0 && findUnescaped(trimmed, u"->") >= 0) {
        ok = splitAnswers(trimmed, blockStart, answers) && matching(answers, q);
    } else if (truth.contains(beforeFeedback.trimmed().toString())) {
        leaveOut(lineAt(open),
                 QStringLiteral("вопрос «верно/неверно»: в программе такого вида вопросов "
                                "нет, а вариантов ответа всегда четыре"));
        return;
    } else {
        ok = splitAnswers(trimmed, blockStart, answers) && shortAnswer(answers, q);
    }
    // The text is read last, so its remarks appear only for a question whose answers were
    // accepted.
    if (!ok || !questionText(text, q))
        return;
    const QString unwritable = rules::whyNotWritable(q);
    if (!unwritable.isEmpty()) {
        leaveOut(firstLine(), unwritable);
        return;
    }
    result_.test.questions.push_back(std::move(q));
}

// Cuts the block at each unescaped "=" or "~"; an answer runs from its mark to the next one. The
// cut comes before feedback is removed, so a mark inside feedback must be escaped too, or it
// begins a new answer. On success `answers` has at least one entry, which callers rely on when
// they use front().
bool QuestionReader::splitAnswers(QStringView block, qsizetype blockStart,
                                  std::vector<Answer>& answers) {
    qsizetype start = -1;
    // Closes the answer begun at `start`. Before the first mark there is none, so it does nothing
    // and succeeds.
    const auto finish = [&](qsizetype end) {
        if (start < 0)
            return true;
        Answer a;
        a.mark = block[start];
        a.line = lineAt(blockStart + start);
        QStringView body = block.sliced(start + 1, end - start - 1).trimmed();
        // In "~%50%Paris#Yes" the body is "%50%Paris#Yes": the second "%" is at 3, "50" becomes
        // the weight, and the cut at "#" below leaves "Paris". Without a second "%" `ok` stays
        // false, and the weight is refused as not a number.
        if (body.startsWith(QLatin1Char('%'))) {
            const qsizetype close = body.indexOf(QLatin1Char('%'), 1);
            bool ok = false;
            const double w = close < 0 ? 0 : body.sliced(1, close - 1).toDouble(&ok);
            if (!ok) {
                leaveOut(a.line, QStringLiteral("вес ответа не число: «%1»")
                                     .arg(body.first(std::min<qsizetype>(body.size(), 20))));
                return false;
            }
            a.weight = w;
            body = body.sliced(close + 1);
        }
        const qsizetype feedback = findUnescaped(body, u"#");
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
        // Only blanks may stand before the first mark: "{Paris ~Rome}" is refused here, as Paris
        // would otherwise be lost without a word.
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
    // No mark follows the last answer, so the end of the block closes it.
    return finish(block.size());
}

// An answer without rows comes out as an empty string, and the caller decides what that means:
// matching() refuses an empty left side, shortAnswer() an empty first answer.
bool QuestionReader::answerText(const Answer& a, QString& out) {
    const Shaped shaped = shape(a.raw, format_);
    if (shaped.reduced)
        change(a.line, QStringLiteral("в ответе убрана разметка HTML, оставлен текст"));
    if (shaped.rows.size() > 1)
        change(a.line, QStringLiteral("ответ разбит на строки; в программе он одна строка, "
                                      "переносы заменены пробелами"));
    out = shaped.rows.size() == 1 ? shaped.rows.front() : shaped.rows.join(QLatin1Char(' '));
    return true;
}

// missingCharacter() fills `out` while it checks. A character outside the encoding costs the whole
// question here, whereas questionText() lets "?" stand in its place.
bool QuestionReader::encodeAnswer(const Answer& a, const QString& text, Bytes& out) {
    if (const auto missing = rules::missingCharacter(text, out)) {
        leaveOut(a.line, QStringLiteral("в ответе «%1» есть знак %2, которого нет в кодировке "
                                        "Windows-1251")
                             .arg(text, *missing));
        return false;
    }
    return true;
}

// QString::number() gives at most six significant digits: 50 becomes "50%", 33.33333 becomes
// "33.3333%".
QString weightText(double w) {
    return QStringLiteral("%1%").arg(QString::number(w));
}

// One "=" makes a one-right question, in which "~" answers are wrong whatever weight they carry.
// Without "=" a positive weight marks a right answer: in "~%50%a ~%50%b ~%-100%c ~d" a and b are
// right, c and d wrong. The size of a weight is not kept.
bool QuestionReader::choice(const std::vector<Answer>& answers, Question& q) {
    if (answers.size() != 4) {
        leaveOut(answers.front().line,
                 QStringLiteral("вариантов ответа %1, а в программе их ровно четыре")
                     .arg(answers.size()));
        return false;
    }
    const auto full = std::count_if(answers.begin(), answers.end(),
                                    [](const Answer& a) { return a.mark == QLatin1Char('='); });
    if (full > 1) {
        leaveOut(answers.front().line,
                 QStringLiteral("знаком «=» отмечены %1 варианта; если верных несколько, "
                                "отметьте их весами, например ~%50%")
                     .arg(full));
        return false;
    }
    q.style = full == 1 ? Style::OneRight : Style::SeveralRight;
    int rightCount = 0;
    for (size_t i = 0; i < 4; ++i) {
        const Answer& a = answers[i];
        QString text;
        if (!answerText(a, text) || !encodeAnswer(a, text, q.options[i].text))
            return false;
        if (full == 1) {
            q.options[i].right = a.mark == QLatin1Char('=');
            // A wrong option earns 0 anyway, so dropping a weight of zero changes nothing and
            // needs no remark.
            if (!q.options[i].right && a.weight && *a.weight != 0)
                change(a.line, QStringLiteral("вес %1 у варианта «%2» отброшен: в вопросе с "
                                              "одним верным ответом другой вариант даёт 0 баллов")
                                   .arg(weightText(*a.weight), text));
        } else {
            q.options[i].right = a.weight && *a.weight > 0;
        }
        rightCount += q.options[i].right ? 1 : 0;
    }
    // Reached only without a "=" answer, when no weight was positive.
    if (rightCount == 0) {
        leaveOut(answers.front().line,
                 QStringLiteral("ни один вариант не отмечен верным (знаком «=» или "
                                "положительным весом ~%n%)"));
        return false;
    }
    return true;
}

// Splits each answer at its first unescaped "->": "=cat -> meows" gives "cat" and "meows", the
// blanks around the arrow trimmed by shape(). Both halves are copies of the answer, so remarks on
// either keep its line.
bool QuestionReader::matching(const std::vector<Answer>& answers, Question& q) {
    if (answers.size() != 4) {
        leaveOut(answers.front().line,
                 QStringLiteral("пар для соединения %1, а в программе их ровно четыре")
                     .arg(answers.size()));
        return false;
    }
    q.style = Style::Matching;
    for (size_t i = 0; i < 4; ++i) {
        const Answer& a = answers[i];
        const qsizetype arrow = findUnescaped(a.raw, u"->");
        if (a.mark != QLatin1Char('=') || arrow < 0) {
            leaveOut(a.line, QStringLiteral("пара без стрелки «->»: «%1»").arg(unescape(a.raw)));
            return false;
        }
        Answer left = a;
        left.raw = a.raw.first(arrow);
        Answer right = a;
        right.raw = a.raw.sliced(arrow + 2);
        QString l;
        QString r;
        if (!answerText(left, l) || !answerText(right, r))
            return false;
        if (l.isEmpty()) {
            leaveOut(a.line, QStringLiteral("правый пункт «%1» без левой пары: в программе "
                                            "ровно четыре пары")
                                 .arg(r));
            return false;
        }
        if (!encodeAnswer(a, l, q.pairs[i].left) || !encodeAnswer(a, r, q.pairs[i].right))
            return false;
        // Each pair is compared with those before it, in encoded form, as they are stored. A
        // repeat in either column is enough to refuse the question; sameLeft picks which of the
        // two texts the remark shows.
        for (size_t k = 0; k < i; ++k) {
            const bool sameLeft = q.pairs[k].left == q.pairs[i].left;
            if (sameLeft || q.pairs[k].right == q.pairs[i].right) {
                leaveOut(a.line, QStringLiteral("два одинаковых пункта «%1»: пары сравниваются "
                                                "по тексту, и их не различить")
                                     .arg(sameLeft ? l : r));
                return false;
            }
        }
    }
    return true;
}

// Only the first answer is stored and checked against the encoding. The others are gathered for a
// single remark, so an empty or unencodable one among them does no harm.
bool QuestionReader::shortAnswer(const std::vector<Answer>& answers, Question& q) {
    q.style = Style::TypedAnswer;
    QStringList others;
    for (size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        QString text;
        if (!answerText(a, text))
            return false;
        if (i > 0) {
            others << QStringLiteral("«%1»").arg(text);
            continue;
        }
        if (text.isEmpty()) {
            leaveOut(a.line, QStringLiteral("пустой ответ"));
            return false;
        }
        // Encoded only for the check; the stored answer comes from oneLine() below.
        Bytes plain;
        if (!encodeAnswer(a, text, plain))
            return false;
        // The answer box shows every letter as its capital, so that is what it compares.
        q.answer = oneLine(text, true);
    }
    if (!others.isEmpty())
        change(answers[1].line, QStringLiteral("другие верные ответы отброшены: %1 (программа "
                                               "принимает один ответ)")
                                    .arg(others.join(QStringLiteral(", "))));
    return true;
}

// `block` comes without its leading "#", and blockStart is the offset of what follows it. The
// value must be exact: a range is refused, and a tolerance passes only when it is zero. "5:0"
// stores "5", while "5:0.1" leaves the question out.
bool QuestionReader::numerical(QStringView block, qsizetype blockStart, Question& q) {
    std::vector<Answer> answers;
    const QStringView body = block.trimmed();
    if (findUnescaped(body, u"=") >= 0) {
        if (!splitAnswers(body, blockStart + (body.data() - block.data()), answers))
            return false;
    } else {
        // A bare value such as "{#42}" has no mark, so an "=" answer is made up for it and the
        // checks below need to know only one form.
        const qsizetype feedback = findUnescaped(body, u"#");
        answers.push_back({QLatin1Char('='), std::nullopt,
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
    // The conversion is only a test, made in the C locale, so "3,14" is refused. The text itself
    // is stored, so "5.0" does not turn into "5".
    number.toDouble(&ok);
    if (!ok) {
        leaveOut(a.line, QStringLiteral("числовой ответ «%1» не число").arg(number));
        return false;
    }
    if (colon >= 0) {
        bool tolOk = false;
        const double tolerance = value.sliced(colon + 1).trimmed().toDouble(&tolOk);
        if (!tolOk || tolerance != 0) {
            leaveOut(a.line, QStringLiteral("числовой ответ с допуском «%1»: программа "
                                            "сравнивает ответ точно")
                                 .arg(value));
            return false;
        }
    }
    if (answers.size() > 1) {
        QStringList others;
        for (size_t i = 1; i < answers.size(); ++i)
            others << QStringLiteral("«%1»").arg(unescape(answers[i].raw).trimmed());
        change(answers[1].line, QStringLiteral("другие ответы отброшены: %1 (программа "
                                               "принимает один ответ)")
                                    .arg(others.join(QStringLiteral(", "))));
    }
    q.style = Style::TypedAnswer;
    q.answer = cp1251::encode(number);
    return true;
}

bool QuestionReader::questionText(QStringView raw, Question& q) {
    const Shaped shaped = shape(raw, format_);
    const int at = firstLine();
    if (shaped.reduced)
        change(at, QStringLiteral("в тексте убрана разметка HTML, оставлен текст"));
    // Joined so that the whole text is encoded in one go, and a missing character gives one remark
    // instead of one a row.
    const QString all =
        shaped.rows.size() == 1 ? shaped.rows.front() : shaped.rows.join(QLatin1Char('\n'));
    Bytes encoded;
    if (const auto missing = rules::missingCharacter(all, encoded))
        change(at, QStringLiteral("в тексте есть знак %1, которого нет в кодировке "
                                  "Windows-1251: на его месте будет «?»")
                       .arg(*missing));
    // Each character has one byte, and only a line break has the byte of one: the rows are the
    // pieces of the whole text between those bytes.
    q.text.reserve(static_cast<size_t>(shaped.rows.size()));
    // For "ab\ncd" the first pass finds the break at 2 and stores "ab"; the next starts at 3,
    // finds none, stores "cd" and ends. Without rows the loop must not run, or it would store one
    // empty row.
    for (size_t start = 0; !shaped.rows.isEmpty();) {
        const size_t end = encoded.find('\n', start);
        q.text.push_back(encoded.substr(start, end == Bytes::npos ? Bytes::npos : end - start));
        if (end == Bytes::npos)
            break;
        start = end + 1;
    }
    // Rows past the eighth are stored all the same; the pupil's view is only remarked on.
    if (q.text.size() > 8)
        change(at, QStringLiteral("в тексте %1 строк, а на экране помещаются 8: строки с 9-й "
                                  "ученик не увидит")
                       .arg(q.text.size()));
    return true;
}

} // namespace

ImportResult readGift(const QByteArray& utf8, const ImportOptions& options) {
    (void)options;
    ImportResult result;
    const TextSource source(utf8);
    if (!source.readable()) {
        result.remarks.push_back(source.failure());
        return result;
    }
    bool categoryNoted = false;
    std::vector<SourceLine> chunk;
    QuestionReader reader(result);
    // At most one question a block of lines: room for all of them is taken at once.
    size_t blocks = 0;
    // A block is counted at the step from a blank line to one that is not. Blocks of comments
    // alone count too, so the number may be too high but not too low.
    bool inBlock = false;
    for (const SourceLine& line : source.lines()) {
        const bool empty = line.text.trimmed().isEmpty();
        blocks += !empty && !inBlock ? 1 : 0;
        inBlock = !empty;
    }
    result.test.questions.reserve(blocks);
    // The chunk is empty after two blank lines or a block of comments. That is no question and
    // must not reach the reader, which takes a first line for granted.
    const auto flush = [&] {
        if (!chunk.empty())
            reader.read(chunk);
        chunk.clear();
    };
    for (const SourceLine& line : source.lines()) {
        const QStringView t = line.text.trimmed();
        // Only a blank line ends a question. A comment or category line in the middle is skipped,
        // and the lines around it still join.
        if (t.isEmpty()) {
            flush();
        } else if (t.startsWith(QLatin1String("//"))) {
            continue;
        } else if (t.startsWith(QLatin1String("$CATEGORY:"))) {
            if (!categoryNoted)
                result.add(line.number, Kind::Note,
                           QStringLiteral("категории в программу не переносятся, все вопросы "
                                          "идут одним тестом"));
            categoryNoted = true;
        } else {
            chunk.push_back(line);
        }
    }
    // The last question may end with the file instead of a blank line.
    flush();
    if (result.test.questions.empty() && !result.has(Kind::Fatal))
        result.add(0, Kind::Fatal,
                   result.questionsFound == 0 && !result.has(Kind::LeftOut)
                       ? QStringLiteral("в файле нет вопросов GIFT (ответов в фигурных скобках)")
                       : QStringLiteral("ни один вопрос не перенесён"));
    // Remarks are not added in line order: those on a question's answers come before those on its
    // text, which carry its first line.
    result.sort();
    return result;
}
