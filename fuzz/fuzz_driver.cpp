// The step driver on any question file: the start, forward presses with answers set, the
// restart, ticks of the countdown, the exit and a new sign-in, in an order the input picks.
// Failures the program reports (input/output and floating-point errors) are expected; any
// other exception, a crash, undefined behaviour or a hang is a finding.
//
// Input: the question file, then at its end the steps (libFuzzer's FuzzedDataProvider takes
// numbers from the end). Every file is written in a temporary directory made at start-up.
#include "AnswerCheck.h"
#include "Fakes.h"
#include "FuzzSupport.h"
#include "IoError.h"
#include "LogWriter.h"
#include "Session.h"
#include "StepDriver.h"
#include "TimeLimit.h"

#include <QTemporaryDir>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<QTemporaryDir> workDir;

std::string folder() {
    return workDir->path().toLocal8Bit().toStdString();
}

void writeFile(const char* name, const std::string& bytes) {
    std::ofstream(inFolder(folder(), name), std::ios::binary | std::ios::trunc) << bytes;
}

enum class Step { Start, Forward, Restart, Ticks, Exit, SignIn };

struct Action {
    Step step;
    int value; // the answer's bits, or how many ticks
};

// Sets an answer on screen as the pupil could: ticks, a radio button, typed text, pairs.
void answer(Session& s, int bits) {
    for (size_t i = 0; i < 4; ++i) {
        s.window.recordChecked(layout::kCheckBoxes[i], bits >> i & 1);
        s.window.recordChecked(layout::kRadioButtons[i], (bits >> 4 & 3) == static_cast<int>(i));
    }
    s.window.recordText(Ctl::ed_text, bits >> 6 & 1 ? s.state.right_text : Bytes("?"));
    TestState& t = s.state;
    t.pair_count = bits >> 7 & 3;
    for (int k = 0; k < t.pair_count; ++k)
        t.picked_pairs[static_cast<size_t>(k)] =
            bits >> 9 & 1 ? t.key_pairs[static_cast<size_t>(k)]
                          : ItemPair{t.key_pairs[static_cast<size_t>(k)].left, "x"};
}

// Runs one step as the window's event gate does: a reported failure ends the step.
template <typename F> void guarded(F step) {
    try {
        step();
    } catch (const IoError&) {
    } catch (const FloatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workDir = std::make_unique<QTemporaryDir>();
    FUZZ_CHECK(workDir->isValid());
    // The directory goes when the process ends normally; libFuzzer ends by exit().
    std::atexit([] { workDir.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int settings = in.ConsumeIntegralInRange(0, 3);
    std::vector<int> draws;
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
        draws.push_back(in.ConsumeIntegralInRange(0, 5));
    std::vector<Action> actions;
    for (int n = in.ConsumeIntegralInRange(0, 24); n > 0; --n) {
        const auto step = static_cast<Step>(in.ConsumeIntegralInRange(0, 5));
        actions.push_back({step, in.ConsumeIntegralInRange(0, 1023)});
    }
    writeFile(files::kQuestions, in.ConsumeRemainingBytesAsString());
    const char* const confs[] = {"but2=1\r\nclose;\r\n", "but2=0\r\nclose;\r\n", "", nullptr};
    if (confs[settings])
        writeFile(files::kSettings, confs[settings]);
    else
        ::unlink(inFolder(folder(), files::kSettings).c_str());
    writeFile(files::kResultsLog, "");

    FixedMeasure measure;
    WindowModel window(&measure);
    LogWriter log;
    ScriptedRandom random;
    random.values.assign(draws.begin(), draws.end());
    Session s(folder(), window, log, random);
    guarded([&] { log.open_log(s.path(files::kResultsLog)); });

    window.setEnabled(Ctl::Button4, true); // as the intro hand-over leaves it

    // A button is pressed only while it is shown, as on screen.
    auto shown = [&](Ctl button) { return window[button].visible && window[button].enabled; };
    for (const Action& a : actions) {
        switch (a.step) {
        case Step::Start:
            if (shown(Ctl::Button4))
                guarded([&] { Button4Click(s); });
            break;
        case Step::Forward:
            answer(s, a.value);
            if (shown(Ctl::Button1))
                guarded([&] { Button1Click(s); });
            break;
        case Step::Restart:
            if (shown(Ctl::Button2))
                guarded([&] { Button2Click(s); });
            break;
        case Step::Ticks:
            for (int i = 0; i <= a.value % 100; ++i)
                guarded([&] { Timer1Timer(s); });
            break;
        case Step::Exit:
            guarded([&] {
                s.question_reader.close();
                log.close_log();
            });
            break;
        case Step::SignIn:
            guarded([&] {
                log.open_log(s.path(files::kResultsLog));
                log.log_line("A");
            });
            break;
        }
        (void)window.takeChanges();
        FUZZ_CHECK(s.state.score >= 0); // points are only ever added
    }
    guarded([&] { log.close_log(); });
    return 0;
}
