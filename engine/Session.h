#pragma once

#include "LogWriter.h"
#include "RandomSource.h"
#include "TestState.h"
#include "TextReader.h"
#include "WindowModel.h"

#include <string>
#include <utility>

// The fixed names of the files in the working directory.
namespace files {
inline constexpr const char* kQuestions = "QWST.TVX";
inline constexpr const char* kResultsLog = "PROFILE.pro";
inline constexpr const char* kSettings = "conf.cfg";
// The intro's picture, drawn over the window, and the one shown after it.
inline constexpr const char* kStartPicture = "start.bmp";
inline constexpr const char* kThenPicture = "then.bmp";
// The intro clip, played when it is there.
inline constexpr const char* kIntroClip = "Venom.wmv";
// The two pictures the window cannot start without.
inline constexpr const char* kPictures[] = {kStartPicture, kThenPicture};
} // namespace files

// `name` in `folder`; an empty folder leaves the name as it is.
inline std::string inFolder(const std::string& folder, const char* name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + '/' + name;
}

// Follows the keyword chain through the question file. The program runs without one; the
// question-file checker listens here to learn which routine read which line.
class ChainWatcher {
public:
    enum class Routine { what_style, KAKOJ_VOPROS, Napisatj_vopros, VARIANTJ_OTVETOV };

    virtual ~ChainWatcher() = default;
    // `advance` is about to run `routine`, with its keyword in `line`.
    virtual void routineStarts(Routine routine) = 0;
    // A line was read into `line`; `number` counts from 1 since the file was opened, reads past
    // the end included.
    virtual void lineRead(size_t number) = 0;
};

// Everything the test engine works on: the working folder, the test state, the model of the
// main window, the question file being read, the results log and the random source.
struct Session {
    Session(std::string folder, WindowModel& window, LogWriter& log, RandomSource& random)
        : folder(std::move(folder))
        , window(window)
        , log(log)
        , random(random) {}

    // The folder that holds the test's fixed files, in the file system's encoding; the engine
    // never looks at the process's current directory.
    std::string folder;

    TestState state;
    WindowModel& window;
    LogWriter& log;
    RandomSource& random;
    TextReader question_reader;
    ChainWatcher* watcher = nullptr;

    // Reads the next line of the question file into `line`.
    void readLine() {
        question_reader.readLine(state.line);
        if (watcher != nullptr)
            watcher->lineRead(question_reader.linesRead());
    }
    void routineStarts(ChainWatcher::Routine routine) {
        if (watcher != nullptr)
            watcher->routineStarts(routine);
    }

    // The path of one of the fixed files in the working folder.
    std::string path(const char* name) const { return inFolder(folder, name); }
};
