#pragma once

#include <QCheckBox>
#include <QRadioButton>

// Check boxes and radio buttons that take a click anywhere on their rectangle, as the
// window system's own do, not only on the box and its caption.
class OptionCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

class OptionRadioButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
