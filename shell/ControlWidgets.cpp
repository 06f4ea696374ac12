/*
 * Makes one Qt widget for each layout row that needs one and later copies control states onto
 * them. build() must run first: it fills widgets_, indexed by control, and apply(),
 * applyProgress() and find() all work from that array. Applying compares with what the widget
 * already holds wherever setting it again would disturb the user or the window system. A control
 * without a widget keeps a null entry, which apply() passes over.
 */
#include "ControlWidgets.h"

#include "CaptionLabel.h"
#include "Colours.h"
#include "Look.h"
#include "OneLineValidator.h"
#include "OptionButtons.h"
#include "ShownCaption.h"

#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>
#include <map>

namespace {

// Labels: self-sizing captions, transparent or opaque, left- or right-justified.

QWidget* createLabel(const ControlRow& s, QWidget* parent) {
    auto* label = new CaptionLabel(parent);
    label->setTransparent(s.transparent);
    label->setRightJustified(s.rightJustified);
    // With None the label keeps the palette colour it inherits.
    if (s.font.colour != Colour::None)
        label->setTextColour(colours::of(s.font.colour));
    return label;
}

void applyLabel(QWidget* w, const ControlState& state) {
    checkedCast<CaptionLabel>(w)->setText(shownCaption(state.caption));
    // Labels size themselves to their captions, so their geometry comes with the state; the other
    // kinds keep the place build() gave them.
    w->setGeometry(state.left, state.top, state.width, state.height);
}

// The question panel.

QWidget* createPanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
    return panel;
}

// The time bar.

QWidget* createProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setRange(0, 100);
    bar->setValue(50);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::TabFocus);
    return bar;
}

void applyProgressBar(QProgressBar* bar, int max, int position) {
    // A range of 0 to 0 would show a busy bar; an empty budget shows an empty bar instead.
    max = std::max(max, 0);
    bar->setRange(0, std::max(max, 1));
    // The clamp uses the true maximum, not the range's: max 0 with position 30 gives range 0 to 1
    // and value 0, while max 60 with position 75 gives a full bar at 60.
    bar->setValue(std::clamp(position, 0, max));
}

// Check boxes: independent of each other.

void applyCheckBox(QWidget* w, const ControlState& state) {
    auto* box = checkedCast<QCheckBox>(w);
    box->setText(shownCaption(state.caption));
    box->setChecked(state.checked);
}

// Radio buttons: one group.

void applyRadioButton(QWidget* w, const ControlState& state) {
    auto* radio = checkedCast<QRadioButton>(w);
    radio->setText(shownCaption(state.caption));
    if (radio->isChecked() != state.checked) {
        // A radio button of a group cannot be unchecked while it is exclusive.
        radio->setAutoExclusive(false);
        radio->setChecked(state.checked);
        // Switched back on so that a user's click still unchecks the others. While it is off,
        // checking this button leaves its siblings alone; each takes its own state when it is
        // applied.
        radio->setAutoExclusive(true);
    }
}

// Push buttons.

QWidget* createPushButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    // In a dialog, an auto-default button would be pressed by Enter.
    button->setAutoDefault(false);
    return button;
}

void applyPushButton(QWidget* w, const ControlState& state) {
    checkedCast<QPushButton>(w)->setText(shownCaption(state.caption));
}

// The typed answer: one line, upper case, of any length.

QWidget* createEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    // The validator is a child of the edit and is deleted with it.
    edit->setValidator(new OneLineValidator(true, edit));
    edit->setMaxLength(std::numeric_limits<int>::max()); // no length limit
    return edit;
}

void applyEdit(QWidget* w, const ControlState& state) {
    auto* edit = checkedCast<QLineEdit>(w);
    // Decoded in full rather than cut like a caption, since this is the answer itself.
    const QString text = cp1251::decode(state.caption);
    // setText moves the cursor to the end and clears the selection and undo history, so an
    // unchanged text must not be set again while the user types.
    if (edit->text() != text)
        edit->setText(text);
}

// The video surface: black until the clip shows on it.

QWidget* createVideoSurface(QWidget* parent) {
    auto* surface = new QWidget(parent);
    surface->setAutoFillBackground(true);
    return surface;
}

// Every kind.

QWidget* create(const ControlRow& s, QWidget* parent) {
    switch (s.kind) {
    case Kind::Label:
        return createLabel(s, parent);
    case Kind::Panel:
        return createPanel(parent);
    case Kind::ProgressBar:
        return createProgressBar(parent);
    case Kind::CheckBox:
        return new OptionCheckBox(parent);
    case Kind::RadioButton:
        return new OptionRadioButton(parent);
    case Kind::PushButton:
        return createPushButton(parent);
    case Kind::Edit:
        return createEdit(parent);
    case Kind::OleContainer:
        return createVideoSurface(parent);
    case Kind::Image:
    case Kind::MediaPlayer:
        return new QWidget(parent);
    // A timer has nothing to show, so it gets no widget.
    case Kind::Timer:
        break;
    }
    return nullptr;
}

Qt::CursorShape cursorShape(Cursor cursor) {
    switch (cursor) {
    case Cursor::Hand:
        return Qt::PointingHandCursor;
    case Cursor::Cross:
        return Qt::CrossCursor;
    case Cursor::No:
        return Qt::ForbiddenCursor;
    case Cursor::IBeam:
        return Qt::IBeamCursor;
    case Cursor::Default:
        break;
    }
    return Qt::ArrowCursor;
}

void applyCursor(QWidget* w, Cursor cursor) {
    // The default cursor shows the parent's. A cursor is set only when it differs: setting one
    // asks the window system for it again.
    if (cursor == Cursor::Default) {
        if (w->testAttribute(Qt::WA_SetCursor))
            w->unsetCursor();
    } else if (!w->testAttribute(Qt::WA_SetCursor) || w->cursor().shape() != cursorShape(cursor)) {
        w->setCursor(cursorShape(cursor));
    }
}

// Labels and images are painted behind the other controls; this decides which widgets build()
// raises.
bool isWindowed(Kind kind) {
    return kind != Kind::Label && kind != Kind::Image;
}

} // namespace

void ControlWidgets::build(QWidget* window) {
    for (const ControlRow& s : layout::controls()) {
        // The panel's row must come before the rows inside it. Otherwise the parent would still be
        // null here and the control would become a window of its own.
        QWidget* w = create(s, s.inPanel ? widgets_[index(Ctl::Panel1)] : window);
        if (w == nullptr)
            continue;
        w->setObjectName(QString::fromUtf8(s.name));
        w->setGeometry(s.left, s.top, s.width, s.height);
        if (s.font.family) {
            w->setFont(look::fontFor(s.font));
            // Push buttons show their captions in the system's button-text colour.
            if (s.kind != Kind::Label && s.kind != Kind::PushButton)
                look::setColour(w, s.kind == Kind::Edit ? QPalette::Text : QPalette::WindowText,
                                colours::of(s.font.colour));
        }
        if (s.background != Colour::None)
            look::setColour(w, QPalette::Window, colours::of(s.background));
        widgets_[index(s.id)] = w;
    }
    // Windowed controls lie in front of every label and image, in creation order.
    for (const ControlRow& s : layout::controls())
        if (widgets_[index(s.id)] && isWindowed(s.kind))
            widgets_[index(s.id)]->raise();
    // Keyboard focus order.
    std::map<int, QWidget*> byTab;
    // The map sorts by tab order whatever the row order; a negative number keeps a control out of
    // the chain. If two rows share a number, the later one takes the place.
    for (const ControlRow& s : layout::controls())
        if (s.tabOrder >= 0)
            byTab[s.tabOrder] = widgets_[index(s.id)];
    QWidget* previous = nullptr;
    for (const auto& [order, w] : byTab) {
        // Links neighbours pairwise: orders 0, 1, 2 give the calls (0, 1) and (1, 2).
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

std::optional<Ctl> ControlWidgets::find(const QObject* object) const {
    const auto found = std::find(widgets_.begin(), widgets_.end(), object);
    // Null has to be ruled out separately, because it would match the empty entry of a control
    // without a widget.
    if (object == nullptr || found == widgets_.end())
        return std::nullopt;
    // The position in the array is the control's number, so the cast undoes index().
    return static_cast<Ctl>(found - widgets_.begin());
}

void ControlWidgets::apply(Ctl c, const ControlState& state) const {
    QWidget* w = widgets_[index(c)];
    if (w == nullptr)
        return;
    switch (layout::row(c).kind) {
    case Kind::Label:
        applyLabel(w, state);
        break;
    case Kind::CheckBox:
        applyCheckBox(w, state);
        break;
    case Kind::RadioButton:
        applyRadioButton(w, state);
        break;
    case Kind::PushButton:
        applyPushButton(w, state);
        break;
    case Kind::Edit:
        applyEdit(w, state);
        break;
    // These kinds take only the shared state below: enabled, cursor and visibility. The bar's
    // values come through applyProgress().
    case Kind::Image:
    case Kind::Panel:
    case Kind::ProgressBar:
    case Kind::MediaPlayer:
    case Kind::OleContainer:
    case Kind::Timer:
        break;
    }
    if (w->isEnabled() != state.enabled)
        w->setEnabled(state.enabled);
    applyCursor(w, state.cursor);
    // Equal values mean the two disagree: hidden and wanted visible, or the reverse. isHidden()
    // tells the widget's own setting, whereas isVisible() would also be false while the window
    // itself is not shown.
    if (w->isHidden() == state.visible)
        w->setVisible(state.visible);
}

void ControlWidgets::applyProgress(int max, int position) const {
    applyProgressBar(as<QProgressBar>(Ctl::ProgressBar1), max, position);
}
