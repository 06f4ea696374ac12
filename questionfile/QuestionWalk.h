#pragma once

#include "FileCheck.h"

#include <QByteArray>

// Takes the test in a question file as a pupil would, pressing the start button and then the
// forward button, with the program's own routines on a window model, and adds to `check` what
// the walk shows: where the keyword chain stops, what each question shows, what it scores.
// The bytes are the file as the program reads it, in code page 1251.
// With `take`, each question goes to it once the walk has read it, and `check.questions` stays
// empty: a long test is taken without holding every question at once.
// The bytes are let go once they are in the walk's folder: pass them with std::move to have
// their memory back for the walk.
void walkQuestions(QByteArray bytes, FileCheck& check, const QuestionTaker& take = {});
