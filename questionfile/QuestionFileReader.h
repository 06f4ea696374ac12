#pragma once

#include "Remark.h"

#include <QByteArray>

struct FileCheck;

struct ShownQuestion;

// The style a question is taken with: its own, or for one the walk picked up at a bare "#" past a
// stall, the style its fields were read with (carried over from the question before, as the
// program would carry it if the test got there). 0 when there is none.
int styleTaken(const ShownQuestion& shown);

// The questions the program's routines read in a checked question file, in order, also when
// the check found errors, those past a stall included: a teacher who opens a broken file keeps
// every question in it.
TestModel questionsOf(const FileCheck& check);

// Reads a question file through the checker, which takes the test with the program's own
// routines: the questions are what those routines read. A file whose check finds errors gives
// no questions; its findings come back as fatal remarks, and its warnings as changes.
ImportResult readQuestionFile(const QByteArray& cp1251Bytes);

// Reads a question file as above, handing each question to `take` as soon as it is read instead
// of keeping the test: a long test is converted without holding it whole. The questions come
// before the check is complete: when the remarks hold a fatal one, what `take` got is to be
// dropped.
ImportResult readQuestionFile(QByteArray cp1251Bytes, const QuestionSink& take);
