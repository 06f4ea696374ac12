#pragma once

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
