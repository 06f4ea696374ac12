#pragma once

#include "Remark.h"

#include <QByteArray>

// Where a GIFT bank is cut in two for reading its halves at once: just after the first empty
// line (blanks at most) that starts at or past the middle of its bytes, which no question spans.
// -1 when there is none.
qsizetype giftCut(const QByteArray& bytes);

// Reads a GIFT bank as readGift with a taker does, in two halves at once, on two cores: the
// questions of the first half go to `first` and those of the second to `second`, each in its
// order, so that the caller puts the second's after the first's. Both halves are read in the
// encoding told of the whole bank. The result is that of reading the bank whole. A bank that
// cannot be cut (no empty line past its middle, UTF-16, UTF-8 behind a byte order mark, or
// broken UTF-8) is read whole into `first`.
ImportResult readGiftInHalves(const QByteArray& bytes, const ImportOptions& options,
                              const QuestionSink& first, const QuestionSink& second);
