/*
 * Draws and measures a single line of text and turns mouse events into signals. Setters store a
 * value or change the palette, and paintEvent reads text, alignment and enabled state afresh each
 * time. The label does not resize itself: textSize() only tells its owner what room a text needs.
 */
#include "CaptionLabel.h"

#include "Look.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kTextFlags = Qt::TextSingleLine | Qt::TextShowMnemonic;
}

CaptionLabel::CaptionLabel(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, moves would arrive only while a button is held down.
    setMouseTracking(true);
}

void CaptionLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    update();
}

void CaptionLabel::setTransparent(bool transparent) {
    setAutoFillBackground(!transparent);
}

void CaptionLabel::setTextColour(const QColor& colour) {
    look::setColour(this, QPalette::WindowText, colour);
}

QSize CaptionLabel::textSize(const QString& text) const {
    // Uses the same flags and the same cut as paintEvent, so the measured size fits what is drawn.
    return fontMetrics().size(kTextFlags, text.left(kMaxShownChars));
}

void CaptionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int align = rightJustified_ ? Qt::AlignRight : Qt::AlignLeft;
    const QString shown = text_.left(kMaxShownChars);
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), kTextFlags | align | Qt::AlignTop, shown);
        return;
    }
    // Embossed: once a pixel down and right in the highlight colour, then in place in the
    // shadow colour.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(rect().translated(1, 1), kTextFlags | align | Qt::AlignTop, shown);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(rect(), kTextFlags | align | Qt::AlignTop, shown);
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label and released outside gives no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void CaptionLabel::mouseMoveEvent(QMouseEvent* event) {
    // Taken: only a disabled label leaves a move to its parent.
    emit mouseMoved(event->position().toPoint());
    event->accept();
}
