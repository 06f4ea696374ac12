#pragma once

#include "ClassReport.h"

#include <QByteArray>
#include <QString>
#include <map>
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

// How often one choice was made on a question, in the counted attempts whose choices the side
// file of a lesson over the network holds.
struct ChoiceRow {
    int question = 0;
    int style = 0;
    QString choice; // the option, the pair or the text, as the teacher reads it
    int chosen = 0; // counted attempts that made it
    // Whether it is a right answer: from the log's verdicts (one right option, a typed text) or
    // the question file (options, pairs); none where neither tells.
    std::optional<bool> right;
    int judgedRight = 0; // of the attempts that made it, those the log judged right (styles 2, 4)
    double share = 0;    // of the counted attempts whose choices on the question are known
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

    // By question number; the choices made most often first, "не выбран" last. Empty when no
    // counted attempt has its choices kept.
    const std::vector<ChoiceRow>& choices() const { return choices_; }
    // Per question number, the counted attempts whose choices on it are known.
    const std::map<int, int>& choiceBase() const { return choiceBase_; }

    // "Показатель;Значение" rows of the test's figures.
    QByteArray summaryCsv() const;
    // "Вопрос;Тип;Вариант;Верно;Неверно;Доля, %" rows of the answers. With choices kept, a
    // column "Выбрали" follows, and each question's rows are followed by one row for each choice
    // made ("отмечен: …", "выбран: …", "не выбран", "соединено: … → …", "введено: …"): Верно and
    // Неверно split the attempts that made it as right or wrong where that is known, Доля is the
    // share of the attempts whose choices are known that made it, Выбрали their number.
    QByteArray answersCsv() const;

    // The sentence that says what the figures rest on, and whether they mean much.
    QString basisText() const;

private:
    void countAnswers(const ClassReport& report, const std::vector<const Attempt*>& counted);
    void countChoices(const ClassReport& report, const std::vector<const Attempt*>& counted);

    CountedAttempts which_;
    TestFigures test_;
    std::vector<QuestionFigures> questions_;
    std::vector<AnswerRow> answers_;
    std::vector<ChoiceRow> choices_;
    std::map<int, int> choiceBase_;
};

// The remark on a question with these figures (rounded as shown), in the teacher's words, or an
// empty text; `problem` tells whether it asks the teacher to look at the question.
QString questionRemark(const std::optional<double>& facility,
                       const std::optional<double>& discrimination, bool& problem);

// What a one-answer question's row says in place of its options.
QString oneAnswerRowText();
// The text of an answer row for a typed text that was empty.
QString emptyTypedText();
// A pair the pupil made, or a key pair, as a choice row names it: "Италия → Рим".
QString pairChoiceText(const QString& left, const QString& right);
// The choice row of a one-answer question on which nothing was chosen.
QString noneChosenText();

// The mark that stands for a blank at the start or the end of a typed answer ("␣БАЙКАЛ"): the
// program compares the text as typed, blanks included, and a blank shown as a blank is not seen.
// Code page 1251 has no such sign, so no pupil can have typed it.
inline constexpr char16_t kBlankMark = u'\u2423';

// A typed text with each blank at its start and its end shown as kBlankMark.
QString visibleBlanks(const QString& typed);
