#pragma once

#include "Remark.h"

#include <QByteArray>

struct FileCheck;

// The questions the program's routines read in a checked question file, in order, also when
// the check found errors. A question the walk picked up at a bare "#" past a stall is left
// out: its style is only a guess.
TestModel questionsOf(const FileCheck& check);

// Reads a question file through the checker, which takes the test with the program's own
// routines: the questions are what those routines read. A file whose check finds errors gives
// no questions; its findings come back as fatal remarks, and its warnings as changes.
ImportResult readQuestionFile(const QByteArray& cp1251Bytes);
