#pragma once

#include "Remark.h"

#include <QByteArray>
#include <vector>

// A test written as a Moodle XML question bank in UTF-8, with what did not come over.
struct MoodleExport {
    QByteArray utf8;
    std::vector<Remark> remarks; // the question's first line in its file, where it is known
    int written = 0;
};

// What Moodle's import reads: `<quiz>` with one `<question>` a question, named by its number
// and first words, its text in HTML (rows joined with <br>), a grade of 1. Check-box questions
// become "multichoice" with several answers, the right ones sharing 100 % and the wrong ones
// -100 % as in GIFT; radio-button questions "multichoice" with one answer at 100 %; both keep
// their order. Matching questions become "matching" (Moodle shuffles the items, as the program
// does), typed answers "shortanswer", case ignored. A question that Moodle cannot take (a
// check-box or radio-button question without a right option) is left out and named; one that
// would not read back the same is named as changed.
MoodleExport writeMoodleXml(const TestModel& test);
