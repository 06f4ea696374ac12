/*
 * Holds the present state of the window's controls, width, visibility and progress bar, and
 * collects marks for whatever changed. Apart from setFocus, a setter marks something only when a
 * value really differs. The marks name the control, not the property, so whoever calls takeChanges
 * reads the current values from the model; that call also clears the marks.
 */
#include "WindowModel.h"

#include <algorithm>
#include <utility>

WindowModel::WindowModel(const TextMeasure* measure)
    : measure_(measure) {
    // Values go in without marks, so a new model reports no changes until a setter or touchAll
    // adds some.
    for (const ControlRow& s : layout::controls()) {
        ControlState& c = controls_[index(s.id)];
        c.caption = s.caption ? cp1251::fromUtf8(s.caption) : Bytes();
        c.visible = s.visible;
        c.enabled = s.enabled;
        c.cursor = s.cursor;
        c.left = s.left;
        c.top = s.top;
        c.width = s.width;
        c.height = s.height;
    }
}

void WindowModel::setCaption(Ctl c, const Bytes& caption) {
    ControlState& state = controls_[index(c)];
    int left = state.left;
    int width = state.width;
    int height = state.height;
    const ControlRow& s = layout::row(c);
    if (s.kind == Kind::Label && measure_ != nullptr) {
        // An empty caption is measured as a single blank.
        const TextSize size = measure_->textSize(c, caption.empty() ? Bytes(" ") : caption);
        // The right edge stays put: left 100, width 40 and a text 25 wide give left 115. This
        // needs the old width, so it comes before the assignment below.
        if (s.rightJustified)
            left += width - size.width;
        width = size.width;
        height = size.height;
    }
    // The same caption can measure differently, for instance after setMeasure, so geometry is
    // compared too.
    if (caption == state.caption && left == state.left && width == state.width &&
        height == state.height)
        return;
    state.caption = caption;
    state.left = left;
    state.width = width;
    state.height = height;
    touch(c);
}

void WindowModel::setVisible(Ctl c, bool visible) {
    change(c, &ControlState::visible, visible);
}

void WindowModel::setEnabled(Ctl c, bool enabled) {
    change(c, &ControlState::enabled, enabled);
}

void WindowModel::setChecked(Ctl c, bool checked) {
    change(c, &ControlState::checked, checked);
    const auto& group = layout::kRadioButtons;
    // Unchecking leaves the others alone, so the group may end up with none checked.
    if (checked && std::find(group.begin(), group.end(), c) != group.end()) {
        for (Ctl other : group)
            if (other != c)
                change(other, &ControlState::checked, false);
    }
}

void WindowModel::setCursor(Ctl c, Cursor cursor) {
    change(c, &ControlState::cursor, cursor);
}

void WindowModel::setFocus(Ctl c) {
    // Not compared with anything: a repeated request is reported again, and the last one before
    // takeChanges wins.
    changes_.focus = c;
}

void WindowModel::setWidth(int width) {
    if (width_ == width)
        return;
    width_ = width;
    changes_.window = true;
}

void WindowModel::setShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    changes_.window = true;
}

void WindowModel::setProgressMax(int max) {
    if (progressMax_ == max)
        return;
    progressMax_ = max;
    changes_.progress = true;
}

void WindowModel::setProgressPosition(int position) {
    if (progressPosition_ == position)
        return;
    progressPosition_ = position;
    changes_.progress = true;
}

void WindowModel::touchAll() {
    changes_.controls.set();
    changes_.window = true;
    changes_.progress = true;
}

WindowModel::Changes WindowModel::takeChanges() {
    return std::exchange(changes_, Changes{});
}
