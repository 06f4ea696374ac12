#pragma once

#include "LogWriter.h"
#include "RandomSource.h"
#include "TestState.h"
#include "TextReader.h"
#include "WindowModel.h"

// Everything the test engine works on: the test state, the model of the main window, the
// question file being read, the results log and the random source.
struct Session {
    Session(WindowModel& window, LogWriter& log, RandomSource& random)
        : window(window)
        , log(log)
        , random(random) {}

    TestState state;
    WindowModel& window;
    LogWriter& log;
    RandomSource& random;
    TextReader question_reader;

    // Reads the next line of the question file into `line`.
    void readLine() { question_reader.readLine(state.line); }
};

// The fixed names of the files in the working directory.
namespace files {
inline constexpr const char* kQuestions = "QWST.TVX";
inline constexpr const char* kResultsLog = "PROFILE.pro";
inline constexpr const char* kSettings = "conf.cfg";
} // namespace files
