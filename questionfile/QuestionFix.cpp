#include "QuestionFix.h"

#include "Cp1251.h"
#include "Cp1251Conversion.h"

#include <algorithm>
#include <optional>

namespace {

const char* const kKeywords[] = {"STYLE 1", "STYLE 2", "STYLE 3", "STYLE 4", "#",
                                 "QWST:",   "END.",    "GOTHIC:", "+",       "EXIT"};

bool isKeyword(const Bytes& line) {
    return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                       [&](const char* k) { return line == k; });
}

// Latin capitals that Cyrillic letters of the same look stand in for, when a keyword is typed
// on a Russian keyboard layout.
QString latinLookAlikes(QString text) {
    static const QString cyrillic = QStringLiteral("АВЕКМНОРСТХУІЅ");
    static const QString latin = QStringLiteral("ABEKMHOPCTXYIS");
    for (QChar& c : text) {
        const qsizetype i = cyrillic.indexOf(c);
        if (i >= 0)
            c = latin[i];
    }
    return text;
}

// The keyword a line stands for: the line itself when it is one, or the keyword it becomes with
// the blanks at its ends dropped, its letters made capitals and Cyrillic look-alikes made Latin.
std::optional<Bytes> meant(const Bytes& line) {
    if (isKeyword(line))
        return line;
    const Bytes fixed = cp1251::encode(latinLookAlikes(cp1251::decode(line).trimmed().toUpper()));
    if (isKeyword(fixed))
        return fixed;
    return std::nullopt;
}

bool isStyleLine(const Bytes& line) {
    return line.size() == 7 && line.starts_with("STYLE ") && line[6] >= '1' && line[6] <= '4';
}

// A line as the teacher wrote it, in quotes; a tab is named, since it shows as blanks.
QString quoted(const Bytes& line) {
    return QStringLiteral("«%1»").arg(
        cp1251::decode(line).replace(QLatin1Char('\t'), QStringLiteral("[Tab]")));
}

// Why `line` is not yet the keyword it stands for.
QString whatWasWrong(const Bytes& line) {
    const QString text = cp1251::decode(line);
    const QString trimmed = text.trimmed();
    QStringList causes;
    if (trimmed != text)
        causes << (text.contains(QLatin1Char('\t')) ? QStringLiteral("табуляция по краям")
                                                    : QStringLiteral("пробелы по краям"));
    if (trimmed.toUpper() != trimmed)
        causes << QStringLiteral("строчные буквы");
    if (latinLookAlikes(trimmed.toUpper()) != trimmed.toUpper())
        causes << QStringLiteral("русские буквы вместо латинских");
    return causes.join(QStringLiteral(", "));
}

// One line of the file: its text as the program reads it and its line end.
struct Line {
    Bytes text;
    QByteArray end; // "\r\n", "\n", or empty for a last line without one
    int origin = 0; // its number in the teacher's file; 0 for a line the fixer adds
};

std::vector<Line> splitLines(const QByteArray& bytes) {
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        Line line;
        line.origin = static_cast<int>(lines.size()) + 1;
        qsizetype stop = lf < 0 ? bytes.size() : lf;
        if (lf >= 0) {
            // A CR right before the LF is part of the line end.
            const bool cr = stop > start && bytes[stop - 1] == '\r';
            stop -= cr ? 1 : 0;
            line.end = cr ? QByteArray("\r\n") : QByteArray("\n");
        }
        line.text.assign(bytes.constData() + start, static_cast<size_t>(stop - start));
        lines.push_back(std::move(line));
        start = lf < 0 ? bytes.size() : lf + 1;
    }
    return lines;
}

// Takes the file as the keyword chain would, question after question, and corrects a line only
// where the chain wants a keyword and the line plainly stands for it.
class Fixer {
public:
    explicit Fixer(std::vector<Line> lines)
        : lines_(std::move(lines)) {
        for (const Line& l : lines_) {
            if (!l.end.isEmpty()) {
                lineEnd_ = l.end;
                break;
            }
        }
    }

    void run();
    QByteArray bytes() const;
    std::vector<QuestionFix::Change> changes;

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t size() const { return lines_.size(); }
    const Bytes& text(size_t i) const { return lines_[i].text; }
    bool exact(size_t i, const char* keyword) const { return i < size() && text(i) == keyword; }
    bool stands(size_t i, const char* keyword) const {
        if (i >= size())
            return false;
        const std::optional<Bytes> k = meant(text(i));
        return k && *k == keyword;
    }
    bool standsForStyle(size_t i) const {
        if (i >= size())
            return false;
        const std::optional<Bytes> k = meant(text(i));
        return k && isStyleLine(*k);
    }
    bool restIsBlank(size_t i) const {
        for (; i < size(); ++i)
            if (!cp1251::isBlank(text(i)))
                return false;
        return true;
    }
    // A line that begins the next question or ends the test.
    bool startsQuestion(size_t i) const {
        return restIsBlank(i) || standsForStyle(i) || stands(i, "#") || stands(i, "EXIT");
    }
    // The number a new line at `i` is told by: the line it goes in front of, or one past the
    // lines before it.
    int numberAt(size_t i) const {
        if (i < size() && lines_[i].origin > 0)
            return lines_[i].origin;
        int last = 0;
        for (size_t k = 0; k < i && k < size(); ++k)
            last = std::max(last, lines_[k].origin);
        return last + 1;
    }

    void correct(size_t i, const Bytes& keyword);
    void insert(size_t i, const char* keyword, int number, const QString& why);
    // The next line, from `i` on, where a question surely starts or the test ends.
    size_t resync(size_t i) const;
    size_t options(size_t i);
    size_t items(size_t i);
    size_t typed(size_t i);

    std::vector<Line> lines_;
    QByteArray lineEnd_ = "\r\n"; // for the lines the fixer adds: the file's own
};

void Fixer::correct(size_t i, const Bytes& keyword) {
    Line& line = lines_[i];
    if (line.text == keyword)
        return;
    changes.push_back({line.origin, QStringLiteral("строка %1 заменена на «%2» (%3)")
                                        .arg(quoted(line.text), QString::fromLatin1(keyword),
                                             whatWasWrong(line.text))});
    line.text = keyword;
}

void Fixer::insert(size_t i, const char* keyword, int number, const QString& why) {
    if (i == size() && i > 0 && lines_.back().end.isEmpty())
        lines_.back().end = lineEnd_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(i), Line{keyword, lineEnd_, 0});
    changes.push_back({number, why});
}

size_t Fixer::resync(size_t i) const {
    while (i < size() && !standsForStyle(i) && !stands(i, "EXIT"))
        ++i;
    return i < size() ? i : kNone;
}

// The options of styles 1 and 2: a mark line and a text line each, then "END.".
size_t Fixer::options(size_t i) {
    for (;; i += 2) {
        if (i >= size())
            return kNone;
        if (exact(i, "END."))
            return i + 1;
        // Where a mark line would stand, a line that stands for "END." followed by the next
        // question closes the list.
        if (stands(i, "END.") && startsQuestion(i + 1)) {
            correct(i, "END.");
            return i + 1;
        }
        if (stands(i, "+"))
            correct(i, "+");
        if (i + 1 >= size())
            return kNone;
        if (exact(i + 1, "END.")) // an option text that closes the list
            return i + 2;
    }
}

// The matching items: four left, four right, then "END.".
size_t Fixer::items(size_t i) {
    for (size_t k = 0; k < 8; ++k) {
        if (i + k >= size())
            return kNone;
        if (exact(i + k, "END.")) // too few items: for the teacher to sort out
            return i + k + 1;
    }
    for (size_t j = i + 8; j < size(); ++j) {
        if (exact(j, "END."))
            return j + 1;
        if (stands(j, "END.") && (j == i + 8 || startsQuestion(j + 1))) {
            correct(j, "END.");
            return j + 1;
        }
    }
    return kNone;
}

// The answer line and the closing line that the program skips unseen.
size_t Fixer::typed(size_t i) {
    if (i >= size())
        return kNone;
    // After the last question the closing line is often left out: "EXIT" is skipped then.
    if ((i + 1 >= size() || stands(i + 1, "EXIT")) && !meant(text(i)))
        insert(i + 1, "END.", lines_[i].origin,
               QStringLiteral("после ответа %1 вставлена замыкающая строка «END.»: программа "
                              "пропускает строку после ответа не глядя, и без неё «EXIT» "
                              "пропадёт, а тест кончится только по времени")
                   .arg(quoted(text(i))));
    return i + 2;
}

void Fixer::run() {
    size_t i = 0;
    int style = 0; // the style that carries over to a question without its style line
    while (i != kNone) {
        if (restIsBlank(i)) {
            const bool hasExit = std::any_of(lines_.begin(), lines_.end(),
                                             [](const Line& l) { return l.text == "EXIT"; });
            if (!hasExit)
                insert(i, "EXIT", numberAt(i),
                       QStringLiteral("в конце теста добавлена строка «EXIT»: без неё тест "
                                      "кончается только по времени"));
            return;
        }
        if (stands(i, "EXIT")) {
            correct(i, "EXIT");
            return;
        }
        if (standsForStyle(i)) {
            const Bytes styleLine = *meant(text(i));
            correct(i, styleLine);
            style = styleLine[6] - '0';
            ++i;
        } else if (!stands(i, "#") || style == 0 || style == 4) {
            i = resync(i + 1); // the chain stops here: not for the fixer to guess
            continue;
        }
        if (!stands(i, "#")) {
            i = resync(i);
            continue;
        }
        correct(i, "#");
        if (!stands(++i, "QWST:")) {
            i = resync(i);
            continue;
        }
        correct(i++, "QWST:");
        // The text ends at "END."; a line that stands for it ends the text when "GOTHIC:"
        // follows.
        size_t j = i;
        while (j < size() && !exact(j, "END.") && !(stands(j, "END.") && stands(j + 1, "GOTHIC:")))
            ++j;
        if (j >= size())
            return;
        correct(j, "END.");
        i = j + 1;
        if (!stands(i, "GOTHIC:")) {
            i = resync(i);
            continue;
        }
        correct(i++, "GOTHIC:");
        switch (style) {
        case 1:
        case 2:
            i = options(i);
            break;
        case 3:
            i = items(i);
            break;
        default:
            i = typed(i);
            style = 0; // a typed-answer question passes no style on
            break;
        }
    }
}

QByteArray Fixer::bytes() const {
    QByteArray out;
    for (const Line& l : lines_)
        out += QByteArray(l.text.data(), static_cast<qsizetype>(l.text.size())) + l.end;
    return out;
}

bool hasHighBytes(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

QuestionFix fixQuestionBytes(const QByteArray& bytes) {
    QuestionFix result;
    const EncodingGuess guess = guessEncoding(bytes);
    QByteArray text = bytes;
    if (guess.encoding != FileEncoding::Cp1251) {
        Conversion converted = toCp1251(bytes);
        if (!converted.ok()) {
            result.refusals = std::move(converted.refusals);
            return result;
        }
        text = converted.bytes;
        if (guess.encoding == FileEncoding::Utf8Bom)
            result.changes.push_back(
                {1, QStringLiteral("убрана метка порядка байтов (BOM) перед первой строкой")});
        const FileEncoding from =
            guess.encoding == FileEncoding::Utf8Bom ? FileEncoding::Utf8 : guess.encoding;
        if (guess.encoding != FileEncoding::Utf8Bom || hasHighBytes(bytes.sliced(3)))
            result.changes.push_back(
                {0, QStringLiteral("файл переведён из %1 в Windows-1251").arg(encodingName(from))});
    }
    Fixer fixer(splitLines(text));
    fixer.run();
    result.changes.insert(result.changes.end(), fixer.changes.begin(), fixer.changes.end());
    std::stable_sort(
        result.changes.begin(), result.changes.end(),
        [](const QuestionFix::Change& a, const QuestionFix::Change& b) { return a.line < b.line; });
    result.bytes = fixer.bytes();
    return result;
}
