#pragma once

#include "TestModel.h"

#include <QString>
#include <optional>

// What every converter checks before a question goes into a question file.
namespace rules {

// The first character of `text` that code page 1251 cannot hold, described for the teacher
// as «≤» (U+2264); none when every character has its byte.
std::optional<QString> missingCharacter(const QString& text);
// The same, leaving the text's bytes in `encoded` (as cp1251::encode gives them), so that a
// caller that writes the text need not encode it twice.
std::optional<QString> missingCharacter(QStringView text, Bytes& encoded);

// Why the question cannot be written so that the program reads it as meant (a line that the
// program would take for a keyword, a line break inside a text); empty when it can.
QString whyNotWritable(const Question& question);

// The question named by the beginning of its text, for a message: «Какой город является…».
QString questionName(const QString& text);
QString questionName(const Question& question);

} // namespace rules
