#pragma once

#include "ClassReport.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// Figures with one decimal are kept rounded to it, so that a remark agrees with the figure the
// teacher reads beside it.

// How one question did in the counted attempts.
struct QuestionFigures {
    int number = 0;
    int style = 0;
    // Mean points on the question ÷ 4 × 100; none without counted attempts. A counted attempt
    // that never reached the question scores 0 on it.
    std::optional<double> facility;
    // × 100 the correlation between the points on this question and on the rest of the test;
    // none where either has no spread.
    std::optional<double> discrimination;
    QString remark;       // in the teacher's words; empty when nothing stands out
    bool problem = false; // the remark asks the teacher to look at the question
};

// How the test as a whole did: the totals of the counted attempts.
struct TestFigures {
    int attempts = 0;
    int questions = 0;
    std::optional<double> mean;
    std::optional<double> median;
    std::optional<double> deviation; // sample standard deviation, n − 1
    std::optional<double> alpha;     // Cronbach's alpha × 100
    std::optional<double> standardError;
};

// One row of what the pupils answered.
struct AnswerRow {
    int question = 0;
    int style = 0;
    QString option; // the option, the pair or the text typed, as the teacher reads it
    int right = 0;  // counted attempts in which the log judged it right
    int wrong = 0;
    // Options and pairs: the share of the attempts that answered the question which got it
    // right; a text: the share that typed it; a one-answer question: the share right.
    double share = 0;
};

// With fewer counted attempts the figures tell little.
inline constexpr int kFewAttempts = 10;

// Classical item analysis of a class's attempts: per question, per answer, and for the test.
class ItemAnalysis {
public:
    ItemAnalysis(const ClassReport& report, CountedAttempts which);

    CountedAttempts which() const { return which_; }
    const TestFigures& test() const { return test_; }
    // By number, 1 to the report's question count.
    const QuestionFigures& question(int number) const;
    const std::vector<QuestionFigures>& questions() const { return questions_; }
    // By question number; the texts typed most often first.
    const std::vector<AnswerRow>& answers() const { return answers_; }

    // "Показатель;Значение" rows of the test's figures.
    QByteArray summaryCsv() const;
    // "Вопрос;Тип;Вариант;Верно;Неверно;Доля, %" rows of the answers.
    QByteArray answersCsv() const;

    // The sentence that says what the figures rest on, and whether they mean much.
    QString basisText() const;

private:
    void countAnswers(const ClassReport& report, const std::vector<const Attempt*>& counted);

    CountedAttempts which_;
    TestFigures test_;
    std::vector<QuestionFigures> questions_;
    std::vector<AnswerRow> answers_;
};

// The remark on a question with these figures (rounded as shown), in the teacher's words, or an
// empty text; `problem` tells whether it asks the teacher to look at the question.
QString questionRemark(const std::optional<double>& facility,
                       const std::optional<double>& discrimination, bool& problem);

// What a one-answer question's row says in place of its options.
QString oneAnswerRowText();
// The text of an answer row for a typed text that was empty.
QString emptyTypedText();

// The mark that stands for a blank at the start or the end of a typed answer ("␣БАЙКАЛ"): the
// program compares the text as typed, blanks included, and a blank shown as a blank is not seen.
// Code page 1251 has no such sign, so no pupil can have typed it.
inline constexpr char16_t kBlankMark = u'\u2423';

// A typed text with each blank at its start and its end shown as kBlankMark.
QString visibleBlanks(const QString& typed);
