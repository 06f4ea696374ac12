#pragma once

#include "FileCheck.h"

#include <QByteArray>
#include <vector>

// A question file with the faults that have one obvious fix corrected: blanks around a keyword,
// a keyword in small letters or with Cyrillic letters that look like Latin ones, a byte order
// mark, UTF-8 or UTF-16 instead of code page 1251, a missing closing line after the last typed
// answer and a missing "EXIT". Whatever needs the teacher's judgement stays as it is.
struct QuestionFix {
    // One correction, by the line of the file as the teacher saved it (0: the whole file).
    struct Change {
        int line = 0;
        QString text; // for the teacher, in Russian
    };

    QByteArray bytes;              // the corrected file, in code page 1251
    std::vector<Change> changes;   // in line order
    std::vector<Finding> refusals; // why no corrected file can be made: an encoding that
                                   // does not convert

    bool ok() const { return refusals.empty(); }
};

QuestionFix fixQuestionBytes(const QByteArray& bytes);
