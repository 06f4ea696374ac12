#pragma once

#include "Cp1251.h"
#include "Layout.h"

#include <array>
#include <bitset>
#include <optional>

struct TextSize {
    int width = 0;
    int height = 0;
};

// Measures a caption drawn on one line in a control's font; the shell knows the fonts.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual TextSize textSize(Ctl control, const Bytes& caption) const = 0;
};

struct ControlState {
    Bytes caption; // the text of an edit box, the caption of every other control
    bool visible = false;
    bool enabled = true;
    bool checked = false;
    Cursor cursor = Cursor::Default;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A plain model of the main window's controls. The engine changes it exactly as the steps of a
// routine say; the shell brings the real widgets in line with what changed since its last look.
class WindowModel {
public:
    // The model as the window is built; labels size themselves through `measure` once their
    // captions change (without a measure they keep their size).
    explicit WindowModel(const TextMeasure* measure = nullptr);

    void setMeasure(const TextMeasure* measure) { measure_ = measure; }

    const ControlState& operator[](Ctl c) const { return controls_[index(c)]; }

    void setCaption(Ctl c, const Bytes& caption);
    void setVisible(Ctl c, bool visible);
    void show(Ctl c) { setVisible(c, true); }
    void hide(Ctl c) { setVisible(c, false); }
    void setEnabled(Ctl c, bool enabled);
    // Checking one radio button clears the other three: they form one group.
    void setChecked(Ctl c, bool checked);
    void setCursor(Ctl c, Cursor cursor);
    void setFocus(Ctl c);

    // What the pupil changed in a widget: recorded without asking the shell to change it back.
    void recordChecked(Ctl c, bool checked) { controls_[index(c)].checked = checked; }
    void recordText(Ctl c, const Bytes& text) { controls_[index(c)].caption = text; }
    // A label's place and size as a window that measures its own captions reported them.
    void recordGeometry(Ctl c, int left, int top, int width, int height) {
        ControlState& state = controls_[index(c)];
        state.left = left;
        state.top = top;
        state.width = width;
        state.height = height;
    }

    int width() const { return width_; }
    int height() const { return layout::kHeight; }
    void setWidth(int width);
    bool shown() const { return shown_; }
    void setShown(bool shown);

    int progressMax() const { return progressMax_; }
    int progressPosition() const { return progressPosition_; }
    void setProgressMax(int max);
    void setProgressPosition(int position);

    // Every control, the window and the progress bar count as changed, so that the next look
    // applies all of them.
    void touchAll();

    // Changes since the last call, for the shell to apply. A setter that leaves every value as
    // it was reports nothing, so an event that changes nothing costs the shell nothing.
    struct Changes {
        std::bitset<kControlCount> controls;
        bool window = false;   // width or shown
        bool progress = false; // maximum or position
        std::optional<Ctl> focus;
        bool any() const { return controls.any() || window || progress || focus; }
    };
    Changes takeChanges();

private:
    void touch(Ctl c) { changes_.controls.set(index(c)); }
    template <class T> void change(Ctl c, T ControlState::*field, T value) {
        ControlState& state = controls_[index(c)];
        if (state.*field == value)
            return;
        state.*field = value;
        touch(c);
    }

    const TextMeasure* measure_;
    std::array<ControlState, kControlCount> controls_;
    int width_ = layout::kBuildWidth;
    bool shown_ = false;
    int progressMax_ = 100;
    int progressPosition_ = 50;
    Changes changes_;
};
