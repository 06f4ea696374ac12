#pragma once

#include "PaintPlan.h"

#include <QRegion>

class QPainter;
class QPixmap;

// Draws what the plan says on the window's own surface, under its controls: the start picture
// with its masked (black) pixels left out, then the lines with their pens, without smoothing.
void FormPaint(QPainter& painter, const PaintPlan& plan, const QPixmap& startPicture);

// The part of the surface that differs between two plans: where a line was or is drawn
// differently, or everything when the picture comes or goes.
QRegion changedArea(const PaintPlan& before, const PaintPlan& after, const QRect& surface);
