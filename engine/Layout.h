#pragma once

#include <array>
#include <cstddef>

// The controls of the main window, in creation order.
enum class Ctl {
    var_4,
    var_3,
    var_2,
    var_1,
    soo_4,
    soo_3,
    soo_2,
    soo_1,
    Label9,
    Label10,
    Label12,
    Label13,
    Label14,
    Label15,
    Label16,
    Label17,
    Label18,
    Label19,
    Label20,
    Label21,
    Label23,
    Label24,
    Label25,
    Label22,
    Image1,
    Panel1,
    Label1,
    Label3,
    Label4,
    Label5,
    Label6,
    Label7,
    Label8,
    Label2,
    ProgressBar1,
    CheckBox1,
    RadioButton1,
    Button1,
    Button3,
    CheckBox2,
    CheckBox3,
    CheckBox4,
    Button2,
    Button4,
    MediaPlayer1,
    RadioButton2,
    RadioButton3,
    RadioButton4,
    OleContainer1,
    ed_text,
    Timer1,
    Timer2,
    inval,
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Ctl::inval) + 1;

constexpr std::size_t index(Ctl c) {
    return static_cast<std::size_t>(c);
}

enum class Kind {
    Label,
    Image,
    Panel,
    ProgressBar,
    CheckBox,
    RadioButton,
    PushButton,
    MediaPlayer,
    OleContainer,
    Edit,
    Timer
};

// Fixed colours and the system colours the window system supplies.
enum class Colour { None, Black, White, Red, Navy, Yellow, HotLight, Window, WindowText };

enum class Cursor { Default, Hand, Cross, No, IBeam };

struct FontStyle {
    const char* family = nullptr; // nullptr: the window font
    int height = 0;               // negative: character height in pixels without leading
    bool bold = false;
    Colour colour = Colour::None;
};

// One row of the main window's layout: the state of a control when the window is built. A row
// names the fields that differ from these defaults.
struct ControlRow {
    Ctl id;
    const char* name;
    Kind kind;
    bool inPanel = false; // parent is Panel1 rather than the window
    int left = 0, top = 0, width = 0, height = 0;
    const char* caption = nullptr; // UTF-8; nullptr for controls without one
    FontStyle font{};              // no family: the window font
    bool visible = false;
    bool enabled = true;
    Cursor cursor = Cursor::Default;
    int tabOrder = -1;                // -1: not in the tab order
    bool transparent = false;         // labels: the window shows through around the text
    bool rightJustified = false;      // labels: keep the right edge when resized
    Colour background = Colour::None; // Colour::None: the parent's
    int interval = 0;                 // timers: milliseconds
};

namespace layout {

inline constexpr int kBuildWidth = 692;
inline constexpr int kHeight = 446;
inline constexpr int kIntroWidth = 640;
inline constexpr int kWorkWidth = 688;
// 14643094 as a colour word: red 150, green 111, blue 223.
inline constexpr unsigned kWindowRgb = 0x966FDF;
inline constexpr const char* kWindowCaption = "Мирабор";
inline constexpr FontStyle kWindowFont{"MS Sans Serif", -11, false, Colour::WindowText};

const std::array<ControlRow, kControlCount>& controls();
const ControlRow& row(Ctl c);

// The controls of one role, in order 1 to 4 (or 1 to 8 for the question rows).
inline constexpr std::array<Ctl, 8> kTextRows{Ctl::Label1, Ctl::Label2, Ctl::Label3, Ctl::Label4,
                                              Ctl::Label5, Ctl::Label6, Ctl::Label7, Ctl::Label8};
inline constexpr std::array<Ctl, 4> kCheckBoxes{Ctl::CheckBox1, Ctl::CheckBox2, Ctl::CheckBox3,
                                                Ctl::CheckBox4};
inline constexpr std::array<Ctl, 4> kRadioButtons{Ctl::RadioButton1, Ctl::RadioButton2,
                                                  Ctl::RadioButton3, Ctl::RadioButton4};
inline constexpr std::array<Ctl, 4> kLeftItems{Ctl::soo_1, Ctl::soo_2, Ctl::soo_3, Ctl::soo_4};
inline constexpr std::array<Ctl, 4> kRightItems{Ctl::var_1, Ctl::var_2, Ctl::var_3, Ctl::var_4};
inline constexpr std::array<Ctl, 8> kResults{Ctl::Label12, Ctl::Label13, Ctl::Label14,
                                             Ctl::Label15, Ctl::Label16, Ctl::Label17,
                                             Ctl::Label18, Ctl::Label19};
inline constexpr std::array<Ctl, 7> kTimeDisplay{Ctl::Label20,     Ctl::Label21, Ctl::Label22,
                                                 Ctl::Label23,     Ctl::Label24, Ctl::Label25,
                                                 Ctl::ProgressBar1};

} // namespace layout
