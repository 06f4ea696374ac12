#include "WindowModel.h"

#include <algorithm>

WindowModel::WindowModel(const TextMeasure* measure)
    : measure_(measure) {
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
    state.caption = caption;
    const ControlRow& s = layout::row(c);
    if (s.kind == Kind::Label && measure_ != nullptr) {
        // An empty caption is measured as a single blank.
        const TextSize size = measure_->textSize(c, caption.empty() ? Bytes(" ") : caption);
        if (s.rightJustified)
            state.left += state.width - size.width;
        state.width = size.width;
        state.height = size.height;
    }
    touch(c);
}

void WindowModel::setVisible(Ctl c, bool visible) {
    controls_[index(c)].visible = visible;
    touch(c);
}

void WindowModel::setEnabled(Ctl c, bool enabled) {
    controls_[index(c)].enabled = enabled;
    touch(c);
}

void WindowModel::setChecked(Ctl c, bool checked) {
    controls_[index(c)].checked = checked;
    touch(c);
    const auto& group = layout::kRadioButtons;
    if (checked && std::find(group.begin(), group.end(), c) != group.end()) {
        for (Ctl other : group) {
            if (other != c && controls_[index(other)].checked) {
                controls_[index(other)].checked = false;
                touch(other);
            }
        }
    }
}

void WindowModel::setCursor(Ctl c, Cursor cursor) {
    controls_[index(c)].cursor = cursor;
    touch(c);
}

void WindowModel::setFocus(Ctl c) {
    changes_.focus = c;
}

void WindowModel::setWidth(int width) {
    width_ = width;
    changes_.window = true;
}

void WindowModel::setShown(bool shown) {
    shown_ = shown;
    changes_.window = true;
}

void WindowModel::setProgressMax(int max) {
    progressMax_ = max;
    changes_.progress = true;
}

void WindowModel::setProgressPosition(int position) {
    progressPosition_ = position;
    changes_.progress = true;
}

WindowModel::Changes WindowModel::takeChanges() {
    return std::exchange(changes_, Changes{});
}
