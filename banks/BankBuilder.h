#pragma once

#include "BankQuestion.h"
#include "Remark.h"

// Builds the program's questions from the questions a bank's reader understood, for every bank
// format alike: fits a choice to four options (with `ImportOptions::fit`, padded with
// `ImportOptions::fill`) and pairs to four, keeps one typed answer, encodes every text in code
// page 1251 with each "&" shown as one, keeps the rows the window has room for, names the
// pictures and attached files that cannot come, and words every remark with the question it is
// about. A question that comes over goes into the result's test, or to `take` when one is given
// (`handedOver` counts those).
class BankBuilder : public BankSink {
public:
    BankBuilder(ImportResult& result, const ImportOptions& options, const QuestionSink& take = {});

    // The remarks from here on are about the next question. A question built or left out ends
    // there too.
    void begin() override;
    // The question named `name` does not come over, for `why`; what would have changed in it is
    // no news and is taken back.
    void leaveOut(int line, const QString& name, const QString& why) override;
    // The question named `name` comes over with `what` changed.
    void change(int line, const QString& name, const QString& what);

    // Builds `q` into the program's question and hands it on; false when it is left out.
    bool build(const BankQuestion& q) override;

private:
    bool choice(const BankQuestion& q, Question& out);
    bool matching(const BankQuestion& q, Question& out);
    bool typed(const BankQuestion& q, Question& out);
    void text(const BankQuestion& q, Question& out);
    // Tells what reading the text at `line` took away; `where`: "в тексте", "в ответе".
    void noteLoss(const BankQuestion& q, int line, const BankLoss& loss, const char* where);
    // The bytes of an answer's text; false, with the question left out, when the code page
    // cannot hold it.
    bool encodeAnswer(const BankQuestion& q, int line, const QString& text, Bytes& out);

    ImportResult& result_;
    const ImportOptions& options_;
    const QuestionSink take_;
    const Bytes fill_;       // the text of the options a fitted question is padded with
    size_t firstRemark_ = 0; // the first remark about the question being built
};

// The verdict on a whole bank read: one of which no question came over gets a fatal remark,
// `none` when it held no question at all; the remarks are put in the order of their lines.
ImportResult concludedBank(ImportResult&& result, const QString& none);
