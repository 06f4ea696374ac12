#pragma once

#include "Remark.h"

#include <QByteArray>

// Reads a question bank in Moodle's GIFT format (UTF-8, with or without a byte order mark, LF or
// CR LF) into a test. Questions the program cannot ask are left out, and questions that lose
// something on the way are changed; each is named in a remark with its line.
ImportResult readGift(const QByteArray& utf8, const ImportOptions& options = {});
