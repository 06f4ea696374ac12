#pragma once

#include "TestModel.h"

#include <QString>
#include <QStringList>

// What every converter checks before a question goes into a question file.
namespace rules {

// Every character of `text` that code page 1251 cannot hold, each once, in the order they first
// stand, described for the teacher as «≤» (U+2264); empty when every character has its byte.
QStringList missingCharacters(QStringView text);
// The same, leaving the text's bytes in `encoded`.
QStringList missingCharacters(QStringView text, Bytes& encoded);

// "есть знак «≤» (U+2264), которого нет в кодировке Windows-1251", or with several characters
// "есть знаки «≤» (U+2264), «√» (U+221A), которых нет …".
QString notInCodePage(const QStringList& characters);

// The text as the program shows it: a single "&" underlines the letter after it, so each "&" of
// a text brought in from another format is doubled, and "&&" shows as one "&".
QString withAmpersandsShown(const QString& text);
// Back: "&&" becomes "&"; a single "&" (an underlined letter in the program) stays as it is.
QString withAmpersandsPlain(const QString& text);

// Whether a text the pupil is shown holds a single "&", which the program takes for the mark of
// an underlined letter: other formats have no such mark, so it comes back from them as a shown
// "&". A typed answer is compared, never shown, and does not count.
bool hasUnderlineMark(const Question& question);

// Why the question cannot be written so that the program reads it as meant (a line that the
// program would take for a keyword, a line break inside a text); empty when it can.
QString whyNotWritable(const Question& question);

// The question named by the beginning of its text, for a message: «Какой город является…».
QString questionName(const QString& text);
QString questionName(const Question& question);

} // namespace rules
