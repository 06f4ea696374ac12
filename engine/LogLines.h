#pragma once

#include "Cp1251.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The lines of the results log, each form in one place. A writer gives a line without its end;
// the reader of the same form takes such a line apart again and accepts nothing else.
namespace loglines {

// "Имя ученика: " and the pupil's name and class as typed at sign-in.
Bytes nameLine(const Bytes& student_name);
std::optional<Bytes> readNameLine(const Bytes& line);

// "  Вопрос №5   Тип:3": the question number and the style at the time of the check.
struct QuestionHeader {
    std::int32_t question_no = 0;
    std::int32_t style = 0;
    bool operator==(const QuestionHeader&) const = default;
};
Bytes questionHeader(std::int32_t question_no, std::int32_t style);
std::optional<QuestionHeader> readQuestionHeader(const Bytes& line);

// "     3: ответил неверно": an option (style 1) or a key pair (style 3), 1 to 4.
struct OptionVerdict {
    int option = 0;
    bool right = false;
    bool operator==(const OptionVerdict&) const = default;
};
Bytes optionVerdict(int option, bool right);
std::optional<OptionVerdict> readOptionVerdict(const Bytes& line);

// "     Ответил верно": the verdict of a one-answer question (style 2).
Bytes singleVerdict(bool right);
std::optional<bool> readSingleVerdict(const Bytes& line);

// "     Верный ответ: " and the expected answer of a typed-answer question (style 4).
Bytes rightAnswerLine(const Bytes& right_text);
std::optional<Bytes> readRightAnswerLine(const Bytes& line);

// "     Тестируемый ответил: " and what the pupil typed (style 4).
Bytes typedAnswerLine(const Bytes& typed);
std::optional<Bytes> readTypedAnswerLine(const Bytes& line);

// "     Верно": the verdict of a typed answer (style 4).
Bytes typedVerdict(bool right);
std::optional<bool> readTypedVerdict(const Bytes& line);

// " Оценка: 4": the grade of a test, 2 to 5.
Bytes gradeLine(int grade);
std::optional<int> readGradeLine(const Bytes& line);

// True when `text` is a whole line of one of the forms or the beginning of one: what the log
// keeps of a line when the program is killed while writing it out.
bool isLineStart(const Bytes& text);

// How many verdict lines follow a question header of `style`: 4 for styles 1 and 3, 1 for
// style 2, 3 for style 4; 0 for a style the program has not.
int verdictLineCount(int style);

// Where a name line starts that is glued onto the end of a cut line: the program was killed
// while writing a line out, and the next run appended its name line right behind it. 0 when the
// line holds no such join.
size_t gluedNameLine(const Bytes& text);

} // namespace loglines
