/*
 * Draws a paint plan and finds the pixels that differ between two plans. Lines are compared slot
 * by slot; a differing slot adds both its old and its new line's area, so one repaint erases and
 * redraws.
 */
#include "FormPaint.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <algorithm>

namespace {

QPen qtPen(const Pen& pen) {
    return QPen(QColor(pen.red, pen.green, pen.blue), pen.width, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

// Every pixel a line can touch, with room for its width and its round ends.
QRect lineArea(const PlannedLine& line) {
    const int margin = line.pen.width + 1;
    // Sorted corners allow a line in any direction: (10,5) to (4,20) at width 3 spans
    // (4,5)-(10,20), then grows by 4 to (0,1)-(14,24).
    return QRect(QPoint(std::min(line.x1, line.x2), std::min(line.y1, line.y2)),
                 QPoint(std::max(line.x1, line.x2), std::max(line.y1, line.y2)))
        .adjusted(-margin, -margin, margin, margin);
}

} // namespace

void FormPaint(QPainter& painter, const PaintPlan& plan, const QPixmap& startPicture) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (plan.startPicture && !startPicture.isNull())
        painter.drawPixmap(0, 0, startPicture);
    for (int i = 0; i < plan.lineCount; ++i) {
        const PlannedLine& line = plan.lines[static_cast<size_t>(i)];
        painter.setPen(qtPen(line.pen));
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }
}

QRegion changedArea(const PaintPlan& before, const PaintPlan& after, const QRect& surface) {
    if (before.startPicture != after.startPicture)
        return QRegion(surface);
    QRegion area;
    // The longer count also covers lines that only one plan has.
    const int count = std::max(before.lineCount, after.lineCount);
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        const bool inBefore = i < before.lineCount;
        const bool inAfter = i < after.lineCount;
        // Slot order matters, since later lines are drawn over earlier ones.
        if (inBefore && inAfter && before.lines[at] == after.lines[at])
            continue;
        if (inBefore)
            area += lineArea(before.lines[at]);
        if (inAfter)
            area += lineArea(after.lines[at]);
    }
    return area;
}
