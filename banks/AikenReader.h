#pragma once

#include "BankQuestion.h"
#include "Remark.h"

#include <QByteArray>
#include <QStringView>

// Reads a question bank in the Aiken format (UTF-8, or code page 1251 as Notepad saves it): the
// question text, then options "A)" or "A." (a capital Latin or Cyrillic letter) with or without a
// blank after, then "ANSWER: X" or "ОТВЕТ: X" in any letter case. A question with exactly four
// options becomes a radio-button question; with `options.fit` one with two, three or more than
// four is fitted to four and named; any other is left out and named, and reading goes on with the
// next question. Each "&" comes in as "&&", which the program shows as one "&".
ImportResult readAiken(const QByteArray& bytes, const ImportOptions& options = {});
// Only the parse: each question read, or left out, goes to `sink` as the file gives it; the
// reader's own remarks (the encoding, a file that is no text) and the count of questions go to
// `result`, with no verdict on the whole file.
void parseAiken(const QByteArray& bytes, ImportResult& result, BankSink& sink);

// Whether a line (blanks at its ends taken off) is an Aiken answer line: "ANSWER:", "ОТВЕТ:" in
// any letter case.
bool isAikenAnswerLine(QStringView line);
