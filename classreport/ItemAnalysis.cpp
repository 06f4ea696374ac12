/*
 * Works out test statistics and answer tables from a class report, for the set of attempts that
 * CountedAttempts picks. The constructor does all the computing: it builds a points table of
 * attempts by questions, derives the figures of each question and of the whole test from it, then
 * fills the answer rows and the choice rows. The accessor, the basis sentence and the CSV writers
 * read those stored results and compute no statistics. A figure that cannot be computed stays an
 * empty optional and becomes an empty cell, so it is never mistaken for zero. Answer and choice
 * rows are appended in ascending question order, which answersCsv relies on to interleave them.
 */
#include "ItemAnalysis.h"

#include "CsvText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

namespace {

// The most points a question gives.
constexpr int kQuestionPoints = 4;

// Rounded to one decimal, as every figure is shown; never "-0,0".
double tenth(double value) {
    // Adding 0.0 turns a negative zero into a positive one: −0.04 becomes −0.4, rounds to −0.0,
    // and the sum is 0.0.
    return std::round(value * 10.0) / 10.0 + 0.0;
}

// Sums over the counted attempts of two series, in integers, so that "no spread" is exact.
struct Sums {
    std::int64_t n = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
    void add(std::int64_t a, std::int64_t b) {
        ++n;
        x += a;
        y += b;
        xx += a * a;
        yy += b * b;
        xy += a * b;
    }
    // n² times the sample variance times (n − 1) / n: zero exactly when there is no spread.
    std::int64_t spreadX() const { return n * xx - x * x; }
    std::int64_t spreadY() const { return n * yy - y * y; }
    // Pearson's correlation × 100; none where either side has no spread.
    std::optional<double> correlation() const {
        // Fewer than two attempts or a constant series would put zero under the square root's
        // division, so the result is empty instead.
        if (n < 2 || spreadX() == 0 || spreadY() == 0)
            return std::nullopt;
        // This is n² times the covariance, and each spread is n² times a variance, so the factor
        // cancels in the quotient. For x = 4, 0, 4 and y = 8, 0, 4 it is 3·48 − 8·12 = 48, the
        // spreads are 32 and 96, and the result is 48 / √3072, about 86.6. The spreads become
        // doubles before they are multiplied, since their product could exceed 64 bits.
        const double covariance = static_cast<double>(n * xy - x * y);
        return 100.0 * covariance /
               std::sqrt(static_cast<double>(spreadX()) * static_cast<double>(spreadY()));
    }
    // Needs n of at least 2, which the callers check; the divisor is zero otherwise. Points 4, 4,
    // 0 give a spread of 3·32 − 64 = 32 and a variance of 32 / 6, about 5.33.
    double sampleVarianceX() const {
        return static_cast<double>(spreadX()) / static_cast<double>(n * (n - 1));
    }
};

// Takes its own copy, so sorting leaves the caller's totals in attempt order. The list must not be
// empty, or half − 1 would wrap around. Totals 4, 8, 12, 16 give (8 + 12) / 2 = 10.
double median(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2.0;
}

} // namespace

// Both limits on the facility are inclusive, while a discrimination of exactly 20 earns no remark.
// An empty figure adds nothing. `problem` is overwritten on each call, and a very easy question
// alone does not set it: facility 95 with discrimination 10 gives two remarks, and the second one
// sets the flag.
QString questionRemark(const std::optional<double>& facility,
                       const std::optional<double>& discrimination, bool& problem) {
    QStringList remarks;
    problem = false;
    if (facility && *facility >= 90)
        remarks << QStringLiteral("почти все справились");
    if (facility && *facility <= 20) {
        remarks << QStringLiteral("почти никто не справился");
        problem = true;
    }
    if (discrimination && *discrimination < 0) {
        remarks << QStringLiteral(
            "сильные ученики ошибаются чаще слабых: проверьте, верно ли отмечен ответ");
        problem = true;
    } else if (discrimination && *discrimination < 20) {
        remarks << QStringLiteral("вопрос плохо отличает знающих");
        problem = true;
    }
    return remarks.join(QStringLiteral("; "));
}

// Stands in the option column for style 2, where countAnswers has a single right-or-wrong count
// per question and no option to name.
QString oneAnswerRowText() {
    return QStringLiteral("(журнал хранит только «верно» или «неверно», не выбранный вариант)");
}

QString emptyTypedText() {
    return QStringLiteral("(ничего не введено)");
}

// countChoices looks this text up in QuestionInfo::rightChoices by exact comparison, so the arrow
// and its blanks must match the form used there.
QString pairChoiceText(const QString& left, const QString& right) {
    return left + QStringLiteral(" → ") + right;
}

// Serves as a key as well as a label: countChoices sorts by it and choiceCsvText tests for it, so
// all of them must take the text from here.
QString noneChosenText() {
    return QStringLiteral("не выбран");
}

// Marks the leading and trailing blanks one for one and leaves the inner ones alone, so two typed
// texts that differ only at the ends look different in the table. For a text of blanks alone
// `first` reaches the end, the second loop stops at once, and each blank is marked once.
QString visibleBlanks(const QString& typed) {
    qsizetype first = 0;
    while (first < typed.size() && typed[first].isSpace())
        ++first;
    qsizetype last = typed.size();
    while (last > first && typed[last - 1].isSpace())
        --last;
    const QChar mark(kBlankMark);
    return QString(first, mark) + typed.mid(first, last - first) +
           QString(typed.size() - last, mark);
}

ItemAnalysis::ItemAnalysis(const ClassReport& report, CountedAttempts which)
    : which_(which) {
    const int k = report.questionCount();
    const std::vector<const Attempt*> counted = report.countedAttempts(which);
    const size_t n = counted.size();
    test_.attempts = static_cast<int>(n);
    test_.questions = k;

    // Points of each counted attempt on each question (0 where it has no check of it), and
    // the totals as the sum of those.
    std::vector<std::vector<int>> points(n);
    std::vector<int> totals(n, 0);
    for (size_t a = 0; a < n; ++a) {
        const std::vector<const QuestionCheck*> checks = counted[a]->checksByQuestion(k);
        // One element more than there are questions, so that question numbers from 1 index
        // directly; element 0 is not used.
        points[a].resize(static_cast<size_t>(k) + 1, 0);
        for (int q = 1; q <= k; ++q) {
            const QuestionCheck* c = checks[static_cast<size_t>(q)];
            points[a][static_cast<size_t>(q)] = c != nullptr ? c->points : 0;
            totals[a] += points[a][static_cast<size_t>(q)];
        }
    }

    double itemVariances = 0;
    for (int q = 1; q <= k; ++q) {
        QuestionFigures f;
        f.number = q;
        f.style = report.questionInfo(q).style;
        Sums sums;
        for (size_t a = 0; a < n; ++a) {
            const int x = points[a][static_cast<size_t>(q)];
            // The question is set against the total of the other questions, because a total that
            // included it would correlate with it by construction. In a test of one question the
            // rest is always 0, has no spread, and the discrimination stays empty.
            sums.add(x, totals[a] - x);
        }
        // The share of the points that could be earned, not of fully right answers: points 4, 4, 0
        // give 8 of 12, or 66.7.
        if (n > 0)
            f.facility = tenth(100.0 * static_cast<double>(sums.x) /
                               (static_cast<double>(n) * kQuestionPoints));
        if (const auto r = sums.correlation())
            f.discrimination = tenth(*r);
        // The remark is judged on the rounded figures, so it agrees with the numbers shown: a
        // facility of 89.96 counts as 90.
        f.remark = questionRemark(f.facility, f.discrimination, f.problem);
        if (n >= 2)
            itemVariances += sums.sampleVarianceX();
        // Stored even when no attempt counts, so that question() still finds the number and style
        // of each question.
        questions_.push_back(f);
    }

    if (n == 0)
        return;
    Sums whole;
    // Only the x side is used here; the zeros merely fill the second series.
    for (int t : totals)
        whole.add(t, 0);
    test_.mean = tenth(static_cast<double>(whole.x) / static_cast<double>(n));
    test_.median = tenth(median(totals));
    if (n >= 2) {
        const double variance = whole.sampleVarianceX();
        const double deviation = std::sqrt(variance);
        test_.deviation = tenth(deviation);
        // Alpha needs two questions for k − 1 and some spread in the totals for the division by
        // the variance.
        if (k >= 2 && whole.spreadX() > 0) {
            // Two attempts scoring 4, 4 and 0, 0 on two questions have item variances 8 + 8 = 16
            // and a total variance of 32, so alpha is 2 · (1 − 0.5) = 1, shown as 100. It may come
            // out negative when questions work against each other. The standard error uses the
            // unrounded alpha and deviation.
            const double alpha = k / (k - 1.0) * (1.0 - itemVariances / variance);
            test_.alpha = tenth(100.0 * alpha);
            test_.standardError = tenth(deviation * std::sqrt(1.0 - alpha));
        }
    }
    countAnswers(report, counted);
    countChoices(report, counted);
}

void ItemAnalysis::countAnswers(const ClassReport& report,
                                const std::vector<const Attempt*>& counted) {
    const int k = report.questionCount();
    std::vector<std::vector<const QuestionCheck*>> checks;
    checks.reserve(counted.size());
    for (const Attempt* a : counted)
        checks.push_back(a->checksByQuestion(k));
    for (int q = 1; q <= k; ++q) {
        const QuestionInfo info = report.questionInfo(q);
        int answered = 0;
        std::array<int, 4> right{};
        std::map<QString, std::pair<int, int>> typed; // text: right, wrong
        for (const auto& byNumber : checks) {
            const QuestionCheck* c = byNumber[static_cast<size_t>(q)];
            // A check in another style comes from a log of another question file.
            if (c == nullptr || c->style != info.style)
                continue;
            ++answered;
            if (info.style == 1 || info.style == 3) {
                // Bit i of judgedRight belongs to option or pair i, so a value of 5 adds one to
                // the first and the third count.
                for (size_t i = 0; i < 4; ++i)
                    right[i] += (c->judgedRight >> i) & 1u;
            } else if (info.style == 2) {
                right[0] += c->points >= kQuestionPoints ? 1 : 0;
            } else if (info.style == 4) {
                auto& [yes, no] = typed[c->typed];
                (c->points >= kQuestionPoints ? yes : no) += 1;
            }
        }
        // Also keeps `share` from dividing by zero.
        if (answered == 0)
            continue;
        const auto share = [answered](int count) { return tenth(100.0 * count / answered); };
        if (info.style == 1 || info.style == 3) {
            // Four rows are made even when fewer captions are known; a missing caption is replaced
            // by a numbered label.
            for (int i = 0; i < 4; ++i) {
                const QString label = i < info.options.size()
                                          ? QStringLiteral("%1. %2").arg(i + 1).arg(info.options[i])
                                          : (info.style == 1 ? QStringLiteral("вариант %1")
                                                             : QStringLiteral("пара %1"))
                                                .arg(i + 1);
                const int yes = right[static_cast<size_t>(i)];
                answers_.push_back({q, info.style, label, yes, answered - yes, share(yes)});
            }
        } else if (info.style == 2) {
            answers_.push_back(
                {q, 2, oneAnswerRowText(), right[0], answered - right[0], share(right[0])});
        } else {
            std::vector<AnswerRow> rows;
            // The share of a typed text is how many of the answering attempts typed it, right or
            // wrong, whereas in the other styles it is the share judged right.
            for (const auto& [text, counts] : typed)
                rows.push_back({q, 4, text.isEmpty() ? emptyTypedText() : visibleBlanks(text),
                                counts.first, counts.second, share(counts.first + counts.second)});
            // The most frequent first; of as many, the right ones first.
            std::stable_sort(rows.begin(), rows.end(), [](const AnswerRow& a, const AnswerRow& b) {
                if (a.right + a.wrong != b.right + b.wrong)
                    return a.right + a.wrong > b.right + b.wrong;
                return a.right > b.right;
            });
            answers_.insert(answers_.end(), rows.begin(), rows.end());
        }
    }
}

void ItemAnalysis::countChoices(const ClassReport& report,
                                const std::vector<const Attempt*>& counted) {
    const int k = report.questionCount();
    std::vector<std::vector<const QuestionCheck*>> checks;
    checks.reserve(counted.size());
    for (const Attempt* a : counted)
        checks.push_back(a->checksByQuestion(k));
    for (int q = 1; q <= k; ++q) {
        const QuestionInfo info = report.questionInfo(q);
        if (info.style < 1 || info.style > 4)
            continue;
        int base = 0;
        std::vector<ChoiceRow> rows; // in the order first made
        for (size_t a = 0; a < counted.size(); ++a) {
            const QuestionCheck* c = checks[a][static_cast<size_t>(q)];
            // As for the answers, a check in another style comes from another question file.
            const choices::Given* g = c != nullptr && c->style == info.style
                                          ? counted[a]->chosenFor(q, c->style)
                                          : nullptr;
            if (g == nullptr)
                continue;
            // Counts attempts whose choice is known, including one that ticked nothing, so the
            // shares of styles 1 and 3 need not add up to 100.
            ++base;
            QStringList made;
            // Items lie flat as left, right, left, right; the bound i + 1 drops an unpaired last
            // item.
            if (info.style == 3)
                for (size_t i = 0; i + 1 < g->items.size(); i += 2)
                    made << pairChoiceText(cp1251::decode(g->items[i]),
                                           cp1251::decode(g->items[i + 1]));
            else if (info.style == 4)
                for (const Bytes& typed : g->items)
                    made << (typed.empty() ? emptyTypedText()
                                           : visibleBlanks(cp1251::decode(typed)));
            else
                for (const Bytes& caption : g->items)
                    made << cp1251::decode(caption);
            if (info.style == 2 && made.isEmpty())
                made << noneChosenText();
            // An option ticked twice or a pair made twice counts once in an attempt.
            made.removeDuplicates();
            const bool judgedRight = c->points >= kQuestionPoints;
            for (const QString& text : made) {
                auto row = std::find_if(rows.begin(), rows.end(),
                                        [&text](const ChoiceRow& r) { return r.choice == text; });
                // Insertion may move the vector's storage, so `row` is taken afresh from the
                // returned iterator.
                if (row == rows.end())
                    row = rows.insert(rows.end(), ChoiceRow{q, info.style, text, 0, {}, 0, 0});
                ++row->chosen;
                row->judgedRight += judgedRight ? 1 : 0;
            }
        }
        if (base == 0)
            continue;
        choiceBase_[q] = base;
        for (ChoiceRow& r : rows) {
            if (info.style == 2 || info.style == 4) {
                // The log judged the attempts that made it: a one-answer question is right only
                // on the option the program scores, a typed text only when it is the answer.
                r.right = r.judgedRight > 0;
            } else if (report.countFromFile()) {
                // Full points judge the whole question, not a single tick or pair, so the tally
                // gathered above is replaced by the verdict of the question file. Without the file
                // `right` stays empty, which answersCsv prints as blank cells.
                r.right = info.rightChoices.contains(r.choice);
                r.judgedRight = *r.right ? r.chosen : 0;
            } else {
                r.judgedRight = 0;
            }
            r.share = tenth(100.0 * r.chosen / base);
        }
        // The most frequent first; of as many, the right ones first; "не выбран" last.
        std::stable_sort(rows.begin(), rows.end(), [](const ChoiceRow& a, const ChoiceRow& b) {
            const bool aNone = a.style == 2 && a.choice == noneChosenText();
            const bool bNone = b.style == 2 && b.choice == noneChosenText();
            // With exactly one "не выбран" row in the comparison, the other row goes first,
            // however often each was chosen.
            if (aNone != bNone)
                return bNone;
            if (a.chosen != b.chosen)
                return a.chosen > b.chosen;
            return a.right.value_or(false) && !b.right.value_or(false);
        });
        choices_.insert(choices_.end(), rows.begin(), rows.end());
    }
}

const QuestionFigures& ItemAnalysis::question(int number) const {
    // A static empty object gives an unknown number something to refer to after the call returns.
    static const QuestionFigures none;
    if (number < 1 || number > static_cast<int>(questions_.size()))
        return none;
    return questions_[static_cast<size_t>(number - 1)];
}

QString ItemAnalysis::basisText() const {
    const int n = test_.attempts;
    QString text = (which_ == CountedAttempts::FirstOfEachPupil
                        ? QStringLiteral("Расчёт по первой попытке каждого ученика, дошедшей до "
                                         "оценки: попыток в расчёте — %1.")
                        : QStringLiteral("Расчёт по всем попыткам, дошедшим до оценки: попыток в "
                                         "расчёте — %1."))
                       .arg(n);
    if (n < kFewAttempts)
        text += QStringLiteral(" Попыток меньше %1: цифры мало что значат, на них не стоит "
                               "опираться.")
                    .arg(kFewAttempts);
    return text;
}

QByteArray ItemAnalysis::summaryCsv() const {
    QByteArray out(csv::kByteOrderMark);
    const auto optional = [](const std::optional<double>& value) {
        return value ? csv::decimal(*value) : QString();
    };
    csv::row(out, {QStringLiteral("Показатель"), QStringLiteral("Значение")});
    csv::row(out, {QStringLiteral("Попыток в расчёте"), QString::number(test_.attempts)});
    csv::row(out, {QStringLiteral("Вопросов"), QString::number(test_.questions)});
    csv::row(out, {QStringLiteral("Средний балл"), optional(test_.mean)});
    csv::row(out, {QStringLiteral("Медиана"), optional(test_.median)});
    csv::row(out, {QStringLiteral("Стандартное отклонение"), optional(test_.deviation)});
    csv::row(out, {QStringLiteral("Альфа Кронбаха, %"), optional(test_.alpha)});
    csv::row(out, {QStringLiteral("Стандартная ошибка"), optional(test_.standardError)});
    csv::row(out, {QStringLiteral("Замечание"), basisText()});
    return out;
}

namespace {

// A choice row's "Вариант" in answers.csv: what was done, then what with.
QString choiceCsvText(const ChoiceRow& r) {
    switch (r.style) {
    case 1:
        return QStringLiteral("отмечен: ") + r.choice;
    case 2:
        return r.choice == noneChosenText() ? r.choice : QStringLiteral("выбран: ") + r.choice;
    case 3:
        return QStringLiteral("соединено: ") + r.choice;
    default:
        return QStringLiteral("введено: ") + r.choice;
    }
}

} // namespace

QByteArray ItemAnalysis::answersCsv() const {
    QByteArray out(csv::kByteOrderMark);
    QStringList header{QStringLiteral("Вопрос"),  QStringLiteral("Тип"),
                       QStringLiteral("Вариант"), QStringLiteral("Верно"),
                       QStringLiteral("Неверно"), QStringLiteral("Доля, %")};
    const bool withChoices = !choices_.empty();
    if (withChoices)
        header << QStringLiteral("Выбрали");
    csv::row(out, header);
    // Shared by all calls of the lambda below and only moves forward, so each choice row is
    // written once.
    auto choice = choices_.begin();
    // The choice rows of every question up to `question`, after its answer rows.
    const auto choicesUpTo = [&](int question) {
        for (; choice != choices_.end() && choice->question <= question; ++choice) {
            const ChoiceRow& r = *choice;
            csv::row(out, {QString::number(r.question), styleName(r.style), choiceCsvText(r),
                           r.right ? QString::number(r.judgedRight) : QString(),
                           r.right ? QString::number(r.chosen - r.judgedRight) : QString(),
                           csv::decimal(r.share), QString::number(r.chosen)});
        }
    };
    for (size_t i = 0; i < answers_.size(); ++i) {
        const AnswerRow& r = answers_[i];
        // Writes out the choices of earlier questions before this row. With answer rows for
        // questions 1, 1, 3, the choices of question 1 appear when the row of question 3 is
        // reached, and those of question 3 after the loop.
        choicesUpTo(r.question - 1);
        QStringList fields{
            QString::number(r.question), styleName(r.style),       r.option,
            QString::number(r.right),    QString::number(r.wrong), csv::decimal(r.share)};
        // An answer row has no count of choosers, but needs the empty cell to stay as wide as the
        // header.
        if (withChoices)
            fields << QString();
        csv::row(out, fields);
    }
    choicesUpTo(std::numeric_limits<int>::max());
    return out;
}
