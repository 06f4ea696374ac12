#pragma once

#include "Layout.h"

#include <QColor>

namespace colours {

// The colour of a layout colour name; system colours come from the application's palette.
QColor of(Colour colour);

// The colour of both windows.
QColor window();

} // namespace colours
