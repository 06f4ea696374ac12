#pragma once

#include "Cp1251.h"

#include <array>
#include <vector>

// How a question is answered; the numbers are those of its style line.
enum class Style {
    SeveralRight = 1, // four check boxes, any number of them right
    OneRight = 2,     // four radio buttons, one of them right
    Matching = 3,     // four left items joined to four right items
    TypedAnswer = 4,  // the pupil types the answer
};

// One answer option of a check-box or radio-button question.
struct Option {
    Bytes text;
    bool right = false; // marked "+"
    bool operator==(const Option&) const = default;
};

// Left item i belongs with right item i.
struct MatchPair {
    Bytes left;
    Bytes right;
    bool operator==(const MatchPair&) const = default;
};

// One question as the pupil gets it. Texts are bytes in code page 1251, as the program reads
// and compares them.
struct Question {
    Style style = Style::OneRight;
    std::vector<Bytes> text;          // the rows of the question text
    std::array<Option, 4> options{};  // check-box and radio-button questions
    std::array<MatchPair, 4> pairs{}; // matching questions
    Bytes answer;                     // typed-answer questions: the exact expected text
    int sourceLine = 0; // where it starts in the file it was read from; 0 when made here

    // The same question for the pupil; where each was read from does not count.
    bool operator==(const Question& other) const {
        return style == other.style && text == other.text && options == other.options &&
               pairs == other.pairs && answer == other.answer;
    }
};

// A whole test: its questions in order.
struct TestModel {
    std::vector<Question> questions;
    bool operator==(const TestModel&) const = default;
};
