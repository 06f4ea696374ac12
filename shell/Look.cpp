/*
 * Builds fonts from layout rows, recolours widgets and centres windows.
 */
#include "Look.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace look {

QFont fontFor(const FontStyle& style) {
    const FontStyle& f = style.family ? style : layout::kWindowFont;
    QFont font(QString::fromUtf8(f.family));
    // A height of -13 gives 13 pixels; Qt refuses sizes of zero or less.
    font.setPixelSize(-f.height);
    font.setBold(f.bold);
    return font;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(role, colour);
    widget->setPalette(p);
}

QPoint centredOnScreen(const QWidget* widget, QSize size) {
    const QScreen* screen = widget->screen();
    if (screen == nullptr)
        return widget->pos();
    const QRect area = screen->geometry();
    // An 801-pixel window on a 1920-pixel screen starts 559 in; one wider than the screen starts
    // at its edge.
    return {area.x() + std::max(0, (area.width() - size.width()) / 2),
            area.y() + std::max(0, (area.height() - size.height()) / 2)};
}

} // namespace look
