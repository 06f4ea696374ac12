/*
 * Builds the whole report as one HTML page held in a string, with its style sheet and SVG pictures
 * inside it, so that it needs no other file to be shown. reportPage writes the head and then, for
 * each part, a fixed run of sections, each made by a function that returns its finished markup;
 * the log problems close the page once for all parts. The figures come ready from ClassReport and
 * ItemAnalysis and are only formatted here. Texts from logs and question files pass through
 * `escaped` before they enter the markup, since the helpers that build cells insert what they are
 * given.
 */
#include "ReportPage.h"

#include "ClassReport.h"
#include "ItemAnalysis.h"
#include "ReportChart.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Screen, phone and A4 paper: every table wraps its text to the width it is given (on a narrow
// screen a long word too), so that a phone needs no sideways scrolling; on paper a section starts a
// new page only when it would not fit on the one begun, and no row is split between two pages.
const char kStyle[] = R"(
body { font-family: "Liberation Sans", "DejaVu Sans", Arial, sans-serif; margin: 1em auto;
       max-width: 64em; padding: 0 0.8em; color: #222; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0.3em 0; }
h2 { font-size: 1.2em; margin: 1.4em 0 0.4em; border-bottom: 2px solid #ccc; }
h2.test { font-size: 1.35em; border-bottom: 3px solid #888; }
p.note { color: #555; }
p.test { background: #eef4fb; border-left: 4px solid #5b8fc7; padding: 0.4em 0.6em; }
p.few { background: #fff3cd; border-left: 4px solid #f0ad4e; padding: 0.4em 0.6em; }
table { border-collapse: collapse; width: 100%; margin: 0.4em 0; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.45em; text-align: left; vertical-align: top;
         overflow-wrap: break-word; }
th { background: #f2f2f2; }
td.n { text-align: right; }
tr.problem td { background: #fdecea; }
tr.problem td.remark { font-weight: bold; }
.chart svg { width: 100%; max-width: 40em; height: auto; }
.bar svg { width: 6em; max-width: 100%; height: 0.9em; vertical-align: middle;
           margin-right: 0.3em; }
@media (max-width: 40em) {
  body { padding: 0 0.4em; }
  table { font-size: 0.85em; }
  th, td { padding: 0.2em 0.25em; overflow-wrap: anywhere; }
  .bar svg { display: block; width: 100%; margin: 0 0 0.2em; }
}
@page { size: A4; margin: 14mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; font-size: 10pt; }
  section { break-inside: avoid; }
  tr, .chart, h2, p.test { break-inside: avoid; }
  h2, p.test { break-after: avoid; }
  thead { display: table-header-group; }
}
)";

// Pupils' names, question texts and typed answers may hold <, & or quotes, which would otherwise
// be read as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// One decimal with a decimal comma, 62.5 as "62,5"; a figure that could not be computed shows as a
// dash, so it is not mistaken for 0.
QString number(const std::optional<double>& value) {
    return value ? QString::number(*value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                 : QStringLiteral("—");
}

// The text goes in as it stands, because some cells carry markup such as a share bar; a caller
// with plain text from outside must escape it first. Both values go into one arg call, so a "%2"
// inside the text is not taken for a place to fill. Class "n" aligns numbers to the right.
QString cell(const QString& text, const char* cls = nullptr) {
    return cls != nullptr ? QStringLiteral("<td class=\"%1\">%2</td>").arg(QLatin1String(cls), text)
                          : QStringLiteral("<td>%1</td>").arg(text);
}

// The row is wrapped in thead because the print style repeats that group at the top of each page a
// table runs on to. The caller opens and closes tbody itself.
QString headerRow(const QStringList& names) {
    QString out = QStringLiteral("<thead><tr>");
    for (const QString& n : names)
        out += QStringLiteral("<th>%1</th>").arg(n);
    return out + QStringLiteral("</tr></thead>");
}

// The opening of a section: its id carries the part's number from the second part on, so that
// every id of the page stays its own.
QString sectionStart(const char* id, const QString& suffix, const QString& title) {
    // The section is left open: each caller has to add the closing tag on every path it returns
    // by. The suffix is empty for the first part, giving "class", and "-2" for the second, giving
    // "class-2".
    return QStringLiteral("<section id=\"%1%2\"><h2>%3</h2>").arg(QLatin1String(id), suffix, title);
}

QString glance(const ClassReport& report, const ItemAnalysis& analysis, const QString& suffix) {
    const TestFigures& t = analysis.test();
    QString out = sectionStart("class", suffix, QStringLiteral("Класс в целом"));
    // Below kFewAttempts the sentence gets the highlighted style of a warning: 9 attempts are
    // "few", 10 are an ordinary note.
    out += QStringLiteral("<p class=\"%1\">%2</p>")
               .arg(t.attempts < kFewAttempts ? QStringLiteral("few") : QStringLiteral("note"),
                    escaped(analysis.basisText()));
    // Each question gives up to 4 points, so a test of 20 questions has a maximum of 80, which the
    // explanations below quote.
    const int maximum = t.questions * 4;
    // Names and explanations are fixed texts of this function, so the rows go into their cells
    // without escaping.
    const struct {
        QString name;
        QString value;
        QString meaning;
    } rows[] = {
        {QStringLiteral("Попыток в расчёте"), QString::number(t.attempts),
         QStringLiteral("Сколько попыток вошло в расчёт: чем их больше, тем надёжнее все цифры "
                        "ниже.")},
        {QStringLiteral("Вопросов"), QString::number(t.questions),
         QStringLiteral("За каждый вопрос до 4 баллов, за тест до %1.").arg(maximum)},
        {QStringLiteral("Средний балл"), number(t.mean),
         QStringLiteral("Сколько баллов из %1 набрано в среднем за попытку.").arg(maximum)},
        {QStringLiteral("Медиана"), number(t.median),
         QStringLiteral("Половина попыток набрала не больше этого, половина — не меньше.")},
        {QStringLiteral("Стандартное отклонение"), number(t.deviation),
         QStringLiteral("Как далеко баллы учеников расходятся со средним: примерно две трети "
                        "попыток лежат не дальше этого от среднего.")},
        {QStringLiteral("Альфа Кронбаха, %"), number(t.alpha),
         QStringLiteral("Насколько вопросы согласно измеряют одно и то же: от 70 % тест надёжно "
                        "различает учеников, ниже 50 % его оценка мало говорит о знаниях.")},
        {QStringLiteral("Стандартная ошибка"), number(t.standardError),
         QStringLiteral("На сколько баллов в ту или другую сторону тест может ошибиться в одном "
                        "ученике: при 3 баллах результат 20 значит «примерно от 17 до 23».")},
    };
    out += QStringLiteral("<table>") +
           headerRow({QStringLiteral("Показатель"), QStringLiteral("Значение"),
                      QStringLiteral("Что это значит")}) +
           QStringLiteral("<tbody>");
    for (const auto& r : rows)
        out += QStringLiteral("<tr>") + cell(r.name) + cell(r.value, "n") + cell(r.meaning) +
               QStringLiteral("</tr>");
    out += QStringLiteral("</tbody></table>");
    // Index 0 holds grade 2 and index 3 grade 5, so the sentence reads the array backwards: counts
    // of 1, 4, 8 and 2 are told as two fives, eight fours, four threes and one two. These cover
    // all graded attempts, whichever ones the figures above count.
    const std::array<int, 4> grades = report.gradeCounts();
    out += QStringLiteral("<p>Оценки всех попыток: «5» — %1, «4» — %2, «3» — %3, «2» — %4.</p>")
               .arg(grades[3])
               .arg(grades[2])
               .arg(grades[1])
               .arg(grades[0]);
    // The SVG element stands directly in the page; the .chart rule stretches it to the width
    // available, and its view box keeps the proportions.
    out += QStringLiteral("<div class=\"chart\">") + QString::fromUtf8(gradeChartSvg(report)) +
           QStringLiteral("</div></section>");
    return out;
}

// One table joins two sources by question number: the counts of right answers from the report and
// the facility, discrimination and remark from the analysis.
QString questions(const ClassReport& report, const ItemAnalysis& analysis, const QString& suffix) {
    QString out =
        sectionStart("questions", suffix, QStringLiteral("Вопросы")) +
        QStringLiteral("<p class=\"note\">") + escaped(countedText(analysis.which())) +
        QStringLiteral(
            " Трудные первыми. <b>Ответили</b> — сколько попыток в расчёте дошли до вопроса. "
            "<b>Верно</b> — сколько попыток в расчёте получили за вопрос все 4 балла, из всех "
            "попыток в расчёте (так же на диаграмме chart.png); попытка, не дошедшая до вопроса, "
            "считается неверной. <b>Доля баллов</b> — сколько баллов из возможных набрано за "
            "вопрос в попытках в расчёте. <b>Различение</b> — насколько вопрос чаще решают те, "
            "кто лучше написал остальной тест: от 20 % вопрос хорошо отличает знающих, "
            "отрицательное — сильные ошибаются чаще слабых, и скорее всего в файле неверно "
            "отмечен ответ. Вопросы, на которые стоит взглянуть, выделены.</p>"
            "<table>");
    out += headerRow({QStringLiteral("№"), QStringLiteral("Тип"), QStringLiteral("Вопрос"),
                      QStringLiteral("Ответили"), QStringLiteral("Верно"),
                      QStringLiteral("Доля баллов, %"), QStringLiteral("Различение, %"),
                      QStringLiteral("Замечание")}) +
           QStringLiteral("<tbody>");
    // The rows are asked for with the analysis's own choice of attempts; with another one the
    // counts and the figures in a row would rest on different attempts. Their order is kept, as
    // the note above promises the hardest first.
    for (const ClassReport::QuestionRow& r : report.questionRows(analysis.which())) {
        const QuestionFigures& f = analysis.question(r.number);
        // Without counted attempts there is no facility, and the cell shows a dash with no bar,
        // since an empty bar would look like a share of 0.
        const QString bar = f.facility ? QStringLiteral("<span class=\"bar\">") +
                                             QString::fromUtf8(shareBarSvg(*f.facility, 120, 18)) +
                                             number(f.facility) + QStringLiteral("</span>")
                                       : number(f.facility);
        // The right answers and the share of points can differ widely: two counted attempts with 4
        // and 2 points give one right of two, 50 %, but a mean of 3 points, 75 %. A question to
        // look at is marked both by the row's class and by a sign in the remark, so the mark
        // remains where the background colour is not printed.
        out += (f.problem ? QStringLiteral("<tr class=\"problem\">") : QStringLiteral("<tr>")) +
               cell(QString::number(r.number), "n") + cell(escaped(styleName(r.info.style))) +
               cell(escaped(r.info.text)) + cell(QString::number(r.answered), "n") +
               cell(escaped(rightShareText(r)), "right") + cell(bar) +
               cell(number(f.discrimination), "n") +
               cell((f.problem ? QStringLiteral("⚠ ") : QString()) + escaped(f.remark), "remark") +
               QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</tbody></table></section>");
}

// Shows what the log itself records, right or wrong, and so works for every report; the choices
// actually made have a section of their own, from `chosen`.
QString answers(const ItemAnalysis& analysis, const QString& suffix) {
    QString out =
        sectionStart("answers", suffix, QStringLiteral("Что отвечали ученики")) +
        QStringLiteral("<p class=\"note\">") + escaped(countedText(analysis.which())) +
        QStringLiteral(
            " Доля — из попыток в расчёте, которые ответили на вопрос. Для вариантов и пар — "
            "сколько раз журнал записал их верными и неверными; для введённых ответов — каждый "
            "текст, как его ввели, частые первыми. Знак ␣ — пробел в начале или в конце "
            "введённого ответа: программа сравнивает ответ вместе с пробелами, и «␣БАЙКАЛ» не "
            "засчитан, хотя «БАЙКАЛ» верен. О вопросах с одним верным ответом журнал хранит "
            "только «верно» или «неверно», не выбранный вариант.</p>");
    // The section and its note stay even with no rows, and this return closes the section itself.
    if (analysis.answers().empty())
        return out + QStringLiteral("<p>Ответов в расчёте нет.</p></section>");
    out +=
        QStringLiteral("<table>") +
        headerRow({QStringLiteral("Вопрос"), QStringLiteral("Тип"), QStringLiteral("Вариант"),
                   QStringLiteral("Верно"), QStringLiteral("Неверно"), QStringLiteral("Доля, %")}) +
        QStringLiteral("<tbody>");
    // The option text may be exactly what a pupil typed, so it is escaped like a name. Its outer
    // blanks are already shown by a visible mark, without which HTML would drop them.
    for (const AnswerRow& r : analysis.answers())
        out += QStringLiteral("<tr>") + cell(QString::number(r.question), "n") +
               cell(escaped(styleName(r.style))) + cell(escaped(r.option)) +
               cell(QString::number(r.right), "n") + cell(QString::number(r.wrong), "n") +
               cell(number(r.share), "n") + QStringLiteral("</tr>");
    return out + QStringLiteral("</tbody></table></section>");
}

// The distractor tables: for each question, every choice the pupils made and how often, where
// a lesson over the network kept their choices. Nothing at all without such choices.
QString chosen(const ClassReport& report, const ItemAnalysis& analysis, const QString& suffix) {
    // An empty string leaves no trace in the page, neither heading nor id, so the caller can
    // append the result without a test.
    if (analysis.choices().empty())
        return {};
    QString out =
        sectionStart("choices", suffix, QStringLiteral("Что выбирали ученики")) +
        QStringLiteral("<p class=\"note\">") + escaped(countedText(analysis.which())) +
        QStringLiteral(
            " Только попытки урока по сети: программа учителя видела каждый выбор. Для каждого "
            "вопроса — каждый отмеченный или выбранный вариант, каждая составленная пара и "
            "каждый введённый текст: сколько попыток его выбрали и какая это доля попыток, чей "
            "выбор известен. Неверный вариант, который выбирают часто, подсказывает, в чём "
            "ошибаются ученики. <b>Верный</b>: «да» — верный ответ, «нет» — неверный, «—» — "
            "неизвестно (нет файла вопросов).</p>");
    const std::vector<ChoiceRow>& rows = analysis.choices();
    // The outer loop has no step of its own: each turn starts a table at the current row, and the
    // inner loop moves the iterator on to the next question. Rows for questions 1, 1 and 3 give
    // two tables, of two rows and one, and question 2 gets no heading. This needs the rows grouped
    // by question, as choices() gives them; a question split in two places would get two tables.
    for (auto row = rows.begin(); row != rows.end();) {
        const int q = row->question;
        const QuestionInfo info = report.questionInfo(q);
        // The lookup throws if the question is absent, so the analysis has to record a base for
        // every question that has a choice row.
        const int base = analysis.choiceBase().at(q);
        out += QStringLiteral("<h3>Вопрос %1 (%2)%3</h3><p class=\"note\">Выбор известен у "
                              "попыток: %4.</p><table>")
                   .arg(q)
                   .arg(escaped(styleName(row->style)),
                        info.text.isEmpty() ? QString() : QStringLiteral(": ") + escaped(info.text))
                   .arg(base);
        out += headerRow({QStringLiteral("Выбор"), QStringLiteral("Верный"),
                          QStringLiteral("Выбрали"), QStringLiteral("Доля, %")}) +
               QStringLiteral("<tbody>");
        // The end is tested before the row is read, as the last question's table runs up to the
        // end of the list.
        for (; row != rows.end() && row->question == q; ++row) {
            // The first test asks whether a verdict is known at all, not whether it is "no"; only
            // then is the value read. Testing the value first would read an empty optional where
            // there is no verdict.
            const QString right = !row->right   ? QStringLiteral("—")
                                  : *row->right ? QStringLiteral("да")
                                                : QStringLiteral("нет");
            // The share is taken of the attempts whose choices are known, the number in the
            // heading: 3 of 12 gives 25,0 and colours 30 of the bar's 120 units. Where several
            // options may be marked, one attempt counts in several rows, so the shares of a
            // question can add up to more than 100.
            out += QStringLiteral("<tr>") + cell(escaped(row->choice)) + cell(right) +
                   cell(QString::number(row->chosen), "n") +
                   cell(QStringLiteral("<span class=\"bar\">") +
                        QString::fromUtf8(shareBarSvg(row->share, 120, 18)) + number(row->share) +
                        QStringLiteral("</span>")) +
                   QStringLiteral("</tr>");
        }
        out += QStringLiteral("</tbody></table>");
    }
    return out + QStringLiteral("</section>");
}

// This table takes no ItemAnalysis: it tells of each pupil's attempts as the report holds them and
// stays the same whichever attempts the figures count.
QString pupils(const ClassReport& report, const QString& suffix) {
    QString out = sectionStart("pupils", suffix, QStringLiteral("Ученики")) +
                  QStringLiteral("<table>") +
                  headerRow({QStringLiteral("Ученик"), QStringLiteral("Попыток"),
                             QStringLiteral("Последняя оценка"), QStringLiteral("Лучшая оценка")}) +
                  QStringLiteral("<tbody>");
    // A pupil may have attempts but no grade, which shows as a dash.
    const auto grade = [](const std::optional<int>& g) {
        return g ? QString::number(*g) : QStringLiteral("—");
    };
    for (const ClassReport::PupilRow& r : report.pupilRows())
        out += QStringLiteral("<tr>") + cell(escaped(shownName(r.name))) +
               cell(QString::number(r.attempts), "n") + cell(grade(r.lastGrade), "n") +
               cell(grade(r.bestGrade), "n") + QStringLiteral("</tr>");
    return out + QStringLiteral("</tbody></table></section>");
}

// Takes the same text that goes into problems.txt. It appears once on the page, so its id needs no
// part suffix.
QString problemsSection(const QString& problems) {
    QString out = QStringLiteral("<section id=\"problems\"><h2>Замечания по журналам</h2>");
    // Each problem ends in a newline, so a plain split would leave an empty piece after the last
    // one and add a blank item to the list.
    const QStringList lines = problems.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return out +
               QStringLiteral("<p>Замечаний нет: все строки журналов прочитаны.</p></section>");
    out += QStringLiteral("<ul>");
    for (const QString& line : lines)
        out += QStringLiteral("<li>%1</li>").arg(escaped(line));
    return out + QStringLiteral("</ul></section>");
}

} // namespace

// Only returns the bytes; the caller writes them. The report and the analysis of each part are
// reached through pointers, which must be set and stay valid during the call. An empty list of
// parts still gives a page with its heading and the problems.
QByteArray reportPage(const std::vector<PagePart>& parts, const QString& problems) {
    // Every attempt adds the log it came from, across all parts, and repeats are dropped
    // afterwards: three attempts from two logs are told as 2 logs and 3 attempts. A log without
    // any attempt is therefore not counted.
    QStringList sources;
    size_t attempts = 0;
    for (const PagePart& part : parts) {
        for (const Attempt& a : part.report->logs().attempts)
            sources << a.source;
        attempts += part.report->logs().attempts.size();
    }
    sources.removeDuplicates();
    // The style sheet is joined on rather than passed through arg, as it is full of per cent signs
    // and braces of its own.
    QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, "
                       "initial-scale=1\"><title>Отчёт по классу</title><style>") +
        QString::fromUtf8(kStyle) + QStringLiteral("</style></head><body>");
    // A school's year may bring hundreds of logs: the first few and the last name them.
    QString named = sources.size() <= 6 ? sources.join(QStringLiteral(", "))
                                        : sources.mid(0, 3).join(QStringLiteral(", ")) +
                                              QStringLiteral(" … ") + sources.back();
    // Up to six logs are all named; from seven on, the first three and the last stand for them,
    // while the number before the brackets still counts them all. With no attempts a dash takes
    // the place of the names.
    page +=
        QStringLiteral(
            "<h1>Отчёт по классу</h1><p class=\"note\">Журналов с попытками: %1 (%2), попыток в "
            "них: %3.</p>")
            .arg(sources.size())
            .arg(sources.isEmpty() ? QStringLiteral("—") : escaped(named))
            .arg(attempts);
    if (parts.size() > 1)
        page += QStringLiteral("<p class=\"few\">Попытки сделаны не по одному тесту: каждый тест "
                               "разобран отдельно (частей отчёта: %1), его цифры — только по "
                               "его попыткам.</p>")
                    .arg(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const PagePart& part = parts[i];
        // The same numbering as partFileName uses, so the section "questions-2" tells of the file
        // "questions-2.csv".
        const QString suffix = i == 0 ? QString() : QStringLiteral("-%1").arg(i + 1);
        if (parts.size() > 1)
            page += QStringLiteral("<h2 class=\"test\" id=\"test%1\">Часть %2 из %3</h2>")
                        .arg(suffix)
                        .arg(i + 1)
                        .arg(parts.size());
        // The description of the test stands even when there is only one part, unlike the numbered
        // heading above.
        page += QStringLiteral("<p class=\"test\">%1</p>").arg(escaped(part.about));
        // Every section gets the part's suffix; one left without it would repeat an id of the
        // first part, and links to it would lead there.
        page += glance(*part.report, *part.analysis, suffix) +
                questions(*part.report, *part.analysis, suffix) + answers(*part.analysis, suffix) +
                chosen(*part.report, *part.analysis, suffix) + pupils(*part.report, suffix);
    }
    page += problemsSection(problems);
    page += QStringLiteral("</body></html>\n");
    // UTF-8 has to match the charset declared in the head, or the Cyrillic texts would be misread.
    return page.toUtf8();
}
