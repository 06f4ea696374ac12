/*
 * Builds the main window and the sign-in dialog without showing them, and checks each against
 * values written out by hand. One table holds a row for each control of the main window; the build
 * test takes it row by row and compares the widget, the table and the model the engine works on.
 * The stacking and tab tests derive their expected orders from the same table, so a changed row
 * can move several results. A row's position doubles as its control's id, which makes the order of
 * rows part of the data. The remaining tests click or type into a fresh window and look at both
 * the widget and the model.
 */
#include "AppRig.h"
#include "CaptionLabel.h"
#include "Cp1251.h"
#include "EventGate.h"
#include "MainWindow.h"
#include "Program.h"
#include "SignInDialog.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// The main window's controls as they stand once the window is built, written out here on their
// own so that the build can be checked against them.

enum class K {
    Label,
    Image,
    Panel,
    ProgressBar,
    CheckBox,
    RadioButton,
    PushButton,
    // Built as a bare QWidget, like the image and the OLE container, so the build test compares
    // its exact class name.
    MediaPlayer,
    OleContainer,
    Edit,
    // Has no widget: the build test reads it through window.timer(), and the stacking test skips
    // it.
    Timer
};

// Black to Yellow are fixed RGB values. HotLight, Window and WindowText are looked up in the
// palette of the machine the test runs on, so their values differ between desktops.
enum class Col { None, Black, Red, Navy, Yellow, HotLight, Window, WindowText };

// These enums are unscoped so that the table can write OnForm, Hidden or Opaque bare; their
// enumerators therefore share the namespace and must not clash.
enum Parent { OnForm, OnPanel };
enum Shown { Hidden, Visible };
enum Usable { Disabled, Enabled };
enum Fill { Opaque, Transparent };
enum Justify { LeftJ, RightJ };

// The font a control should end up with. A null family switches off all font and text colour
// checks for the row.
struct Font {
    const char* family; // nullptr: the control has no font
    // Negative, and the negated value is the pixel size: -17 is expected as a pixelSize() of 17.
    int height;
    bool bold;
    Col colour;
};

// For controls that show no text of their own here: the image, the progress bar, the media player,
// the OLE container and the timers.
constexpr Font kNone{nullptr, 0, false, Col::None};
constexpr Font kWindowFont{"MS Sans Serif", -11, false, Col::WindowText};
constexpr Font comic(int height, Col colour) {
    return {"Comic Sans MS", height, false, colour};
}
constexpr Font comicBold(int height, Col colour) {
    return {"Comic Sans MS", height, true, colour};
}
// The font of the labels on Panel1, regular weight at 13 pixels.
constexpr Font sans13(Col colour) {
    return {"MS Sans Serif", -13, false, colour};
}

// Marks labels, the image and the timers, which have no tab number. It lies below 0 because 0 is a
// real number, that of Button1.
constexpr int kNoTab = -1;

// One control as it should stand after the build. The fields follow the columns of the table
// below, and the rows are filled by position, so a field moved here must move in every row too.
struct Row {
    const char* name;
    K kind;
    Parent parent;
    // Relative to the parent, so the labels on Panel1 count from the panel's corner. For a label
    // the width matters when it is right-justified, to find its right edge; its height is not
    // compared, since labels are sized by their text.
    int left, top, width, height;
    const char* caption; // UTF-8; nullptr: none
    Font font;
    Shown visible;
    Usable enabled;
    Cursor cursor;
    // Kept for controls the Tab key does not reach as well: Panel1, OleContainer1 and MediaPlayer1
    // have 2, 9 and 10, and takesTabFocus() leaves them out.
    int tab;
    // Compared for labels and the image; for other kinds the column has no effect on the result.
    Fill fill;
    // Tells which edge of a label stays put when its text measures wider or narrower than the
    // listed width.
    Justify justify;
    Col colour; // the control's own colour; None: its parent's
    // In milliseconds, and 0 for everything that is not a timer.
    int interval;
};

// Short names that keep the cursor column of the table narrow.
constexpr Cursor Def = Cursor::Default;
constexpr Cursor Hand = Cursor::Hand;

// clang-format off
const std::vector<Row> kRows{
    // name          kind            parent   L    T    W    H    caption                   font                            vis      enabled   cursor         tab     fill         just    colour         interval
    {"var_4",        K::Label,       OnForm,  392, 344, 46,  24,  "var_4",                  comic(-17, Col::Black),         Hidden,  Enabled,  Def,           kNoTab, Transparent, LeftJ,  Col::None,     0},
    {"var_3",        K::Label,       OnForm,  392, 304, 46,  24,  "var_3",                  comic(-17, Col::Black),         Hidden,  Enabled,  Def,           kNoTab, Transparent, LeftJ,  Col::None,     0},
    {"var_2",        K::Label,       OnForm,  392, 264, 46,  24,  "var_2",                  comic(-17, Col::Black),         Hidden,  Enabled,  Def,           kNoTab, Transparent, LeftJ,  Col::None,     0},
    {"var_1",        K::Label,       OnForm,  392, 224, 44,  24,  "var_1",                  comic(-17, Col::Black),         Hidden,  Enabled,  Def,           kNoTab, Transparent, LeftJ,  Col::None,     0},
    {"soo_4",        K::Label,       OnForm,  252, 344, 49,  24,  "soo_4",                  comic(-17, Col::Navy),          Hidden,  Enabled,  Def,           kNoTab, Transparent, RightJ, Col::None,     0},
    {"soo_3",        K::Label,       OnForm,  252, 304, 49,  24,  "soo_3",                  comic(-17, Col::Navy),          Hidden,  Enabled,  Def,           kNoTab, Transparent, RightJ, Col::None,     0},
    {"soo_2",        K::Label,       OnForm,  252, 264, 49,  24,  "soo_2",                  comic(-17, Col::Navy),          Hidden,  Enabled,  Def,           kNoTab, Transparent, RightJ, Col::None,     0},
    {"soo_1",        K::Label,       OnForm,  251, 224, 47,  24,  "soo_1",                  comic(-17, Col::Navy),          Hidden,  Enabled,  Hand,          kNoTab, Transparent, RightJ, Col::None,     0},
    {"Label9",       K::Label,       OnForm,  272, 8,   107, 30,  "Вопрос №",               comicBold(-21, Col::WindowText), Hidden, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label10",      K::Label,       OnForm,  392, 8,   80,  30,  "Label10",                comicBold(-21, Col::Red),       Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label12",      K::Label,       OnForm,  216, 232, 268, 38,  "Проверка закончена",     comicBold(-27, Col::Yellow),    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label13",      K::Label,       OnForm,  200, 280, 112, 27,  "Вы набрали",             comicBold(-19, Col::WindowText), Hidden, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label14",      K::Label,       OnForm,  328, 280, 39,  30,  "100",                    comicBold(-21, Col::Red),       Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label15",      K::Label,       OnForm,  392, 280, 80,  27,  "балл(ов)",               comicBold(-19, Col::WindowText), Hidden, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label16",      K::Label,       OnForm,  288, 312, 20,  27,  "из",                     comicBold(-19, Col::WindowText), Hidden, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label17",      K::Label,       OnForm,  328, 312, 39,  30,  "100",                    comicBold(-21, Col::Red),       Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label18",      K::Label,       OnForm,  208, 344, 142, 30,  "Ваша оценка:",           comicBold(-21, Col::WindowText), Hidden, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label19",      K::Label,       OnForm,  368, 344, 80,  30,  "Label19",                comicBold(-21, Col::Red),       Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label20",      K::Label,       OnForm,  360, 376, 38,  13,  "Label20",                kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label21",      K::Label,       OnForm,  232, 376, 119, 13,  "Время на все вопросы:",  kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label23",      K::Label,       OnForm,  232, 392, 98,  13,  "Времени осталось:",      kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label24",      K::Label,       OnForm,  424, 376, 21,  13,  "сек.",                   kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label25",      K::Label,       OnForm,  424, 392, 21,  13,  "сек.",                   kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Label22",      K::Label,       OnForm,  360, 392, 38,  13,  "Label22",                kWindowFont,                    Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     0},
    {"Image1",       K::Image,       OnForm,  952, 80,  65,  265, nullptr,                  kNone,                          Visible, Enabled,  Def,           kNoTab, Transparent, LeftJ,  Col::None,     0},
    {"Panel1",       K::Panel,       OnForm,  24,  40,  633, 161, "",                       kWindowFont,                    Hidden,  Enabled,  Cursor::Cross, 2,      Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label1",       K::Label,       OnPanel, 8,   16,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label3",       K::Label,       OnPanel, 8,   48,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label4",       K::Label,       OnPanel, 8,   64,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label5",       K::Label,       OnPanel, 8,   80,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label6",       K::Label,       OnPanel, 8,   96,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label7",       K::Label,       OnPanel, 8,   112, 3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label8",       K::Label,       OnPanel, 11,  128, 3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"Label2",       K::Label,       OnPanel, 8,   32,  3,   16,  "",                       sans13(Col::Window),            Visible, Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::HotLight, 0},
    {"ProgressBar1", K::ProgressBar, OnForm,  200, 408, 273, 33,  nullptr,                  kNone,                          Hidden,  Enabled,  Cursor::No,    15,     Opaque,      LeftJ,  Col::None,     0},
    {"CheckBox1",    K::CheckBox,    OnForm,  64,  216, 497, 49,  "CheckBox1",              comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          3,      Opaque,      LeftJ,  Col::None,     0},
    {"RadioButton1", K::RadioButton, OnForm,  64,  224, 553, 33,  "RadioButton1",           comicBold(-19, Col::WindowText), Hidden, Enabled,  Def,           11,     Opaque,      LeftJ,  Col::None,     0},
    {"Button1",      K::PushButton,  OnForm,  48,  408, 145, 33,  "Вперед",                 comicBold(-21, Col::Red),       Hidden,  Enabled,  Hand,          0,      Opaque,      LeftJ,  Col::None,     0},
    {"Button3",      K::PushButton,  OnForm,  480, 408, 137, 33,  "Выход",                  comicBold(-21, Col::Black),     Hidden,  Enabled,  Hand,          1,      Opaque,      LeftJ,  Col::None,     0},
    {"CheckBox2",    K::CheckBox,    OnForm,  64,  264, 513, 33,  "CheckBox2",              comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          4,      Opaque,      LeftJ,  Col::None,     0},
    {"CheckBox3",    K::CheckBox,    OnForm,  64,  304, 505, 33,  "CheckBox3",              comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          5,      Opaque,      LeftJ,  Col::None,     0},
    {"CheckBox4",    K::CheckBox,    OnForm,  64,  344, 513, 33,  "CheckBox4",              comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          6,      Opaque,      LeftJ,  Col::None,     0},
    {"Button2",      K::PushButton,  OnForm,  256, 405, 145, 33,  "Заново",                 comicBold(-21, Col::Red),       Hidden,  Enabled,  Hand,          7,      Opaque,      LeftJ,  Col::None,     0},
    {"Button4",      K::PushButton,  OnForm,  184, 384, 305, 33,  "Начать проверку знаний", comicBold(-21, Col::WindowText), Visible, Disabled, Hand,         8,      Opaque,      LeftJ,  Col::None,     0},
    {"MediaPlayer1", K::MediaPlayer, OnForm,  952, 528, 253, 30,  nullptr,                  kNone,                          Hidden,  Enabled,  Def,           10,     Opaque,      LeftJ,  Col::None,     0},
    {"RadioButton2", K::RadioButton, OnForm,  64,  264, 553, 33,  "RadioButton1",           comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          12,     Opaque,      LeftJ,  Col::None,     0},
    {"RadioButton3", K::RadioButton, OnForm,  64,  304, 553, 33,  "RadioButton1",           comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          13,     Opaque,      LeftJ,  Col::None,     0},
    {"RadioButton4", K::RadioButton, OnForm,  64,  344, 553, 25,  "RadioButton1",           comicBold(-19, Col::WindowText), Hidden, Enabled,  Hand,          14,     Opaque,      LeftJ,  Col::None,     0},
    {"OleContainer1", K::OleContainer, OnForm, 0,  -8,  644, 511, nullptr,                  kNone,                          Visible, Disabled, Def,           9,      Opaque,      LeftJ,  Col::Black,    0},
    {"ed_text",      K::Edit,        OnForm,  168, 256, 377, 37,  "ED_TEXT",                comic(-21, Col::Red),           Hidden,  Enabled,  Cursor::IBeam, 16,     Opaque,      LeftJ,  Col::None,     0},
    {"Timer1",       K::Timer,       OnForm,  0,   0,   0,   0,   nullptr,                  kNone,                          Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     1000},
    {"Timer2",       K::Timer,       OnForm,  0,   0,   0,   0,   nullptr,                  kNone,                          Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     1000},
    {"inval",        K::Timer,       OnForm,  0,   0,   0,   0,   nullptr,                  kNone,                          Hidden,  Enabled,  Def,           kNoTab, Opaque,      LeftJ,  Col::None,     16},
};
// clang-format on

const QColor kWindowColour(150, 111, 223);

// Turns a table colour into the one expected on this machine. The palette is asked on each call,
// so the system colours are those of the running application. None gives an invalid QColor; the
// callers here settle that case before they call.
QColor colourOf(Col colour) {
    const QPalette system = QGuiApplication::palette();
    switch (colour) {
    case Col::Black:
        return QColor(0, 0, 0);
    case Col::Red:
        return QColor(255, 0, 0);
    case Col::Navy:
        return QColor(0, 0, 128);
    case Col::Yellow:
        return QColor(255, 255, 0);
    case Col::HotLight:
        return system.color(QPalette::Link);
    case Col::Window:
        return system.color(QPalette::Base);
    case Col::WindowText:
        return system.color(QPalette::WindowText);
    case Col::None:
        break;
    }
    return QColor();
}

// The class a control must be or derive from, for QObject::inherits(). The last four kinds fall
// through to "QWidget", which any widget would satisfy, so controlAtBuild() handles them apart:
// three by exact class name, and the timers before it gets this far.
const char* className(K kind) {
    switch (kind) {
    case K::Label:
        return "CaptionLabel";
    case K::Panel:
        return "QFrame";
    case K::ProgressBar:
        return "QProgressBar";
    case K::CheckBox:
        return "QCheckBox";
    case K::RadioButton:
        return "QRadioButton";
    case K::PushButton:
        return "QPushButton";
    case K::Edit:
        return "QLineEdit";
    case K::Image:
    case K::MediaPlayer:
    case K::OleContainer:
    case K::Timer:
        break;
    }
    return "QWidget";
}

// The Qt shape for a cursor of the table. controlAtBuild() treats Default separately, because
// there it means that the control sets no cursor of its own.
Qt::CursorShape shapeOf(Cursor cursor) {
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

// Splits the form's children into the two groups stackingOrder() expects. A timer would count as
// windowed here, so callers must drop timers first.
bool isWindowed(K kind) {
    return kind != K::Label && kind != K::Image;
}

// The controls a pupil reaches with the Tab key.
bool takesTabFocus(K kind) {
    // Chosen by kind and not by tab number, since the panel, the media player and the OLE
    // container have numbers too. Four buttons, four check boxes, four radio buttons, the bar and
    // the edit box make the 14 that tabOrder() counts.
    return kind == K::PushButton || kind == K::CheckBox || kind == K::RadioButton ||
           kind == K::ProgressBar || kind == K::Edit;
}

// Names of the direct child widgets from the bottom of the stack to the top, as
// QObject::children() keeps them: a widget created or raised later comes later. Children that are
// not widgets, such as timers, are passed over.
QStringList widgetChildren(const QWidget* parent) {
    QStringList names;
    for (const QObject* child : parent->children())
        if (child->isWidgetType())
            names << child->objectName();
    return names;
}

} // namespace

// Lets addColumn<Row>() and QFETCH carry a whole Row. The macro specialises a Qt template, so it
// has to stand at global scope, after Row is defined and before the first use.
Q_DECLARE_METATYPE(Row)

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlAtBuild_data();
    void controlAtBuild();
    void windowAtBuild();
    void stackingOrder();
    void tabOrder();
    void radioButtonsFormOneGroup();
    void typedAnswerTurnsUpperCase();
    void signInDialog();
};

// Qt Test runs this slot once before all others, so the font substitutes are in place before any
// window is built and any caption measured. If it fails, the other tests are not run.
void TestLayout::initTestCase() {
    installFontSubstitutes();
    // 50 widgets and 3 timers. A row lost or added by accident would shift the id of every row
    // after it, so the count is checked before the rows are used.
    QCOMPARE(kRows.size(), size_t{53});
}

// Makes one run of controlAtBuild() for each table row, named after the control, so a failure
// names the control at once. The position goes along because the row itself does not hold its id.
void TestLayout::controlAtBuild_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<Row>("row");
    for (size_t i = 0; i < kRows.size(); ++i)
        QTest::newRow(kRows[i].name) << static_cast<int>(i) << kRows[i];
}

// Checks one control three ways: the widget against its row, then the model's state against the
// row, and last the model's geometry against the widget's. Each run builds its own window, so
// nothing carries over from one control to the next.
void TestLayout::controlAtBuild() {
    QFETCH(int, position);
    QFETCH(Row, row);
    // Holds as long as the rows stand in the order of Ctl: row 0, var_4, is taken as the control
    // with value 0. A row out of place shows up in the objectName comparison below.
    const Ctl id = static_cast<Ctl>(position);
    const QString name = QString::fromUtf8(row.name);
    MainWindow window(QDir::tempPath()); // opens no file
    const ControlState& state = window.model()[id];

    QCOMPARE(state.enabled, row.enabled == Enabled);
    // Timers have no widget, so they are finished here, before window.control() is asked for one.
    if (row.kind == K::Timer) {
        const QTimer& timer = window.timer(id);
        QCOMPARE(timer.objectName(), name);
        QCOMPARE(timer.interval(), row.interval);
        // The repaint timer waits for a change; the other two tick from the start.
        QCOMPARE(timer.isActive(), id != Ctl::inval);
        // The repaint timer fires once for each start; the two one-second timers repeat.
        QCOMPARE(timer.isSingleShot(), id == Ctl::inval);
        return;
    }

    QWidget* w = window.control(id);
    QVERIFY(w != nullptr);
    QCOMPARE(w->objectName(), name);
    // inherits("QWidget") would accept every widget, so a plain QWidget is checked by its exact
    // class name. The other kinds go through inherits(), which also accepts a derived class.
    if (row.kind == K::Image || row.kind == K::MediaPlayer || row.kind == K::OleContainer)
        QCOMPARE(w->metaObject()->className(), "QWidget");
    else
        QVERIFY2(w->inherits(className(row.kind)), w->metaObject()->className());
    // A control on the panel must have Panel1 itself as its parent, and Panel1 must be a direct
    // child of the window; otherwise the listed coordinates would count from another corner.
    QWidget* parent = row.parent == OnPanel ? window.findChild<QWidget*>(QStringLiteral("Panel1"),
                                                                         Qt::FindDirectChildrenOnly)
                                            : &window;
    QVERIFY(parent != nullptr);
    QCOMPARE(w->parentWidget(), parent);

    // Position and size; labels follow their captions in the font this machine has.
    const QString caption = row.caption ? QString::fromUtf8(row.caption) : QString();
    if (row.kind == K::Label) {
        // The cast rests on the inherits() check above, which leaves the function when the class
        // does not fit.
        const auto* label = static_cast<const CaptionLabel*>(w);
        QCOMPARE(label->text(), caption);
        // An empty caption is measured as one space, so the labels on Panel1 keep a line's height
        // and a width above zero while they have no text.
        const QSize size = label->textSize(caption.isEmpty() ? QStringLiteral(" ") : caption);
        QVERIFY(size.width() > 0 && size.height() > 0);
        // A right-justified label keeps its right edge. soo_4 is listed at 252 with a width of 49,
        // so its edge is at 301; if the caption measures 60 pixels here, the label must start at
        // 241.
        const int left = row.justify == RightJ ? row.left + row.width - size.width() : row.left;
        QCOMPARE(w->geometry(), QRect(QPoint(left, row.top), size));
    } else {
        QCOMPARE(w->geometry(), QRect(row.left, row.top, row.width, row.height));
    }

    if (row.font.family) {
        QCOMPARE(w->font().family(), QString::fromUtf8(row.font.family));
        QCOMPARE(w->font().pixelSize(), -row.font.height);
        QCOMPARE(w->font().bold(), row.font.bold);
        const QColor textColour = colourOf(row.font.colour);
        // QLineEdit draws its text with the Text role, while the other kinds compared here use
        // WindowText. Push buttons are left out of the colour comparison.
        if (row.kind == K::Edit)
            QCOMPARE(w->palette().color(QPalette::Text), textColour);
        else if (row.kind != K::PushButton)
            QCOMPARE(w->palette().color(QPalette::WindowText), textColour);
    }

    // Background.
    if (row.kind == K::Label || row.kind == K::Image)
        QCOMPARE(w->autoFillBackground(), row.fill == Opaque);
    // A transparent label paints no background, so its colour is not compared. None stands for the
    // parent's colour, which for these labels is the window's; the labels on Panel1 name the
    // panel's colour in their rows.
    if (row.kind == K::Label && row.fill == Opaque)
        QCOMPARE(w->palette().color(QPalette::Window),
                 row.colour == Col::None ? kWindowColour : colourOf(row.colour));
    if (row.kind == K::Panel || row.kind == K::OleContainer) {
        QVERIFY(w->autoFillBackground());
        QCOMPARE(w->palette().color(QPalette::Window), colourOf(row.colour));
    }

    // isHidden() and not isVisible(): the window has not been shown, so isVisible() would be false
    // for every control, while isHidden() tells whether this one was hidden itself.
    QCOMPARE(!w->isHidden(), row.visible == Visible);
    QCOMPARE(w->isEnabled(), row.enabled == Enabled);
    // Without WA_SetCursor a widget shows its parent's cursor, so the labels on Panel1 take the
    // panel's cross. Comparing the shape alone would not tell an inherited cursor from one the
    // control sets.
    if (row.cursor == Cursor::Default) {
        QVERIFY(!w->testAttribute(Qt::WA_SetCursor));
    } else {
        QVERIFY(w->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(w->cursor().shape(), shapeOf(row.cursor));
    }

    // What belongs to one kind alone. The casts are covered by the class check above.
    switch (row.kind) {
    case K::Panel: {
        const auto* panel = static_cast<const QFrame*>(w);
        QCOMPARE(panel->frameShape(), QFrame::Panel);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        QCOMPARE(panel->lineWidth(), 1);
        break;
    }
    case K::ProgressBar: {
        const auto* bar = static_cast<const QProgressBar*>(w);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 50);
        // A QProgressBar takes no focus unless told to, and tabOrder() expects to meet this one in
        // the chain.
        QVERIFY(bar->focusPolicy() & Qt::TabFocus);
        break;
    }
    case K::CheckBox: {
        const auto* box = static_cast<const QCheckBox*>(w);
        QCOMPARE(box->text(), caption);
        QVERIFY(!box->isChecked());
        QVERIFY(!box->isTristate());
        // Check boxes must stay independent, so that several options can be ticked at once; the
        // radio buttons below must exclude each other.
        QVERIFY(!box->autoExclusive());
        break;
    }
    case K::RadioButton: {
        const auto* radio = static_cast<const QRadioButton*>(w);
        QCOMPARE(radio->text(), caption);
        QVERIFY(!radio->isChecked());
        QVERIFY(radio->autoExclusive());
        break;
    }
    case K::PushButton:
        QCOMPARE(static_cast<const QPushButton*>(w)->text(), caption);
        break;
    case K::Edit:
        QCOMPARE(static_cast<const QLineEdit*>(w)->text(), caption);
        break;
    default:
        break;
    }

    // The model the engine works on says the same.
    QCOMPARE(cp1251::decode(state.caption), caption);
    QCOMPARE(state.visible, row.visible == Visible);
    QVERIFY(!state.checked);
    QCOMPARE(state.cursor, row.cursor);
    // Compared with the widget and not with the row: for labels the model has to hold the size
    // fitted to the text and, when right-justified, the shifted left edge.
    QCOMPARE(QRect(state.left, state.top, state.width, state.height), w->geometry());
}

// Checks the window itself: frameless, not yet shown, with its size, title, font and colours, and
// the same size and progress values in the model.
void TestLayout::windowAtBuild() {
    MainWindow window(QDir::tempPath()); // opens no file
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window.isWindow());
    QVERIFY(window.isHidden());
    // Image1 and MediaPlayer1 start at x = 952, so they lie beyond the right edge of a window this
    // wide.
    QCOMPARE(window.size(), QSize(692, 446));
    QCOMPARE(window.windowTitle(), QStringLiteral("Мирабор"));
    QCOMPARE(window.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(window.font().pixelSize(), 11);
    QVERIFY(!window.font().bold());
    QCOMPARE(window.palette().color(QPalette::WindowText), colourOf(Col::WindowText));
    QCOMPARE(window.palette().color(QPalette::Window), kWindowColour);
    QVERIFY(window.autoFillBackground());

    QCOMPARE(window.model().width(), 692);
    QCOMPARE(window.model().height(), 446);
    QVERIFY(!window.model().shown());
    QCOMPARE(window.model().progressMax(), 100);
    QCOMPARE(window.model().progressPosition(), 50);
    // No clip is named before the create handler runs.
    QVERIFY(window.player() == nullptr);
}

// Derives the expected order of children from the table and compares it for the form and for
// Panel1. Siblings later in the list are drawn over earlier ones, so a change in creation order
// can cover a control.
void TestLayout::stackingOrder() {
    MainWindow window(QDir::tempPath()); // opens no file
    // Labels and the image first, then every windowed control, each group in creation order.
    QStringList expectedForm, windowed, expectedPanel;
    for (const Row& row : kRows) {
        // Must come first: isWindowed() is true for a timer, while widgetChildren() does not list
        // any.
        if (row.kind == K::Timer)
            continue;
        if (row.parent == OnPanel)
            expectedPanel << QString::fromUtf8(row.name);
        else if (isWindowed(row.kind))
            windowed << QString::fromUtf8(row.name);
        else
            expectedForm << QString::fromUtf8(row.name);
    }
    // Now the labels and the image lie below every windowed control, whatever their places in the
    // table.
    expectedForm << windowed;
    QCOMPARE(widgetChildren(&window), expectedForm);
    const auto* panel =
        window.findChild<QWidget*>(QStringLiteral("Panel1"), Qt::FindDirectChildrenOnly);
    QVERIFY(panel != nullptr);
    QCOMPARE(widgetChildren(panel), expectedPanel);

    // The video surface covers the start button.
    const QWidget* button4 = window.control(Ctl::Button4);
    // childAt() returns the topmost child at the point that is not hidden. The button's centre is
    // (336, 400), inside the surface's 644 by 511 area from (0, -8), and the surface was created
    // after the button.
    QCOMPARE(window.childAt(button4->geometry().center()), window.control(Ctl::OleContainer1));
}

// Walks the window's focus chain once round and compares it with the tab numbers of the table.
// Hidden and disabled controls stay in the chain, so the window need not be shown.
void TestLayout::tabOrder() {
    MainWindow window(QDir::tempPath()); // opens no file
    // The pupil tabs through the buttons, boxes, bar and edit box in the order of their numbers.
    std::map<int, QString> byTab;
    for (const Row& row : kRows)
        if (row.tab != kNoTab && takesTabFocus(row.kind))
            byTab[row.tab] = QString::fromUtf8(row.name);
    // The map sorts by tab number, and two controls with the same number would share one entry, so
    // a duplicate makes the count fall below 14.
    QCOMPARE(byTab.size(), size_t{14});
    QStringList expected;
    for (const auto& entry : byTab)
        expected << entry.second;

    // The chain is a ring, so the walk has to start at the control with the lowest number for the
    // two lists to line up.
    QWidget* first = window.findChild<QWidget*>(expected.first(), Qt::FindDirectChildrenOnly);
    QVERIFY(first != nullptr);
    QStringList visited;
    QWidget* w = first;
    int steps = 0;
    do {
        // The chain also holds the window, the labels and the panel with its children; direct
        // children that accept Tab are kept.
        if (w->parentWidget() == &window && (w->focusPolicy() & Qt::TabFocus))
            visited << w->objectName();
        // The walk ends when it is back at the first control. The limit of 1000 steps ends the
        // test even if the chain never leads back there.
        w = w->nextInFocusChain();
    } while (w != first && ++steps < 1000);
    QCOMPARE(visited, expected);
}

// Clicking a second radio button must clear the first, while two ticked check boxes must both stay
// on. After the clicks each group is checked in the widgets and in the model, so the model has to
// follow a button cleared by its neighbour as well as the one clicked.
void TestLayout::radioButtonsFormOneGroup() {
    MainWindow window(QDir::tempPath()); // opens no file
    auto* radio1 = static_cast<QRadioButton*>(window.control(Ctl::RadioButton1));
    auto* radio3 = static_cast<QRadioButton*>(window.control(Ctl::RadioButton3));
    radio1->click();
    QVERIFY(radio1->isChecked());
    radio3->click();
    for (Ctl c : {Ctl::RadioButton1, Ctl::RadioButton2, Ctl::RadioButton3, Ctl::RadioButton4}) {
        const bool on = c == Ctl::RadioButton3;
        QCOMPARE(static_cast<QRadioButton*>(window.control(c))->isChecked(), on);
        QCOMPARE(window.model()[c].checked, on);
    }

    static_cast<QCheckBox*>(window.control(Ctl::CheckBox1))->click();
    static_cast<QCheckBox*>(window.control(Ctl::CheckBox3))->click();
    for (Ctl c : {Ctl::CheckBox1, Ctl::CheckBox2, Ctl::CheckBox3, Ctl::CheckBox4}) {
        const bool on = c == Ctl::CheckBox1 || c == Ctl::CheckBox3;
        QCOMPARE(static_cast<QCheckBox*>(window.control(c))->isChecked(), on);
        QCOMPARE(window.model()[c].checked, on);
    }
}

// Types small Latin and Cyrillic letters into the answer box and expects capitals both on screen
// and in the model, which holds the text as code page 1251 bytes.
void TestLayout::typedAnswerTurnsUpperCase() {
    MainWindow window(QDir::tempPath()); // opens no file
    auto* edit = static_cast<QLineEdit*>(window.control(Ctl::ed_text));
    // The box starts with the caption ED_TEXT, which would otherwise stand in the result.
    edit->clear();
    typeText(edit, QStringLiteral("abc где"));
    QCOMPARE(edit->text(), QStringLiteral("ABC ГДЕ"));
    // Г, Д and Е in code page 1251.
    QCOMPARE(window.model()[Ctl::ed_text].caption, Bytes("ABC \xC3\xC4\xC5"));
}

// Checks the dialog's look, its three children and its keyboard order. OK is not pressed, so both
// callbacks can be empty. The gate is declared before the dialog and is therefore destroyed after
// it.
void TestLayout::signInDialog() {
    EventGate gate([] {});
    SignInDialog dialog(gate, [](const Bytes&) {});
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.size(), QSize(358, 77));
    // With minimum and maximum equal to the size, the dialog cannot be resized.
    QCOMPARE(dialog.minimumSize(), QSize(358, 77));
    QCOMPARE(dialog.maximumSize(), QSize(358, 77));
    QCOMPARE(dialog.palette().color(QPalette::Window), kWindowColour);
    QVERIFY(dialog.autoFillBackground());
    QCOMPARE(dialog.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(dialog.font().pixelSize(), 11);
    QVERIFY(!dialog.font().bold());
    QCOMPARE(widgetChildren(&dialog), utf8Lines({"Label1", "Edit1", "Button1"}));

    auto* label = dialog.findChild<CaptionLabel*>(QStringLiteral("Label1"));
    QVERIFY(label != nullptr);
    const QString prompt = QStringLiteral("Введите свою фамилию и класс...");
    QCOMPARE(label->text(), prompt);
    // The label's size follows the prompt in this machine's font, so it is measured here and not
    // written out.
    QCOMPARE(label->geometry(), QRect(QPoint(16, 8), label->textSize(prompt)));
    QVERIFY(label->autoFillBackground());
    QCOMPARE(label->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(label->font().pixelSize(), 11);
    QCOMPARE(label->palette().color(QPalette::WindowText), colourOf(Col::WindowText));

    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->geometry(), QRect(16, 32, 249, 21));
    QVERIFY(edit->text().isEmpty());
    // No length limit.
    QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
    QCOMPARE(edit->font().family(), QStringLiteral("MS Sans Serif"));
    typeText(edit, QStringLiteral("Иванов 5б"));
    // Unlike the answer box of the main window, this one keeps the letters as typed.
    QCOMPARE(edit->text(), QStringLiteral("Иванов 5б"));

    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("Button1"));
    QVERIFY(button != nullptr);
    QCOMPARE(button->geometry(), QRect(272, 32, 75, 25));
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QVERIFY(!button->isDefault());
    // A push button in a QDialog has autoDefault on unless it is switched off, and Enter in the
    // edit box would then press it.
    QVERIFY(!button->autoDefault());

    // Keyboard order: the edit box first, then OK.
    QStringList order;
    // Starts at the dialog and steps before it looks, so the dialog itself is not listed. The walk
    // ends on coming back to it; the limit of ten names stops a chain that keeps passing the same
    // controls.
    QWidget* w = &dialog;
    do {
        w = w->nextInFocusChain();
        if (w->parentWidget() == &dialog && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
    } while (w != &dialog && order.size() < 10);
    QCOMPARE(order, utf8Lines({"Edit1", "Button1"}));
}

// Supplies main() with an application object and runs the private slots. The .moc file is included
// after it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
