#pragma once

#include <QWidget>

// A label as the window system draws it: one line of text under the "&" mnemonic rule, an
// opaque or transparent background, and embossed text while disabled.
class CaptionLabel : public QWidget {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setTransparent(bool transparent);
    void setRightJustified(bool right) { rightJustified_ = right; }
    void setTextColour(const QColor& colour);

    // The size of a text drawn on one line in this label's font.
    QSize textSize(const QString& text) const;

    // Texts longer than this are measured and drawn by their beginning only: no screen shows
    // more, and a line of many megabytes must not stall the window. Every caption a control of
    // the window shows is cut to it (ShownCaption.h).
    static constexpr int kMaxShownChars = 4096;

signals:
    void clicked();
    void mouseMoved(QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString text_;
    bool rightJustified_ = false;
};
