/*
 * Writes the lines of a test log and reads them back, comparing bytes in code page 1251. Each
 * writer has a reader built on the same fixed texts, so the two sides cannot drift apart, and a
 * reader answers nullopt for a line that is not of its kind. A second group of functions judges
 * text that may break off in the middle of a line, and uses this to find where a new name line was
 * joined onto an unfinished one.
 */
#include "LogLines.h"

#include <charconv>
#include <string>
#include <string_view>

namespace loglines {

namespace {

// The fixed parts of the lines, in code page 1251.
struct Texts {
    // The leading spaces are part of what is compared. Several texts start with the same five
    // spaces as indent, so those lines are told apart by what follows. Changing a text here also
    // stops logs written with the former one from being recognised.
    Bytes name = cp1251::fromUtf8("Имя ученика: ");
    Bytes header = cp1251::fromUtf8("  Вопрос №");
    Bytes headerStyle = cp1251::fromUtf8("   Тип:");
    Bytes indent = cp1251::fromUtf8("     ");
    Bytes optionRight = cp1251::fromUtf8(": ответил верно");
    Bytes optionWrong = cp1251::fromUtf8(": ответил неверно");
    Bytes singleRight = cp1251::fromUtf8("     Ответил верно");
    Bytes singleWrong = cp1251::fromUtf8("     Ответил неверно");
    Bytes rightAnswer = cp1251::fromUtf8("     Верный ответ: ");
    Bytes typedAnswer = cp1251::fromUtf8("     Тестируемый ответил: ");
    Bytes typedRight = cp1251::fromUtf8("     Верно");
    Bytes typedWrong = cp1251::fromUtf8("     Неверно");
    Bytes grade = cp1251::fromUtf8(" Оценка: ");
};

// The texts are converted once, on the first call, and then shared. Being local to the function,
// they are ready even if another file's static initialisation calls in here.
const Texts& texts() {
    static const Texts t;
    return t;
}

// Compares directly because letters in code page 1251 can be negative as char, which std::isdigit
// does not accept.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number as the program writes it: decimal digits, no sign, no leading zero, and no larger
// than the test state can hold.
std::optional<std::int32_t> readNumber(std::string_view digits) {
    // A lone "0" passes, while "07" does not, since std::to_string would never write it.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    // This check is needed because from_chars would accept a leading minus.
    for (char c : digits)
        if (!isDigit(c))
            return std::nullopt;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Catches overflow: "2147483647" is read, "2147483648" is refused.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// A line that ends right after the prefix yields an empty text, which is different from nullopt.
std::optional<Bytes> textAfter(const Bytes& prefix, const Bytes& line) {
    if (!line.starts_with(prefix))
        return std::nullopt;
    return line.substr(prefix.size());
}

// The whole line must match. Callers have to test for a value first, since false means a
// recognised "wrong" verdict.
std::optional<bool> oneOf(const Bytes& right, const Bytes& wrong, const Bytes& line) {
    if (line == right)
        return true;
    if (line == wrong)
        return false;
    return std::nullopt;
}

// `text` is `line` or the beginning of it.
bool begins(std::string_view text, std::string_view line) {
    return line.starts_with(text);
}

// The beginning of a line that is a fixed prefix followed by any text.
bool beginsTextLine(std::string_view text, std::string_view prefix) {
    // Either the text stops inside the prefix, or the prefix is complete and whatever follows is
    // accepted.
    return begins(text, prefix) || text.starts_with(prefix);
}

// The beginning of a question header: its start, a number, the style's part, a number.
bool beginsHeader(std::string_view text) {
    const Texts& t = texts();
    if (begins(text, t.header))
        return true;
    if (!text.starts_with(t.header))
        return false;
    std::string_view rest = text.substr(t.header.size());
    size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
        ++digits;
    // The text ends within the number, so the digits so far must already form a valid one: "12"
    // passes, "012" does not.
    if (digits == rest.size())
        return digits == 0 || readNumber(rest).has_value();
    if (!readNumber(rest.substr(0, digits)))
        return false;
    rest.remove_prefix(digits);
    // The text ends within the style's part, as in "  Вопрос №12   Ти".
    if (begins(rest, t.headerStyle))
        return true;
    if (!rest.starts_with(t.headerStyle))
        return false;
    rest.remove_prefix(t.headerStyle.size());
    return rest.empty() || readNumber(rest).has_value();
}

} // namespace

Bytes nameLine(const Bytes& student_name) {
    return texts().name + student_name;
}

std::optional<Bytes> readNameLine(const Bytes& line) {
    return textAfter(texts().name, line);
}

Bytes questionHeader(std::int32_t question_no, std::int32_t style) {
    const Texts& t = texts();
    return t.header + std::to_string(question_no) + t.headerStyle + std::to_string(style);
}

std::optional<QuestionHeader> readQuestionHeader(const Bytes& line) {
    const Texts& t = texts();
    if (!line.starts_with(t.header))
        return std::nullopt;
    const std::string_view rest = std::string_view(line).substr(t.header.size());
    // The first match is enough: a number holds digits alone, so a second occurrence would end up
    // in the style and make it unreadable. "  Вопрос №12   Тип:3" gives 12 and 3.
    const size_t split = rest.find(t.headerStyle);
    if (split == std::string_view::npos)
        return std::nullopt;
    const auto number = readNumber(rest.substr(0, split));
    const auto style = readNumber(rest.substr(split + t.headerStyle.size()));
    if (!number || !style)
        return std::nullopt;
    return QuestionHeader{*number, *style};
}

// Any number is written as given, but readOptionVerdict takes back 1 to 4 alone.
Bytes optionVerdict(int option, bool right) {
    const Texts& t = texts();
    return t.indent + std::to_string(option) + (right ? t.optionRight : t.optionWrong);
}

std::optional<OptionVerdict> readOptionVerdict(const Bytes& line) {
    const Texts& t = texts();
    // The size test guarantees that a character follows the indent before it is looked at.
    if (line.size() <= t.indent.size() || !line.starts_with(t.indent))
        return std::nullopt;
    const char digit = line[t.indent.size()];
    if (digit < '1' || digit > '4')
        return std::nullopt;
    // One digit is skipped and the rest must match entirely, so "     12: ответил верно" is
    // refused.
    const auto right = oneOf(t.optionRight, t.optionWrong, line.substr(t.indent.size() + 1));
    if (!right)
        return std::nullopt;
    return OptionVerdict{digit - '0', *right};
}

Bytes singleVerdict(bool right) {
    return right ? texts().singleRight : texts().singleWrong;
}

std::optional<bool> readSingleVerdict(const Bytes& line) {
    return oneOf(texts().singleRight, texts().singleWrong, line);
}

Bytes rightAnswerLine(const Bytes& right_text) {
    return texts().rightAnswer + right_text;
}

std::optional<Bytes> readRightAnswerLine(const Bytes& line) {
    return textAfter(texts().rightAnswer, line);
}

Bytes typedAnswerLine(const Bytes& typed) {
    return texts().typedAnswer + typed;
}

std::optional<Bytes> readTypedAnswerLine(const Bytes& line) {
    return textAfter(texts().typedAnswer, line);
}

Bytes typedVerdict(bool right) {
    return right ? texts().typedRight : texts().typedWrong;
}

std::optional<bool> readTypedVerdict(const Bytes& line) {
    return oneOf(texts().typedRight, texts().typedWrong, line);
}

Bytes gradeLine(int grade) {
    return texts().grade + std::to_string(grade);
}

std::optional<int> readGradeLine(const Bytes& line) {
    const Texts& t = texts();
    // Exactly one character may follow the prefix, so a grade of 10 is not read back.
    if (line.size() != t.grade.size() + 1 || !line.starts_with(t.grade))
        return std::nullopt;
    const char digit = line.back();
    if (digit < '2' || digit > '5')
        return std::nullopt;
    return digit - '0';
}

// True for a complete line as well as a cut one, and for empty text, which begins every line.
bool isLineStart(const Bytes& text) {
    const Texts& t = texts();
    if (beginsTextLine(text, t.name) || beginsTextLine(text, t.rightAnswer) ||
        beginsTextLine(text, t.typedAnswer) || beginsHeader(text))
        return true;
    // These lines have few possible forms, so each is built by its own writer and compared; a
    // changed wording is followed automatically.
    for (bool right : {true, false}) {
        for (int option = 1; option <= 4; ++option)
            if (begins(text, optionVerdict(option, right)))
                return true;
        if (begins(text, singleVerdict(right)) || begins(text, typedVerdict(right)))
            return true;
    }
    for (int grade = 2; grade <= 5; ++grade)
        if (begins(text, gradeLine(grade)))
            return true;
    return false;
}

// readQuestionHeader accepts any style number, so an unknown one, such as 7, arrives here and gets
// 0.
int verdictLineCount(int style) {
    switch (style) {
    case 1:
    case 3:
        return 4;
    case 2:
        return 1;
    case 4:
        return 3;
    default:
        return 0;
    }
}

// Returns the offset of the joined name line, or 0 for none. The two cannot be confused because
// the search starts at 1. In " ОценИмя ученика: " the head " Оцен" begins a grade line, so the
// result is 5.
size_t gluedNameLine(const Bytes& text) {
    const Bytes name = nameLine(Bytes());
    for (size_t at = text.find(name, 1); at != Bytes::npos; at = text.find(name, at + 1)) {
        Bytes head = text.substr(0, at);
        // The head holds at least one byte here, as `at` is never 0, so back() is valid.
        if (head.back() == '\r') // killed between the two bytes of the line end
            head.pop_back();
        if (isLineStart(head))
            return at;
    }
    return 0;
}

} // namespace loglines
