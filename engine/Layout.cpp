/*
 * Holds the starting state of the main window's controls as one constant table, worked out at
 * compile time. Small builder functions each fill a whole row for one sort of control, so that a
 * table line names just what differs within that sort. The rows stand in the order of Ctl, and a
 * compile-time check enforces this because lookup uses the enumerator itself as the array
 * position. Callers either walk the table through controls() or fetch one entry through row();
 * both hand out references to the same unchanging data.
 */
#include "Layout.h"

namespace layout {

namespace {

constexpr const char* kComic = "Comic Sans MS";
constexpr const char* kSans = "MS Sans Serif";
// kWindow and kNone hold the same value, with no family and therefore the window font. The table
// uses kWindow where a caption is given, even an empty one, and kNone where the caption is
// nullptr.
constexpr FontStyle kWindow{};
constexpr FontStyle kNone{};

// The height is passed on unchanged, so callers give it negative to mean character height without
// leading. Colour comes before bold here, the reverse of FontStyle's own order.
constexpr FontStyle comic(int height, Colour colour, bool bold = false) {
    return FontStyle{kComic, height, bold, colour};
}

// A label placed directly on the window. Rows built this way start hidden but enabled, outside the
// tab order, and take the parent's background; a label that must show from the start cannot be
// made with this helper as it is.
constexpr ControlRow label(Ctl id, const char* name, int l, int t, int w, int h,
                           const char* caption, FontStyle font, Cursor cursor = Cursor::Default,
                           bool transparent = false, bool right = false) {
    // The values are matched to ControlRow's fields by position, so reordering fields there can
    // silently swap flags. The false after the font is visible and the true is enabled.
    return ControlRow{id,          name,    Kind::Label,  false, l,    t,      w,
                      h,           caption, font,         false, true, cursor, -1,
                      transparent, right,   Colour::None, 0};
}

// A question text label inside Panel1. It starts visible and empty, 3 wide, while the row of
// Panel1 itself starts hidden. HotLight repeats the background given to Panel1, so a change of the
// panel's colour has to be made in both places.
constexpr ControlRow textRow(Ctl id, const char* name, int left, int top) {
    return ControlRow{id,
                      name,
                      Kind::Label,
                      true,
                      left,
                      top,
                      3,
                      16,
                      "",
                      FontStyle{kSans, -13, false, Colour::Window},
                      true,
                      true,
                      Cursor::Default,
                      -1,
                      false,
                      false,
                      Colour::HotLight,
                      0};
}

// Visibility, enabled state, cursor and tab position have no defaults here because they differ
// between the rows. Leaving out the background means the parent's colour.
constexpr ControlRow windowed(Ctl id, const char* name, Kind kind, int l, int t, int w, int h,
                              const char* caption, FontStyle font, bool visible, bool enabled,
                              Cursor cursor, int tab, Colour background = Colour::None) {
    // The two false values are transparent and rightJustified, which matter to labels alone; the
    // closing 0 is the timer interval.
    return ControlRow{id,   name,    kind,    false,  l,   t,     w,     h,          caption,
                      font, visible, enabled, cursor, tab, false, false, background, 0};
}

// A timer has nothing to draw, so position, size, caption and font are neutral fillers and the
// interval in milliseconds is what sets one row apart from another.
constexpr ControlRow timer(Ctl id, const char* name, int interval) {
    return ControlRow{id,
                      name,
                      Kind::Timer,
                      false,
                      0,
                      0,
                      0,
                      0,
                      nullptr,
                      kNone,
                      false,
                      true,
                      Cursor::Default,
                      -1,
                      false,
                      false,
                      Colour::None,
                      interval};
}

// Matching items are told apart by colour: the var_ labels on the right are black, the soo_ labels
// on the left navy. kOption is shared by the check boxes and radio buttons.
constexpr FontStyle kItemRight = comic(-17, Colour::Black);
constexpr FontStyle kItemLeft = comic(-17, Colour::Navy);
constexpr FontStyle kOption = comic(-19, Colour::WindowText, true);

// Tab positions are independent of row order: Button1 has 0 although CheckBox1, with 3, stands
// before it. The tab numbers run from 0 to 16 without repeats, so a new control needs a free one.
// Some controls share a place, such as CheckBox2 and RadioButton2 at left 64, top 264, and would
// overlap if both were shown.
constexpr std::array<ControlRow, kControlCount> kControls{{
    label(Ctl::var_4, "var_4", 392, 344, 46, 24, "var_4", kItemRight, Cursor::Default, true),
    label(Ctl::var_3, "var_3", 392, 304, 46, 24, "var_3", kItemRight, Cursor::Default, true),
    label(Ctl::var_2, "var_2", 392, 264, 46, 24, "var_2", kItemRight, Cursor::Default, true),
    label(Ctl::var_1, "var_1", 392, 224, 44, 24, "var_1", kItemRight, Cursor::Default, true),
    label(Ctl::soo_4, "soo_4", 252, 344, 49, 24, "soo_4", kItemLeft, Cursor::Default, true, true),
    label(Ctl::soo_3, "soo_3", 252, 304, 49, 24, "soo_3", kItemLeft, Cursor::Default, true, true),
    label(Ctl::soo_2, "soo_2", 252, 264, 49, 24, "soo_2", kItemLeft, Cursor::Default, true, true),
    label(Ctl::soo_1, "soo_1", 251, 224, 47, 24, "soo_1", kItemLeft, Cursor::Hand, true, true),
    label(Ctl::Label9, "Label9", 272, 8, 107, 30, "Вопрос №", comic(-21, Colour::WindowText, true)),
    label(Ctl::Label10, "Label10", 392, 8, 80, 30, "Label10", comic(-21, Colour::Red, true)),
    label(Ctl::Label12, "Label12", 216, 232, 268, 38, "Проверка закончена",
          comic(-27, Colour::Yellow, true)),
    label(Ctl::Label13, "Label13", 200, 280, 112, 27, "Вы набрали",
          comic(-19, Colour::WindowText, true)),
    label(Ctl::Label14, "Label14", 328, 280, 39, 30, "100", comic(-21, Colour::Red, true)),
    label(Ctl::Label15, "Label15", 392, 280, 80, 27, "балл(ов)",
          comic(-19, Colour::WindowText, true)),
    label(Ctl::Label16, "Label16", 288, 312, 20, 27, "из", comic(-19, Colour::WindowText, true)),
    label(Ctl::Label17, "Label17", 328, 312, 39, 30, "100", comic(-21, Colour::Red, true)),
    label(Ctl::Label18, "Label18", 208, 344, 142, 30,
          "Ваша оценка:", comic(-21, Colour::WindowText, true)),
    label(Ctl::Label19, "Label19", 368, 344, 80, 30, "Label19", comic(-21, Colour::Red, true)),
    label(Ctl::Label20, "Label20", 360, 376, 38, 13, "Label20", kWindow),
    label(Ctl::Label21, "Label21", 232, 376, 119, 13, "Время на все вопросы:", kWindow),
    label(Ctl::Label23, "Label23", 232, 392, 98, 13, "Времени осталось:", kWindow),
    label(Ctl::Label24, "Label24", 424, 376, 21, 13, "сек.", kWindow),
    label(Ctl::Label25, "Label25", 424, 392, 21, 13, "сек.", kWindow),
    label(Ctl::Label22, "Label22", 360, 392, 38, 13, "Label22", kWindow),
    ControlRow{Ctl::Image1, "Image1", Kind::Image, false, 952, 80, 65, 265, nullptr, kNone, true,
               true, Cursor::Default, -1, true, false, Colour::None, 0},
    windowed(Ctl::Panel1, "Panel1", Kind::Panel, 24, 40, 633, 161, "", kWindow, false, true,
             Cursor::Cross, 2, Colour::HotLight),
    textRow(Ctl::Label1, "Label1", 8, 16),
    textRow(Ctl::Label3, "Label3", 8, 48),
    textRow(Ctl::Label4, "Label4", 8, 64),
    textRow(Ctl::Label5, "Label5", 8, 80),
    textRow(Ctl::Label6, "Label6", 8, 96),
    textRow(Ctl::Label7, "Label7", 8, 112),
    textRow(Ctl::Label8, "Label8", 11, 128),
    textRow(Ctl::Label2, "Label2", 8, 32),
    windowed(Ctl::ProgressBar1, "ProgressBar1", Kind::ProgressBar, 200, 408, 273, 33, nullptr,
             kNone, false, true, Cursor::No, 15),
    windowed(Ctl::CheckBox1, "CheckBox1", Kind::CheckBox, 64, 216, 497, 49, "CheckBox1", kOption,
             false, true, Cursor::Hand, 3),
    windowed(Ctl::RadioButton1, "RadioButton1", Kind::RadioButton, 64, 224, 553, 33, "RadioButton1",
             kOption, false, true, Cursor::Default, 11),
    windowed(Ctl::Button1, "Button1", Kind::PushButton, 48, 408, 145, 33, "Вперед",
             comic(-21, Colour::Red, true), false, true, Cursor::Hand, 0),
    windowed(Ctl::Button3, "Button3", Kind::PushButton, 480, 408, 137, 33, "Выход",
             comic(-21, Colour::Black, true), false, true, Cursor::Hand, 1),
    windowed(Ctl::CheckBox2, "CheckBox2", Kind::CheckBox, 64, 264, 513, 33, "CheckBox2", kOption,
             false, true, Cursor::Hand, 4),
    windowed(Ctl::CheckBox3, "CheckBox3", Kind::CheckBox, 64, 304, 505, 33, "CheckBox3", kOption,
             false, true, Cursor::Hand, 5),
    windowed(Ctl::CheckBox4, "CheckBox4", Kind::CheckBox, 64, 344, 513, 33, "CheckBox4", kOption,
             false, true, Cursor::Hand, 6),
    windowed(Ctl::Button2, "Button2", Kind::PushButton, 256, 405, 145, 33, "Заново",
             comic(-21, Colour::Red, true), false, true, Cursor::Hand, 7),
    windowed(Ctl::Button4, "Button4", Kind::PushButton, 184, 384, 305, 33, "Начать проверку знаний",
             comic(-21, Colour::WindowText, true), true, false, Cursor::Hand, 8),
    windowed(Ctl::MediaPlayer1, "MediaPlayer1", Kind::MediaPlayer, 952, 528, 253, 30, nullptr,
             kNone, false, true, Cursor::Default, 10),
    windowed(Ctl::RadioButton2, "RadioButton2", Kind::RadioButton, 64, 264, 553, 33, "RadioButton1",
             kOption, false, true, Cursor::Hand, 12),
    windowed(Ctl::RadioButton3, "RadioButton3", Kind::RadioButton, 64, 304, 553, 33, "RadioButton1",
             kOption, false, true, Cursor::Hand, 13),
    windowed(Ctl::RadioButton4, "RadioButton4", Kind::RadioButton, 64, 344, 553, 25, "RadioButton1",
             kOption, false, true, Cursor::Hand, 14),
    windowed(Ctl::OleContainer1, "OleContainer1", Kind::OleContainer, 0, -8, 644, 511, nullptr,
             kNone, true, false, Cursor::Default, 9, Colour::Black),
    windowed(Ctl::ed_text, "ed_text", Kind::Edit, 168, 256, 377, 37, "ED_TEXT",
             comic(-21, Colour::Red), false, true, Cursor::IBeam, 16),
    timer(Ctl::Timer1, "Timer1", 1000),
    timer(Ctl::Timer2, "Timer2", 1000),
    // The repaint timer waits one frame after a change before it repaints; it runs only
    // while a repaint is due.
    timer(Ctl::inval, "inval", 16),
}};

// Compares each row's id with its position. Label9 is enumerator 8, so its row must be at position
// 8. A row left out is caught too: the array's unfilled tail is zeroed, which gives it the id of
// var_4, valid at position 0 alone.
constexpr bool inCreationOrder() {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (index(kControls[i].id) != i)
            return false;
    return true;
}
// Without this check a misplaced row would still compile, and row() would quietly return another
// control's settings.
static_assert(inCreationOrder(), "the layout rows follow the order of Ctl");

} // namespace

// The table lives as long as the program, so the reference may be kept. Position i in it belongs
// to the enumerator with value i.
const std::array<ControlRow, kControlCount>& controls() {
    return kControls;
}

// A direct array access with no search and no range check, so `c` must be a declared enumerator.
// For Ctl::Label9 it reads element 8, whose left is 272.
const ControlRow& row(Ctl c) {
    return kControls[index(c)];
}

} // namespace layout
