#pragma once

#include "Remark.h"

#include <QByteArray>

// Reads a question bank in the Aiken format (UTF-8): the question text, then options "A)" or
// "A." with or without a blank after, then "ANSWER: X". A question with exactly four options
// becomes a radio-button question; any other is left out and named, and reading goes on with
// the next question.
ImportResult readAiken(const QByteArray& utf8, const ImportOptions& options = {});
