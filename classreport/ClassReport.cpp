/*
 * Turns the attempts read from test logs into figures by attempt, question and pupil, and writes
 * them as CSV. The constructor prepares the shared state: it sets aside damaged question numbers,
 * settles the question count, adds what it finds wrong to the problem list and fills in the
 * question details. The methods that build rows are const and read that state, so they agree on
 * the count and on which numbers are damaged. Question rows go through one choice of attempts,
 * while the attempt and pupil tables take in ungraded attempts too.
 */
#include "ClassReport.h"

#include "Cp1251.h"
#include "CsvText.h"
#include "FileCheck.h"
#include "ItemAnalysis.h"
#include "TestEnd.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <set>

// Any other style, such as the 0 of a question nothing is known about, gives an empty string and
// so an empty cell in the question table.
QString styleName(int style) {
    switch (style) {
    case 1:
        return QStringLiteral("несколько верных");
    case 2:
        return QStringLiteral("один верный");
    case 3:
        return QStringLiteral("соединение");
    case 4:
        return QStringLiteral("ввод ответа");
    default:
        return {};
    }
}

namespace {

using csv::decimal;
using csv::kByteOrderMark;
using csv::row;

// The pupil of an attempt that has no name line before it.
const QString kNoName = QStringLiteral("(без имени)");

// Question numbers rise one at a time within an attempt; a step this large is taken for a
// damaged header, with a few lost header lines allowed for.
constexpr int kNumberGap = 10;

// The checks of an attempt in the order of the log.
std::vector<const QuestionCheck*> checksOf(const Attempt& a) {
    // The check at time-out goes last, after those that entered the grade. The pointers lead into
    // the attempt, so they hold only while it stays in place and its checks are not added to or
    // removed.
    std::vector<const QuestionCheck*> checks;
    for (const QuestionCheck& c : a.beforeGrade)
        checks.push_back(&c);
    if (a.atTimeOut)
        checks.push_back(&*a.atTimeOut);
    return checks;
}

// A maximum of 0 means the question count is unknown, and then no remark about excess points is
// made.
QString endText(const Attempt& a, int maximum) {
    QString text;
    switch (a.end) {
    case Attempt::End::Button:
        text = QStringLiteral("кнопкой «Вперед»");
        break;
    case Attempt::End::Countdown:
        text = a.atTimeOut ? QStringLiteral("время вышло на вопросе %1 (в оценку он не вошёл)")
                                 .arg(a.atTimeOut->number)
                           : QStringLiteral("время вышло");
        break;
    case Attempt::End::CutShort:
        text = QStringLiteral("прервана, оценки нет");
        break;
    }
    // The two remarks below are independent of how the attempt ended and of each other, so each
    // brings its own separator.
    if (a.gradedTwice)
        text += QStringLiteral("; позже время вышло, оценка записана ещё раз");
    if (maximum > 0 && a.points() > maximum)
        text += QStringLiteral("; баллов больше максимума");
    return text;
}

QString decoded(const ReadLine& line) {
    return cp1251::decode(line.bytes.toStdString());
}

// Style 4 leaves the options empty, since the pupil types the answer.
QuestionInfo infoOf(const ShownQuestion& q) {
    QuestionInfo info{q.style, q.rows.join(QLatin1Char(' ')).simplified(), {}, {}};
    if (q.style == 1 || q.style == 2) {
        for (const ReadOption& o : q.options) {
            info.options << decoded(o.caption);
            // Only style 1 fills rightChoices from the marks; for style 2 the list stays empty.
            // The mark is compared as raw bytes, before any decoding.
            if (q.style == 1 && o.mark.bytes == "+")
                info.rightChoices << decoded(o.caption);
        }
    } else if (q.style == 3) {
        // The i-th left row belongs with the i-th right one, so the right column must be at least
        // as long as the left. The option is for reading; the right choice is built with
        // pairChoiceText, the one place that sets its form.
        for (size_t i = 0; i < q.left.size(); ++i) {
            info.options << decoded(q.left[i]) + QStringLiteral(" — ") + decoded(q.right[i]);
            info.rightChoices << pairChoiceText(decoded(q.left[i]), decoded(q.right[i]));
        }
    }
    return info;
}

} // namespace

ClassReport::ClassReport(ClassLogs logs, const FileCheck* questions)
    : logs_(std::move(logs)) {
    if (questions != nullptr) {
        countFromFile_ = true;
        questionCount_ = questions->questionCount;
        // try_emplace keeps the first question when two carry the same number.
        for (const ShownQuestion& q : questions->questions)
            if (!q.pastStall) // never shown, so never in a log
                questions_.try_emplace(q.number, infoOf(q));
    }
    // Must run before the count is taken from the logs: the search below skips the checks flagged
    // here, and one damaged header would otherwise raise the count for every attempt.
    setAsideDamagedNumbers(questions);
    if (!countFromFile_) {
        // An attempt ended by the button went through to the last question, so its last undamaged
        // number tells the count. Checks 18, 19, 20 give 20; if the last of them is flagged as
        // damaged, the search steps back and gives 19. The largest over the attempts is kept.
        for (const Attempt& a : logs_.attempts) {
            if (a.end != Attempt::End::Button)
                continue;
            for (auto c = a.beforeGrade.rbegin(); c != a.beforeGrade.rend(); ++c) {
                if (!c->numberDamaged) {
                    questionCount_ = std::max(questionCount_, c->number);
                    break;
                }
            }
        }
    }
    // No finished attempt gave a number, so the highest question any attempt has points for stands
    // in. The true count may be larger.
    if (!countFromFile_ && questionCount_ == 0)
        for (const Attempt& a : logs_.attempts)
            for (const auto& entry : a.pointsByQuestion())
                questionCount_ = std::max(questionCount_, entry.first);
    // A question gives at most 4 points, so 20 questions make 80.
    const int maximum = questionCount_ * 4;
    // A grade that the points do not give comes from a log of another question file.
    if (countFromFile_ && questionCount_ > 0) {
        // Done only with a question file: a count drawn from these same logs would be no
        // independent measure of their grades.
        for (const Attempt& a : logs_.attempts) {
            if (a.grade && gradeFor(a.points(), questionCount_) != *a.grade)
                logs_.problems.push_back(
                    {a.source, a.line,
                     QStringLiteral("оценка %1 не сходится с баллами %2 из %3: попытка, видимо, "
                                    "по другому файлу вопросов")
                         .arg(*a.grade)
                         .arg(a.points())
                         .arg(maximum)});
        }
    }
    // A test that stalls on a question lets the pupil have it checked again and again, each
    // time with its points.
    if (questionCount_ > 0)
        for (const Attempt& a : logs_.attempts)
            if (a.points() > maximum)
                logs_.problems.push_back(
                    {a.source, a.line,
                     QStringLiteral("баллов %1 больше максимума %2: вопрос засчитан не один раз "
                                    "(тест, видимо, остановился на нём, и его проверяли снова)")
                         .arg(a.points())
                         .arg(maximum)});
    // Without a question file the logs name the styles.
    for (const Attempt& a : logs_.attempts)
        for (const QuestionCheck* c : checksOf(a))
            if (!c->numberDamaged && c->style >= 1 && c->style <= 4 &&
                questions_[c->number].style == 0)
                questions_[c->number].style = c->style;
}

// Flags the checks whose number is above the highest believable one and reports each. A flagged
// check stays in its attempt, so the points remain in the sum while the number is no longer relied
// on.
void ClassReport::setAsideDamagedNumbers(const FileCheck* questions) {
    // The numbers a test can show: those of the question file (the walk can go past the
    // count when a question's text holds "EXIT"), or, without one, those the attempts reach
    // question by question.
    int limit = 0;
    if (questions != nullptr) {
        limit = questions->questionCount;
        for (const ShownQuestion& q : questions->questions)
            limit = std::max(limit, q.number);
    }
    // A question file that yields no number at all leaves the limit at 0, and the logs are then
    // used as if there were no file.
    const bool fromFile = limit > 0;
    if (!fromFile) {
        for (const Attempt& a : logs_.attempts) {
            // The reach starts anew for each attempt and grows only by steps of up to kNumberGap.
            // Numbers 1, 2, 3, 97 reach 3, as 97 is above 13; a following 4 still moves it to 4.
            // The limit is the furthest reach of any attempt, so a number one attempt jumps to is
            // accepted if another got that far step by step.
            int reach = 0;
            for (const QuestionCheck* c : checksOf(a))
                if (c->number <= reach + kNumberGap)
                    reach = std::max(reach, c->number);
            limit = std::max(limit, reach);
        }
    }
    for (Attempt& a : logs_.attempts) {
        // checksOf gives const pointers, and the flag has to be set in the checks themselves.
        std::vector<QuestionCheck*> checks;
        for (QuestionCheck& c : a.beforeGrade)
            checks.push_back(&c);
        if (a.atTimeOut)
            checks.push_back(&*a.atTimeOut);
        for (QuestionCheck* c : checks) {
            if (c->number <= limit)
                continue;
            c->numberDamaged = true;
            logs_.problems.push_back(
                {a.source, c->line,
                 (fromFile ? QStringLiteral("номер вопроса %1 больше, чем вопросов в файле "
                                            "вопросов (%2)")
                           : QStringLiteral("номер вопроса %1 далеко за номерами, до которых "
                                            "доходят попытки (%2)"))
                         .arg(c->number)
                         .arg(limit) +
                     QStringLiteral(": заголовок, видимо, испорчен; баллы вошли в сумму "
                                    "попытки, но ни в один вопрос")});
        }
    }
}

std::vector<ClassReport::QuestionRow> ClassReport::questionRows(CountedAttempts which) const {
    std::vector<QuestionRow> rows(static_cast<size_t>(questionCount_));
    std::vector<int> sums(rows.size());
    const std::vector<const Attempt*> counted = countedAttempts(which);
    // checksByQuestion is indexed by question number, with slot 0 unused, hence i + 1. A null slot
    // means the attempt has no check to count for that question. Only the full 4 points count as
    // right.
    for (const Attempt* a : counted) {
        const std::vector<const QuestionCheck*> checks = a->checksByQuestion(questionCount_);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (const QuestionCheck* c = checks[i + 1]) {
                ++rows[i].answered;
                sums[i] += c->points;
                rows[i].right += c->points >= 4 ? 1 : 0;
            }
        }
    }
    // The average is over all counted attempts, so an unanswered question weighs as 0 points: 4, 4
    // and 0 points with a fourth attempt that never answered give 8 / 4 = 2.
    for (size_t i = 0; i < rows.size(); ++i) {
        QuestionRow& r = rows[i];
        r.number = static_cast<int>(i) + 1;
        r.info = questionInfo(r.number);
        r.counted = static_cast<int>(counted.size());
        r.average = r.counted > 0 ? static_cast<double>(sums[i]) / r.counted : 0;
    }
    // Lowest share first. The sort is stable, so equal shares stay in question order; callers must
    // use r.number, not the position in the list.
    std::stable_sort(rows.begin(), rows.end(), [](const QuestionRow& a, const QuestionRow& b) {
        return a.share() < b.share();
    });
    return rows;
}

// Looks up without inserting; a number nothing is known about gives an empty QuestionInfo.
QuestionInfo ClassReport::questionInfo(int number) const {
    const auto it = questions_.find(number);
    return it != questions_.end() ? it->second : QuestionInfo{};
}

// The pointers lead into logs_.attempts and are good only as long as this report is.
std::vector<const Attempt*> ClassReport::countedAttempts(CountedAttempts which) const {
    std::vector<const Attempt*> counted;
    std::set<QString> pupils;
    for (const Attempt& a : logs_.attempts) {
        // Comes before the pupil is noted, so an ungraded attempt does not use up the pupil's
        // place: of a cut-short attempt, a 3 and a 5, the 3 is counted.
        if (!a.grade)
            continue;
        if (which == CountedAttempts::FirstOfEachPupil && !pupils.insert(pupilKey(a.pupil)).second)
            continue;
        counted.push_back(&a);
    }
    return counted;
}

// Index 0 holds the count of grade 2 and index 3 that of grade 5; other grades are left out.
// Repeated attempts of one pupil each count.
std::array<int, 4> ClassReport::gradeCounts() const {
    std::array<int, 4> counts{};
    for (const Attempt& a : logs_.attempts)
        if (a.grade && *a.grade >= 2 && *a.grade <= 5)
            ++counts[static_cast<size_t>(*a.grade - 2)];
    return counts;
}

QByteArray ClassReport::attemptsCsv() const {
    // As many question columns as the test has, or as the highest number a check counts under.
    int columns = questionCount_;
    // A check can carry a number above the count, as when the walk runs past it: with 20 questions
    // and a check of question 22 the table gets 22 columns. Damaged numbers must not widen it.
    for (const Attempt& a : logs_.attempts)
        for (const QuestionCheck* c : checksOf(a))
            if (c->complete && !c->numberDamaged)
                columns = std::max(columns, c->number);
    QByteArray out(kByteOrderMark);
    out.reserve(static_cast<qsizetype>(logs_.attempts.size()) * (80 + 2 * columns));
    QStringList header{QStringLiteral("Ученик"),    QStringLiteral("Файл"),
                       QStringLiteral("Строка"),    QStringLiteral("Повтор"),
                       QStringLiteral("Окончание"), QStringLiteral("Баллы"),
                       QStringLiteral("Максимум"),  QStringLiteral("Оценка")};
    for (int n = 1; n <= columns; ++n)
        header << QStringLiteral("В%1").arg(n);
    row(out, header);
    // Row by row as bytes: the numbers need no quoting, and a school's year has many rows.
    const QByteArray maximum = QByteArray::number(questionCount_ * 4);
    const QByteArray restart = QStringLiteral("да").toUtf8();
    for (const Attempt& a : logs_.attempts) {
        out += csv::field(shownName(a.pupil)).toUtf8();
        out += ';' + csv::field(a.source).toUtf8();
        out += ';' + QByteArray::number(a.line);
        // The separator is written whether or not a value follows, as with the grade below;
        // without it the later cells would shift one column to the left.
        out += ';';
        if (a.restart)
            out += restart;
        out += ';' + csv::field(endText(a, questionCount_ * 4)).toUtf8();
        out += ';' + QByteArray::number(a.points());
        out += ';' + maximum + ';';
        if (a.grade)
            out += QByteArray::number(*a.grade);
        // Asked for with the same number of columns as the header, so the index stays in range. No
        // check leaves the cell empty, which keeps it apart from a 0 earned by a wrong answer.
        const std::vector<const QuestionCheck*> byQuestion = a.checksByQuestion(columns);
        for (int n = 1; n <= columns; ++n) {
            out += ';';
            if (const QuestionCheck* c = byQuestion[static_cast<size_t>(n)])
                out += QByteArray::number(c->points);
        }
        out += "\r\n";
    }
    return out;
}

QByteArray ClassReport::questionsCsv() const {
    return questionsCsv(ItemAnalysis(*this, CountedAttempts::FirstOfEachPupil));
}

// The rows are taken with the analysis's own choice of attempts, so the counts and the analysis
// figures on one line speak of the same attempts.
QByteArray ClassReport::questionsCsv(const ItemAnalysis& analysis) const {
    QByteArray out(kByteOrderMark);
    row(out, {QStringLiteral("Вопрос"), QStringLiteral("Тип"), QStringLiteral("Текст"),
              QStringLiteral("Попыток в расчёте"), QStringLiteral("Ответили"),
              QStringLiteral("Верно"), QStringLiteral("Доля верных, %"),
              QStringLiteral("Средний балл"), QStringLiteral("Доля баллов, %"),
              QStringLiteral("Различение, %"), QStringLiteral("Замечание")});
    // A figure that could not be worked out becomes an empty cell, not a 0 that would read as a
    // result.
    const auto optional = [](const std::optional<double>& value) {
        return value ? decimal(*value) : QString();
    };
    for (const QuestionRow& r : questionRows(analysis.which())) {
        const QuestionFigures& f = analysis.question(r.number);
        row(out, {QString::number(r.number), styleName(r.info.style), r.info.text,
                  QString::number(r.counted), QString::number(r.answered), QString::number(r.right),
                  QString::number(std::lround(r.share())), decimal(r.average), optional(f.facility),
                  optional(f.discrimination), f.remark});
    }
    return out;
}

QString countedText(CountedAttempts which) {
    return which == CountedAttempts::FirstOfEachPupil
               ? QStringLiteral("Считана первая попытка каждого ученика, дошедшая до оценки.")
               : QStringLiteral("Считаны все попытки, дошедшие до оценки.");
}

QString rightShareText(const ClassReport::QuestionRow& row) {
    // With no attempts a share would have no meaning, so words take its place.
    if (row.counted == 0)
        return QStringLiteral("нет попыток в расчёте");
    return QStringLiteral("%1 % (%2 из %3)")
        .arg(std::lround(row.share()))
        .arg(row.right)
        .arg(row.counted);
}

QString shownName(const QString& pupil) {
    return pupil.isEmpty() ? kNoName : pupil;
}

// Spaces at the ends and repeated ones inside are dropped and case is ignored, so " Иванов  Пётр"
// and "иванов пётр" are one pupil. The letters ё and е still differ, and attempts with an empty
// name share one key.
QString pupilKey(const QString& name) {
    return name.simplified().toCaseFolded();
}

std::vector<ClassReport::PupilRow> ClassReport::pupilRows() const {
    // One row for each pupil (pupilKey), under the spelling of the pupil's last attempt.
    std::vector<PupilRow> rows;
    // Holds positions rather than pointers, because rows may move its elements as it grows.
    std::map<QString, size_t> byName;
    for (const Attempt& a : logs_.attempts) {
        // For a new key the stored value is the current size, which is the position the
        // emplace_back below then fills.
        const auto [it, added] = byName.try_emplace(pupilKey(a.pupil), rows.size());
        if (added)
            rows.emplace_back();
        PupilRow& r = rows[it->second];
        r.name = a.pupil;
        ++r.attempts;
        // An ungraded attempt adds to the number of attempts but leaves the grades alone: 4, none,
        // 3 gives three attempts, last grade 3 and best 4.
        if (a.grade) {
            r.lastGrade = a.grade;
            r.bestGrade = std::max(r.bestGrade.value_or(0), *a.grade);
        }
    }
    // Orders by the Russian alphabet; by plain character codes ё would come after я.
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::stable_sort(rows.begin(), rows.end(), [&collator](const PupilRow& a, const PupilRow& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return rows;
}

// A pupil with no graded attempt still gets a row, with both grade cells empty.
QByteArray ClassReport::pupilsCsv() const {
    QByteArray out(kByteOrderMark);
    row(out, {QStringLiteral("Ученик"), QStringLiteral("Попыток"),
              QStringLiteral("Последняя оценка"), QStringLiteral("Лучшая оценка")});
    const auto grade = [](const std::optional<int>& g) {
        return g ? QString::number(*g) : QString();
    };
    for (const PupilRow& r : pupilRows())
        row(out, {shownName(r.name), QString::number(r.attempts), grade(r.lastGrade),
                  grade(r.bestGrade)});
    return out;
}
