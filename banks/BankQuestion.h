#pragma once

#include <QString>
#include <vector>

// A question of a bank as its reader understood it, before it is fitted to the program: the
// texts as the pupil should read them, with the lines of the bank they came from. The format's
// own syntax is gone; what remains is the same for every bank format.

// One answer option of a choice.
struct BankAnswer {
    QString text; // one row, as the pupil reads it
    bool right = false;
    int line = 0; // the line of the bank it stands on
};

struct BankQuestion {
    // The rows of the text joined by line breaks: no row holds one.
    QString text;
    // How remarks name the question (rules::questionName of its text as the pupil reads it).
    QString name;
    int line = 0; // where the question starts
    // Where a question left out for its answers as a whole (their count, a fill that reads as
    // the right one) is named.
    int answersLine = 0;
    std::vector<BankAnswer> answers;
    // Check boxes: every right answer is to be ticked. Otherwise one radio button is right.
    bool severalRight = false;
    // Whether the format lets a question have several right answers at all; the remarks on
    // fitting speak of "the right one" where it does not.
    bool severalMayBeRight = true;
};
