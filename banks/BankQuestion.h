#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// A question of a bank as its reader understood it, before it is fitted to the program: the
// texts as the pupil should read them, with the lines of the bank they came from. The format's
// own syntax is gone; what remains is the same for every bank format.

// What reading a text in its format took away from it, which the teacher is told of when the
// text comes over.
struct BankLoss {
    QStringList pictures;       // the names of the pictures whose markers stand in the text
    QStringList attached;       // the names of the files attached beside the text
    bool markupRemoved = false; // HTML reduced to its text
    bool rowsJoined = false;    // several rows made one, the breaks blanks
};

// One answer: an option of a choice, or a typed answer.
struct BankAnswer {
    QString text; // one row, as the pupil reads it
    bool right = false;
    int line = 0;                 // the line of the bank it stands on
    std::optional<double> weight; // its weight in per cent, when the bank gives one
    BankLoss loss;
};

// Left item i belongs with right item i.
struct BankPair {
    QString left;
    QString right;
    QString asWritten; // the pair as the bank writes it, for naming it when it is dropped
    int line = 0;
    BankLoss leftLoss;
    BankLoss rightLoss;
};

struct BankQuestion {
    enum class Kind { Choice, Matching, Typed };
    Kind kind = Kind::Choice;
    // The rows of the text joined by line breaks: no row holds one.
    QString text;
    BankLoss textLoss;
    // How remarks name the question; made only when a remark needs it.
    std::function<QString()> name;
    int line = 0; // where the question starts
    // Where a question left out for its answers as a whole (their count, a fill that reads as
    // the right one) is named.
    int answersLine = 0;
    // The options of a choice; the answer of a typed question first, then the other answers
    // the bank gives, which the program cannot take (each right when the bank takes it as
    // right).
    std::vector<BankAnswer> answers;
    std::vector<BankPair> pairs;
    // Check boxes: every right answer is to be ticked. Otherwise one radio button is right.
    bool severalRight = false;
    // Whether the format lets a question have several right answers at all; the remarks on
    // fitting speak of "the right one" where it does not.
    bool severalMayBeRight = true;
    // Why a choice with no answer marked right is left out, in the words of the format.
    QString noRight;
    // The format names what changed in the text before what changed in the answers.
    bool textRemarksFirst = false;
    // A typed answer is kept in capitals, as the answer box shows every letter; a number is
    // kept as written.
    bool typedInCapitals = true;
};

// Takes the questions a bank's reader understood, one at a time in the order of the file, and
// what it says of the questions it leaves out: the builder of the program's questions, or
// whatever wants the questions as read.
class BankSink {
public:
    virtual ~BankSink() = default;
    // What is said from here on is about the next question.
    virtual void begin() = 0;
    // The question named `name` does not come over, for `why`.
    virtual void leaveOut(int line, const QString& name, const QString& why) = 0;
    // Takes the question read; false when it does not come over.
    virtual bool build(const BankQuestion& q) = 0;
};
