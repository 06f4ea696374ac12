#pragma once

#include "TestModel.h"

#include <QByteArray>

// The question file of a test, written as the program reads it: code page 1251, CR LF line
// ends, a style line on every question, "+" or "-" on every option, "END." after every typed
// answer, "EXIT" at the end. Each question must pass rules::whyNotWritable.
QByteArray writeQuestionFile(const TestModel& test);

// The same file written a question at a time, as a long bank is converted.
class QuestionFileWriter {
public:
    // Room for a file of about `bytes` bytes, taken at once instead of as it grows.
    void reserve(qsizetype bytes) { out_.reserve(bytes); }
    void add(const Question& q);
    // Adds the questions another writer holds after those of this one; the other is empty
    // after it.
    void add(QuestionFileWriter&& later);
    // The file with its closing "EXIT"; the writer is empty after it.
    QByteArray finish();

private:
    QByteArray out_;
};
