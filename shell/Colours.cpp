/*
 * Turns layout colour names into QColor values, fixed ones from constants and system ones from the
 * application palette. The palette is read at each call, so a changed one shows at the next call.
 */
#include "Colours.h"

#include <QGuiApplication>
#include <QPalette>

namespace colours {

QColor of(Colour colour) {
    const QPalette palette = QGuiApplication::palette();
    switch (colour) {
    case Colour::Black:
        return QColor(0, 0, 0);
    case Colour::White:
        return QColor(255, 255, 255);
    case Colour::Red:
        return QColor(255, 0, 0);
    case Colour::Navy:
        return QColor(0, 0, 128);
    case Colour::Yellow:
        return QColor(255, 255, 0);
    case Colour::HotLight:
        return palette.color(QPalette::Link);
    case Colour::Window:
        return palette.color(QPalette::Base);
    case Colour::WindowText:
    // None gets the text colour too; callers wanting no colour set must test for it themselves.
    case Colour::None:
        break;
    }
    return palette.color(QPalette::WindowText);
}

QColor window() {
    return QColor::fromRgb(layout::kWindowRgb);
}

} // namespace colours
