#pragma once

#include "TestModel.h"

#include <QString>
#include <functional>
#include <vector>

// What a reader or writer tells the teacher about one place of a file.
struct Remark {
    enum class Kind {
        Note,    // nothing of the test is lost
        Changed, // the question came over, but not exactly as written
        LeftOut, // the question did not come over
        Fatal,   // nothing could be converted
    };

    int line = 0; // counts from 1; 0 for the file as a whole
    Kind kind = Kind::Note;
    QString text;      // for the teacher, in Russian
    int question = -1; // the place in the test of the question it concerns, when that came over
};

// How a bank's questions that do not have exactly four options come in.
struct ImportOptions {
    // More than four options: every right one kept and the first wrong ones up to four, in their
    // order; two or three: padded at the end with wrong options reading `fill`. Each such
    // question is named. Off: those questions are left out, as the program has four places.
    bool fit = false;
    QString fill = QStringLiteral("Нет верного ответа");
};

// Takes one question of a test at a time, for converting a long test without holding it whole.
using QuestionSink = std::function<void(Question&&)>;

// A test read from a file, with what the teacher should know about it.
struct ImportResult {
    TestModel test;
    std::vector<Remark> remarks; // in line order
    int questionsFound = 0;      // questions seen in the file, converted or not
    int handedOver = 0; // questions that came over one at a time to a taker, not into `test`

    bool has(Remark::Kind kind) const;
    // How the reading ends, which the converter's exit code tells.
    enum class Status {
        Clean,   // every question came over unchanged
        Changed, // some were left out or changed
        Nothing, // none came over
    };
    Status exitStatus() const;
    void add(int line, Remark::Kind kind, const QString& text);
    void sort();
};
