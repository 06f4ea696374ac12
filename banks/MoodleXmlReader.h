#pragma once

#include "BankQuestion.h"
#include "Remark.h"

#include <QByteArray>

// Reads a question bank in Moodle XML (`<quiz>` of `<question type="…">`, as Moodle exports it)
// into a test, in the encoding its declaration names, with CDATA, entities and comments.
// "multichoice" becomes a radio-button question (`<single>` true or absent) or a check-box one
// (`<single>false</single>`, every answer of a positive fraction right); "matching" a matching
// question; "shortanswer" and an exact "numerical" a typed answer. Categories are noted once;
// every other question is left out, and a question that loses something on the way is changed,
// each named with the line of its `<question>` in the words of the GIFT reader. Texts in HTML
// are reduced to their rows, as GIFT's; a picture (`<img>` or an attached `<file>`) is dropped
// and named. `options.fit` fits choices and pairs to four as for GIFT.
//
// A file that is not well-formed XML gives only a fatal remark with the line and column where
// the reader stopped, and no question. So does a file with a document type declaration: Moodle
// never writes one, and its entities could make a small file expand beyond any bound.
ImportResult readMoodleXml(const QByteArray& bytes, const ImportOptions& options = {});
// The same, each question handed to `take` as soon as it is read, none kept in the result's
// test (`handedOver` counts them): for converting a long bank without holding it whole. A file
// found broken after some questions were handed on gives only its fatal remark all the same:
// what `take` was given is then not to be written.
ImportResult readMoodleXml(const QByteArray& bytes, const ImportOptions& options,
                           const QuestionSink& take);
// Only the parse: each question read, or left out, goes to `sink` as the file gives it; the
// reader's own remarks (categories, a file refused) and the count of questions go to `result`,
// with no verdict on the whole file.
void parseMoodleXml(const QByteArray& bytes, ImportResult& result, BankSink& sink);
