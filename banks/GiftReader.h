#pragma once

#include "BankQuestion.h"
#include "Cp1251Conversion.h"
#include "Remark.h"

#include <QByteArray>

// Reads a question bank in Moodle's GIFT format (UTF-8 with or without a byte order mark, or code
// page 1251 as Notepad saves it; LF or CR LF) into a test. Questions the program cannot ask are
// left out, and questions that lose something on the way are changed; each is named in a remark
// with its line. A format tag at the start of an answer ("~%50%[plain]text") is that answer's
// format. Each "&" of a shown text comes in as "&&" (the program would underline the letter
// after a single one); a typed answer keeps its "&", as the pupil types it. A picture leaves a
// marker "[рисунок kolba.png]" where it stood. With `options.fit`, a question with more or fewer
// than four options, or more than four pairs, is fitted to four and named.
ImportResult readGift(const QByteArray& bytes, const ImportOptions& options = {});
// The same, each question handed to `take` as soon as it is read, none kept in the result's
// test (`handedOver` counts them): for converting a long bank without holding it whole.
ImportResult readGift(const QByteArray& bytes, const ImportOptions& options,
                      const QuestionSink& take);
// A part of a bank that starts after line `linesBefore`, just after a line end between two
// questions, read as readGift reads a file but in the encoding `guess` tells of the whole bank,
// each question handed to `take`; lines are numbered as in the whole bank. No verdict on the
// whole bank is made: concludedGift makes it. `readable` is false when the part is no text in
// that encoding; its one remark then says why. `categoryLine` is the line where the part says
// that categories do not come over (0 when it has none).
struct GiftPart {
    ImportResult read;
    bool readable = true;
    int categoryLine = 0;
};
GiftPart readGiftPart(QByteArrayView bytes, const EncodingGuess& guess, int linesBefore,
                      const ImportOptions& options, const QuestionSink& take);
// The verdict on a whole bank read: one of which nothing came over says so. The remarks are put
// in the order of their lines.
ImportResult concludedGift(ImportResult&& read);

// Only the parse: each question read, or left out or changed, goes to `sink` as the file gives
// it; the reader's own remarks (the encoding, categories, a file that is no text) and the count
// of questions go to `result`, with no verdict on the whole file.
void parseGift(const QByteArray& bytes, ImportResult& result, BankSink& sink);

// GIFT text already decoded, read as readGift reads a file in UTF-8 that holds it.
ImportResult readGiftText(const QString& text);
