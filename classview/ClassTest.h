#pragma once

#include "Remark.h"

#include <QFileDevice>
#include <QString>
#include <QStringList>

// What putting a test into the lab folder came to.
struct ClassTestResult {
    bool placed = false; // the question file in the lab folder is the new test
    // Why it was refused: the reading's or the check's findings, one a line; or, once placed,
    // what the teacher should know (questions the conversion changed or left out, warnings).
    QStringList messages;
    QStringList added; // settings and pictures taken from the sample
    bool bank = false; // the file was a bank of another program, converted
    int found = 0;     // questions in the file, taken or not
    int taken = 0;     // questions that came into the test
    // Of the questions left out, those that fitting to four options (or four pairs) would bring
    // in; counted only when the bank was read without fitting.
    int fittable = 0;

    int leftOut() const { return found > taken ? found - taken : 0; }
};

// The mode of every file put into the lab folder: read by all, so that each computer's program
// (under a pupil's account) takes the test, written only by the teacher who put it there.
inline constexpr QFileDevice::Permissions kClassFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Puts a test into the lab folder for the class: a question file, or a GIFT, Aiken or Moodle XML
// bank converted as the converter converts it (with `import.fit`, as with its --fit). The test
// is checked with the checker's own code and refused when the check finds errors; otherwise it
// is written whole as the folder's question file, and the settings file and the two pictures
// are copied from `sampleFolder` where the lab folder has none. The computers take the new test
// at their next start.
ClassTestResult putClassTest(const QString& file, const QString& labFolder,
                             const QString& sampleFolder, const ImportOptions& import = {});
