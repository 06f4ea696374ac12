#pragma once

#include "Layout.h"

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QSize>

class QWidget;

namespace look {

// The font of a layout row; a row without one has the window font.
QFont fontFor(const FontStyle& style);

// Sets one colour of a widget's palette.
void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

// Where a window of this size stands centred on the widget's screen: rounded down, never
// left of or above the screen's edge.
QPoint centredOnScreen(const QWidget* widget, QSize size);

} // namespace look
