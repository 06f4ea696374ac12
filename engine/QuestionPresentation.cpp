/*
 * Reads a question from the question file section by section and puts it on the window. The
 * routines hand over through the look-ahead line: each is entered with its keyword there and, in a
 * well-formed file, leaves the next keyword behind. The style set by the first decides which
 * controls show and how the answers are read; the right answers go into the test state.
 */
#include "QuestionPresentation.h"

#include "Session.h"

#include <string>

// Each row must name all four labels once: a repeated one would overwrite an item's caption and
// leave another label with its old text.
const std::array<std::array<Ctl, 4>, 6> left_orders{{
    {Ctl::soo_4, Ctl::soo_2, Ctl::soo_3, Ctl::soo_1},
    {Ctl::soo_1, Ctl::soo_2, Ctl::soo_4, Ctl::soo_3},
    {Ctl::soo_2, Ctl::soo_1, Ctl::soo_4, Ctl::soo_3},
    {Ctl::soo_1, Ctl::soo_4, Ctl::soo_3, Ctl::soo_2},
    {Ctl::soo_2, Ctl::soo_4, Ctl::soo_1, Ctl::soo_3},
    {Ctl::soo_3, Ctl::soo_2, Ctl::soo_1, Ctl::soo_4},
}};

namespace {

template <size_t N> void setVisible(WindowModel& w, const std::array<Ctl, N>& controls, bool on) {
    for (Ctl c : controls)
        w.setVisible(c, on);
}

// Options come as a mark line and a text line: "+", "A", "-", "B", "END." sets marks[0] true and
// marks[1] false, and in style 2 right_radio to 1.
void readOptions(Session& s) {
    TestState& t = s.state;
    const auto& boxes = t.style == 1 ? layout::kCheckBoxes : layout::kRadioButtons;
    int i = 0;
    for (;;) {
        s.readLine(); // the mark line
        if (t.line == "END.")
            break;
        ++i;
        // Past the fourth option nothing is stored; the lines are passed over one by one.
        if (i <= 4) {
            const bool plus = t.line == "+";
            t.marks[i - 1] = plus;
            if (t.style == 2 && plus)
                t.right_radio = i;
            s.readLine(); // the option text
            s.window.setCaption(boxes[i - 1], t.line);
        }
        // An option text that is "END." is a caption and ends the list as well.
        if (t.line == "END." || s.question_reader.eof())
            break;
    }
}

// Only the labels are shuffled, the pairs keep file order: with row 1 drawn, the third left item
// shows on soo_4 but stays in key_pairs[2], beside the third right item.
void readItems(Session& s) {
    TestState& t = s.state;
    const auto& order = left_orders[s.random.draw(6)];
    for (size_t k = 0; k < 4; ++k) {
        s.readLine();
        t.key_pairs[k].left = t.line;
        s.window.setCaption(order[k], t.line);
    }
    for (size_t j = 0;; ++j) {
        s.readLine();
        if (j < 4) {
            s.window.setCaption(layout::kRightItems[j], t.line);
            t.key_pairs[j].right = t.line;
        }
        // Reads past the end give empty lines, so without the eof test a missing "END." would loop
        // forever.
        if (t.line == "END." || s.question_reader.eof())
            break;
    }
}

} // namespace

void what_style(Session& s) {
    WindowModel& w = s.window;
    const Bytes& line = s.state.line;
    const int style = line == "STYLE 1" ? 1 : line == "STYLE 2" ? 2 : line == "STYLE 3" ? 3 : 4;
    s.state.style = style;
    setVisible(w, layout::kCheckBoxes, style == 1);
    setVisible(w, layout::kRadioButtons, style == 2);
    setVisible(w, layout::kLeftItems, style == 3);
    setVisible(w, layout::kRightItems, style == 3);
    w.setVisible(Ctl::ed_text, style == 4);
    if (style == 4) {
        w.setCaption(Ctl::ed_text, Bytes());
        w.setFocus(Ctl::ed_text);
    }
    s.readLine();
}

void KAKOJ_VOPROS(Session& s) {
    TestState& t = s.state;
    WindowModel& w = s.window;
    ++t.question_no;
    if (t.style >= 1 && t.style <= 4)
        s.readLine();
    if (t.style == 1)
        for (Ctl c : layout::kCheckBoxes)
            w.setChecked(c, false);
    if (t.style == 2)
        for (Ctl c : layout::kRadioButtons)
            w.setChecked(c, false);
    // The rows are blanked here because Napisatj_vopros fills only as many as the question has
    // lines.
    w.setCaption(Ctl::Label10, std::to_string(t.question_no));
    for (Ctl c : layout::kTextRows)
        w.setCaption(c, Bytes());
}

void Napisatj_vopros(Session& s) {
    TestState& t = s.state;
    size_t k = 0;
    for (;;) {
        s.readLine();
        if (t.line == "END.")
            break;
        ++k;
        if (k <= layout::kTextRows.size())
            s.window.setCaption(layout::kTextRows[k - 1], t.line);
        if (s.question_reader.eof())
            break;
    }
    s.readLine(); // the "GOTHIC:"
}

void VARIANTJ_OTVETOV(Session& s) {
    switch (s.state.style) {
    case 1:
    case 2:
        readOptions(s);
        break;
    case 3:
        readItems(s);
        break;
    case 4:
        s.readLine();
        s.state.right_text = s.state.line;
        break;
    default:
        break;
    }
    // This line waits in the look-ahead while the pupil answers.
    s.readLine();
}
