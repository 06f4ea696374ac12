#pragma once

#include "Fakes.h"
#include "LogWriter.h"
#include "Session.h"
#include "WorkDir.h"

#include <vector>

// The engine on a question file in a temporary working directory, with the default settings
// file, an empty results log opened as at sign-in, a fixed text measure and a scripted draw.
struct Rig {
    explicit Rig(const std::vector<const char*>& questions, bool openLog = true) {
        dir.writeLines("QWST.TVX", questions);
        dir.writeLines("conf.cfg", {"but2=1", "close;"});
        dir.write("PROFILE.pro", "");
        if (openLog)
            log.open_log(dir.file("PROFILE.pro"));
    }
    // The engine on a question file given as its bytes, with the settings lines given.
    Rig(const std::string& questionFile, const std::vector<const char*>& settings) {
        dir.write("QWST.TVX", questionFile);
        dir.writeLines("conf.cfg", settings);
        dir.write("PROFILE.pro", "");
        log.open_log(dir.file("PROFILE.pro"));
    }

    // The results log as it stands once the writer is closed, decoded for comparison.
    QString logText() {
        if (log.isOpen())
            log.close_log();
        return cp1251::decode(dir.read("PROFILE.pro"));
    }
    QString caption(Ctl c) const { return cp1251::decode(window[c].caption); }
    bool visible(Ctl c) const { return window[c].visible; }
    size_t linesRead() const { return s.question_reader.linesRead(); }

    WorkDir dir;
    FixedMeasure measure;
    WindowModel window{&measure};
    LogWriter log;
    ScriptedRandom random;
    Session s{dir.folder(), window, log, random};
};

// Lines of the results log as they appear in the file.
inline QString logLines(const std::vector<const char*>& lines) {
    return cp1251::decode(WorkDir::crlf(lines));
}
