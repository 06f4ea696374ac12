#pragma once

#include <QString>
#include <QStringList>

// What putting a test into the lab folder came to.
struct ClassTestResult {
    bool placed = false; // the question file in the lab folder is the new test
    // Why it was refused: the reading's or the check's findings, one a line; or, once placed,
    // what the teacher should know (questions the conversion changed or left out, warnings).
    QStringList messages;
    QStringList added; // settings and pictures taken from the sample
};

// Puts a test into the lab folder for the class: a question file, or a GIFT or Aiken bank
// converted as the converter converts it. The test is checked with the checker's own code and
// refused when the check finds errors; otherwise it is written whole as the folder's question
// file, and the settings file and the two pictures are copied from `sampleFolder` where the
// lab folder has none. The computers take the new test at their next start.
ClassTestResult putClassTest(const QString& file, const QString& labFolder,
                             const QString& sampleFolder);
