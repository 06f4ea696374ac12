#pragma once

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
// The same, read in two halves at once on two cores: the questions of the first half go to
// `first` and those of the second to `second`, each in its order, so that the caller puts the
// second's after the first's. The halves meet at an empty line past the middle; a file with
// none there, or an empty `second`, goes to `first` whole. The result is that of reading the
// file whole. The bytes are let go as soon as they are decoded.
ImportResult readGift(QByteArray bytes, const ImportOptions& options, const QuestionSink& first,
                      const QuestionSink& second);

// GIFT text already decoded, read as readGift reads a file in UTF-8 that holds it.
ImportResult readGiftText(const QString& text);
