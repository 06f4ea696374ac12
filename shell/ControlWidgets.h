#pragma once

#include "Layout.h"
#include "WindowModel.h"

#include <QWidget>
#include <array>
#include <optional>

// A widget as the class it was built as. A control of another class is a fault of the program
// itself, not of its input, and stops it at once instead of writing through a wrong pointer.
template <class T, class From> T* checkedCast(From* widget) {
    T* cast = qobject_cast<T*>(widget);
    if (cast == nullptr)
        qFatal("control %s is not a %s", widget ? qPrintable(widget->objectName()) : "(none)",
               T::staticMetaObject.className());
    return cast;
}

// The widgets of the main window's controls, built once from the layout table. Each kind of
// control is created and brought in line with its state in one place.
class ControlWidgets {
public:
    // Builds every control of the layout table on the window (the question rows on the
    // panel), stacks the windowed ones in front of the labels and sets the keyboard order.
    void build(QWidget* window);

    // The control's widget; timers have none.
    QWidget* operator[](Ctl c) const { return widgets_[index(c)]; }
    template <class T> T* as(Ctl c) const { return checkedCast<T>(widgets_[index(c)]); }
    // The control whose widget this is, if any.
    std::optional<Ctl> find(const QObject* object) const;

    // Brings the control's widget in line with its state in the model.
    void apply(Ctl c, const ControlState& state) const;
    // The progress bar's range and position.
    void applyProgress(int max, int position) const;

private:
    std::array<QWidget*, kControlCount> widgets_{};
};
