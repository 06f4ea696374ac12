#pragma once

#include "Remark.h"

#include <QByteArray>

// Reads a question file through the checker, which takes the test with the program's own
// routines: the questions are what those routines read. A file whose check finds errors gives
// no questions; its findings come back as fatal remarks, and its warnings as changes.
ImportResult readQuestionFile(const QByteArray& cp1251Bytes);
