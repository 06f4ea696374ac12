#include "TestEnd.h"

#include "IoError.h"
#include "LogLines.h"
#include "Session.h"
#include "TextReader.h"

#include <string>

namespace {

// Reads the settings file: "but2=1" offers the restart button, "close;" ends the settings.
// A file that lacks "close;" is read to its end, as if the line stood there.
void readSettings(Session& s) {
    TextReader settings;
    settings.open(s.path(files::kSettings));
    Bytes line;
    for (;;) {
        settings.readLine(line);
        if (line == "but2=1")
            s.window.show(Ctl::Button2);
        if (line == "close;" || settings.eof())
            break;
    }
    settings.close();
}

} // namespace

int gradeFor(std::int32_t score, std::int32_t question_count) {
    const std::int32_t maximum = question_count * 4;
    if (maximum == 0)
        throw FloatError(score == 0 ? "Invalid floating point operation"
                                    : "Floating point division by zero");
    const double percentage = static_cast<double>(score * 100) / maximum;
    if (percentage > 90)
        return 5;
    if (percentage > 70)
        return 4;
    if (percentage > 50)
        return 3;
    return 2;
}

void EXIT_1(Session& s) {
    TestState& t = s.state;
    WindowModel& w = s.window;
    for (Ctl c : layout::kCheckBoxes)
        w.hide(c);
    for (Ctl c : layout::kRadioButtons)
        w.hide(c);
    readSettings(s);
    for (Ctl c : layout::kResults)
        w.show(c);
    w.setCaption(Ctl::Label14, std::to_string(t.score));
    w.setCaption(Ctl::Label17, std::to_string(t.question_count * 4));
    const int grade = gradeFor(t.score, t.question_count);
    w.setCaption(Ctl::Label19, std::to_string(grade));
    for (Ctl c : {Ctl::Button1, Ctl::Label10, Ctl::Label9})
        w.hide(c);
    for (Ctl c : layout::kTextRows)
        w.setCaption(c, Bytes());
    for (Ctl c : layout::kTimeDisplay)
        w.hide(c);
    for (Ctl c : layout::kLeftItems)
        w.hide(c);
    for (Ctl c : layout::kRightItems)
        w.hide(c);
    // The results are on screen: from now on the countdown leaves this test alone.
    t.running = false;
    s.log.log_line(loglines::gradeLine(grade));
    s.log.endOfEntry();
}
