/*
 * Turns the findings of the question file check, which speak of line numbers, into findings placed
 * at a question and field, sorted by question and counted. There are two ways in: checkTest writes
 * the edited questions to bytes and checks those, finding places by line arithmetic in LineMap,
 * while checkOfWalk takes a check already made and finds places from the lines it recorded. Both
 * pass their line-to-place function to PlaceNames, so that a finding's wording names questions and
 * fields instead of lines. Both then collapse blank questions, sort and count, in that order.
 */
#include "TestCheck.h"

#include "QuestionFileReader.h"
#include "QuestionFileWriter.h"

#include <QCoreApplication>
#include <climits>
#include <functional>
#include <map>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TestCheck", text);
}

// Lines that every question has around its text: the style line, "#", "QWST:", and after the
// text "END." and "GOTHIC:".
constexpr int kHeadLines = 3;
// LineMap adds these counts up to find lines, so they have to agree with what writeQuestionFile
// puts out; one line of difference would shift every place after it.
constexpr int kTextEndLines = 2;

// The number of lines a question takes after its text and the two lines closing it. With two text
// rows, a question with options takes 3 + 2 + 2 + 9 = 16 lines and a typed answer 3 + 2 + 2 + 2 =
// 9.
int bodyLines(Style style) {
    // Four options of two lines or eight items, then "END."; or the answer and its closing line.
    return style == Style::TypedAnswer ? 2 : 9;
}

// "вариант 2", "варианты 1–3", "строки текста 9 и 10": a field and the indices of it named.
QString fieldWords(Place::Field field, const std::vector<int>& indices) {
    // Indices count from 0, the words shown from 1: indices 0 and 2 are named as 1 and 3.
    std::vector<int> numbers;
    for (int i : indices)
        numbers.push_back(i + 1);
    const bool one = numbers.size() == 1;
    const QString n = numberList(numbers);
    switch (field) {
    // A line of the question that belongs to no field gives an empty string, which list() leaves
    // out, so only the question's number is named.
    case Place::Field::Question:
        break;
    case Place::Field::Style:
        return tr("тип");
    case Place::Field::Text:
        return (one ? tr("строка текста %1") : tr("строки текста %1")).arg(n);
    case Place::Field::Option:
        return (one ? tr("вариант %1") : tr("варианты %1")).arg(n);
    case Place::Field::Left:
        return (one ? tr("левый пункт %1") : tr("левые пункты %1")).arg(n);
    case Place::Field::Right:
        return (one ? tr("правый пункт %1") : tr("правые пункты %1")).arg(n);
    case Place::Field::Answer:
        return tr("ответ");
    }
    return {};
}

// Names the lines of a question file by the question and field each holds, as the editor shows
// the test: "вопрос 2, варианты 1 и 3".
class PlaceNames : public LineNames {
public:
    PlaceNames(std::function<Place(int)> placeOf, int endLine)
        : placeOf_(std::move(placeOf))
        , endLine_(endLine) {}

    // Spells the range out line by line, so it is grouped just as a list is: the two lines of one
    // option come out as one option. A range with last below first gives an empty string.
    QString range(int first, int last) const override {
        std::vector<int> lines;
        for (int n = first; n <= last; ++n)
            lines.push_back(n);
        return list(lines);
    }

    QString list(const std::vector<int>& lines) const override {
        // The questions in the order met; of each, the fields in the order met with their indices.
        using Fields = std::vector<std::pair<Place::Field, std::vector<int>>>;
        std::vector<std::pair<int, Fields>> questions;
        bool beforeTest = false;
        bool afterTest = false;
        for (const int line : lines) {
            // Tested before placeOf_, because LineMap gives the end line and those after it to the
            // last question, which would then be named by mistake.
            if (line >= endLine_) {
                afterTest = true;
                continue;
            }
            const Place p = placeOf_(line);
            if (p.question < 0) {
                beforeTest = true;
                continue;
            }
            auto q = std::find_if(questions.begin(), questions.end(),
                                  [&](const auto& e) { return e.first == p.question; });
            // insert may move the vector's storage, so the iterator it returns is used from here
            // on; the same goes for the fields below.
            if (q == questions.end())
                q = questions.insert(questions.end(), {p.question, {}});
            auto f = std::find_if(q->second.begin(), q->second.end(),
                                  [&](const auto& e) { return e.first == p.field; });
            if (f == q->second.end())
                f = q->second.insert(q->second.end(), {p.field, {}});
            // Several lines can share one place, such as the mark and the caption of an option,
            // and its index is to be named once.
            if (std::find(f->second.begin(), f->second.end(), p.index) == f->second.end())
                f->second.push_back(p.index);
        }
        QStringList parts;
        if (beforeTest)
            parts << tr("начало файла");
        for (const auto& [question, fields] : questions) {
            QStringList named{tr("вопрос %1").arg(question + 1)};
            for (const auto& [field, indices] : fields)
                if (const QString words = fieldWords(field, indices); !words.isEmpty())
                    named << words;
            parts << named.join(QStringLiteral(", "));
        }
        if (afterTest)
            parts << tr("конец файла");
        return parts.join(QStringLiteral("; "));
    }

    QString initialCaption(const QString&) const override { return tr("(без подписи из теста)"); }

private:
    std::function<Place(int)> placeOf_;
    int endLine_; // the "EXIT" line: it and the lines after it are past the questions
};

// A finding with a wording function is put into words through `names`; one without it keeps its
// ready text.
QString worded(const Finding& f, const LineNames& names) {
    return f.wording ? f.wording(names) : f.text;
}

// Counts from zero over the final list, so it has to run after collapseUntouched: findings dropped
// there no longer count, and the errors addFormFindings has already added aren't counted twice.
void countFindings(TestCheck& check) {
    check.errors = 0;
    check.warnings = 0;
    for (const EditorFinding& f : check.findings) {
        if (f.severity == Finding::Severity::Error)
            ++check.errors;
        else if (f.severity == Finding::Severity::Warning)
            ++check.warnings;
    }
}

// The sort is stable, so findings of one question keep the order they were added in. Those with a
// negative question, which belong to the whole test, come first.
void sortByQuestion(TestCheck& check) {
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const EditorFinding& a, const EditorFinding& b) {
                         return a.place.question < b.place.question;
                     });
}

// A question with nothing typed in it yet, as a new one is: its text and every answer field
// blank.
bool untouched(const Question& q) {
    // Only the fields of the question's present style are looked at, and marks of right options
    // don't count: a question with an option marked but no text typed is still untouched.
    const auto blankRow = [](const Bytes& row) { return cp1251::isBlank(row); };
    if (!std::all_of(q.text.begin(), q.text.end(), blankRow))
        return false;
    switch (q.style) {
    case Style::SeveralRight:
    case Style::OneRight:
        return std::all_of(q.options.begin(), q.options.end(),
                           [](const Option& o) { return cp1251::isBlank(o.text); });
    case Style::Matching:
        return std::all_of(q.pairs.begin(), q.pairs.end(), [](const MatchPair& p) {
            return cp1251::isBlank(p.left) && cp1251::isBlank(p.right);
        });
    case Style::TypedAnswer:
        return cp1251::isBlank(q.answer);
    }
    return false;
}

// A question with nothing in it yet is one thing to do, not a finding for each empty field.
void collapseUntouched(TestCheck& check, const std::vector<Question>& questions) {
    // The position in `questions` has to be the question number used in the findings, as they are
    // matched by it. The new finding goes to the end of the list, so sorting must follow.
    for (size_t qi = 0; qi < questions.size(); ++qi) {
        const Question& q = questions[qi];
        if (!untouched(q))
            continue;
        const int question = static_cast<int>(qi);
        std::erase_if(check.findings,
                      [question](const EditorFinding& f) { return f.place.question == question; });
        const QString what = q.style == Style::Matching ? tr("пункты для соединения")
                             : q.style == Style::TypedAnswer ? tr("верный ответ")
                                                             : tr("варианты ответа");
        check.findings.push_back({{question, Place::Field::Text, 0},
                                  Finding::Severity::Error,
                                  tr("заполните вопрос: впишите текст и %1").arg(what)});
    }
}

} // namespace

LineMap::LineMap(const TestModel& test) {
    int line = 1;
    for (const Question& q : test.questions) {
        starts_.push_back(line);
        textRows_.push_back(static_cast<int>(q.text.size()));
        styles_.push_back(q.style);
        line += kHeadLines + static_cast<int>(q.text.size()) + kTextEndLines + bodyLines(q.style);
    }
    // One entry more than there are questions: the line after the last question, which serves as
    // that question's upper bound in placeOf.
    starts_.push_back(line);
}

Place LineMap::placeOf(int line) const {
    Place p;
    if (line < 1 || styles_.empty())
        return p;
    // The "EXIT" line and anything past it belong to the last question.
    int q = static_cast<int>(styles_.size()) - 1;
    // Takes the first question whose successor starts after `line`; that question's own start
    // can't be past it, since the starts only grow.
    for (size_t i = 0; i + 1 < starts_.size(); ++i)
        if (line < starts_[i + 1]) {
            q = static_cast<int>(i);
            break;
        }
    p.question = q;
    const auto qi = static_cast<size_t>(q);
    const int offset = line - starts_[qi];
    const int rows = textRows_[qi];
    if (offset == 0) {
        p.field = Place::Field::Style;
    } else if (offset < kHeadLines) {
        p.field = Place::Field::Question;
    } else if (offset < kHeadLines + rows) {
        p.field = Place::Field::Text;
        p.index = offset - kHeadLines;
    } else if (offset < kHeadLines + rows + kTextEndLines) {
        p.field = Place::Field::Text;
        // The two lines closing the text are given to its last row; with no rows at all the index
        // stays 0 instead of becoming -1.
        p.index = std::max(rows - 1, 0);
    } else {
        const int body = offset - kHeadLines - rows - kTextEndLines;
        switch (styles_[qi]) {
        case Style::SeveralRight:
        case Style::OneRight:
            p.field = body < 8 ? Place::Field::Option : Place::Field::Question;
            // Each option takes two lines, so body 4 and 5 both give index 2, the third option;
            // body 8 is the closing line and belongs to no option.
            p.index = body < 8 ? body / 2 : 0;
            break;
        case Style::Matching:
            p.field = body < 4   ? Place::Field::Left
                      : body < 8 ? Place::Field::Right
                                 : Place::Field::Question;
            // The four left items come first, then the four right ones: body 1 is left item 1 and
            // body 5 is right item 1, counting from 0.
            p.index = body < 8 ? body % 4 : 0;
            break;
        case Style::TypedAnswer:
            // Both lines of the body, the answer and its closing line, lead to the answer field.
            p.field = Place::Field::Answer;
            break;
        }
    }
    return p;
}

QString TestCheck::placeName(const Place& p) {
    if (p.question < 0)
        return tr("Тест");
    const QString q = tr("Вопрос %1").arg(p.question + 1);
    switch (p.field) {
    case Place::Field::Question:
        return q;
    case Place::Field::Style:
        return q + tr(", тип");
    case Place::Field::Text:
        return q + tr(", текст, строка %1").arg(p.index + 1);
    case Place::Field::Option:
        return q + tr(", вариант %1").arg(p.index + 1);
    case Place::Field::Left:
        return q + tr(", левый пункт %1").arg(p.index + 1);
    case Place::Field::Right:
        return q + tr(", правый пункт %1").arg(p.index + 1);
    case Place::Field::Answer:
        return q + tr(", ответ");
    }
    return q;
}

QString TestCheck::summary() const {
    return tr("Вопросов: %1 (с несколькими ответами %2, с одним %3, на соединение %4, с вводом "
              "%5) · время %6 с · максимум %7 баллов · ошибок %8, предупреждений %9")
        .arg(questionCount)
        .arg(byStyle[0])
        .arg(byStyle[1])
        .arg(byStyle[2])
        .arg(byStyle[3])
        .arg(timeTotal)
        .arg(maxPoints)
        .arg(errors)
        .arg(warnings);
}

QString TestCheck::severityName(Finding::Severity severity) {
    switch (severity) {
    case Finding::Severity::Error:
        return tr("ошибка");
    case Finding::Severity::Warning:
        return tr("предупреждение");
    case Finding::Severity::Note:
        break;
    }
    return tr("примечание");
}

void TestCheck::addFormFindings(const std::vector<EditedQuestion>& entries) {
    for (size_t qi = 0; qi < entries.size(); ++qi) {
        const int q = static_cast<int>(qi);
        for (auto it = entries[qi].unencodable.cbegin(); it != entries[qi].unencodable.cend();
             ++it) {
            // The key holds the field and the index in one number, field * 16 + index, so an index
            // has to stay below 16. Key 35 gives field value 2 and index 3.
            const Place place{q, static_cast<Place::Field>(it.key() / 16), it.key() % 16};
            const bool several = it.value().size() > 1;
            findings.push_back(
                {place, Finding::Severity::Error,
                 (several ? tr("знаки %1 не записываются в кодировке Windows-1251: в файл "
                               "пойдёт «?» вместо каждого")
                          : tr("знак %1 не записывается в кодировке Windows-1251: в файл "
                               "пойдёт «?»"))
                     .arg(it.value().join(QStringLiteral(", ")))});
            ++errors;
        }
    }
}

TestCheck checkTest(const std::vector<EditedQuestion>& entries) {
    TestModel test;
    test.questions.reserve(entries.size());
    for (const EditedQuestion& e : entries)
        test.questions.push_back(e.question);

    // The entries are checked as the bytes they would be saved as, and `map` is built from the
    // same `test`, so its line numbers fit these bytes.
    const QByteArray bytes = writeQuestionFile(test);
    const FileCheck check = checkQuestionBytes(bytes);
    const LineMap map(test);
    const PlaceNames names([&map](int line) { return map.placeOf(line); }, map.endLine());
    TestCheck result;
    for (const Finding& f : check.findings)
        result.findings.push_back({map.placeOf(f.line), f.severity, worded(f, names)});
    // Added before collapsing and sorting, so that these findings are collapsed with their
    // question or sorted in among its others.
    result.addFormFindings(entries);
    collapseUntouched(result, test.questions);
    sortByQuestion(result);
    countFindings(result);
    // Style values start at 1 and byStyle at 0, hence the subtraction; summary() reads the counts
    // in the same order.
    for (const Question& q : test.questions)
        ++result.byStyle[static_cast<size_t>(q.style) - 1];
    result.questionCount = check.questionCount;
    result.timeTotal = check.timeTotal;
    result.maxPoints = check.maxPoints;
    return result;
}

TestCheck checkOfWalk(const FileCheck& check) {
    // The place of every line a routine read, and where each question starts.
    std::map<int, Place> places;
    std::vector<int> starts;
    TestCheck result;
    int q = 0;
    for (const ShownQuestion& shown : check.questions) {
        // The same questions, in the same order, as the editor takes from the file.
        const int style = styleTaken(shown);
        // A question that isn't taken doesn't advance `q`, so the numbers stay without gaps and
        // match those of questionsOf(check) used below.
        if (style == 0)
            continue;
        ++result.byStyle[static_cast<size_t>(style) - 1];
        starts.push_back(shown.firstLine);
        // Lines numbered 0 or less are left out. emplace keeps the first place given to a line, so
        // if two fields share one, the earlier call below wins.
        auto at = [&](const ReadLine& l, Place::Field field, int index) {
            if (l.line > 0)
                places.emplace(l.line, Place{q, field, index});
        };
        at(shown.styleLine, Place::Field::Style, 0);
        for (size_t i = 0; i < shown.text.size(); ++i)
            at(shown.text[i], Place::Field::Text, static_cast<int>(i));
        for (size_t i = 0; i < shown.options.size() && i < 4; ++i) {
            at(shown.options[i].mark, Place::Field::Option, static_cast<int>(i));
            at(shown.options[i].caption, Place::Field::Option, static_cast<int>(i));
        }
        for (size_t i = 0; i < 4; ++i) {
            at(shown.left[i], Place::Field::Left, static_cast<int>(i));
            at(shown.right[i], Place::Field::Right, static_cast<int>(i));
        }
        at(shown.answer, Place::Field::Answer, 0);
        ++q;
    }
    const auto placeOf = [&places, &starts](int line) {
        if (const auto it = places.find(line); it != places.end())
            return it->second;
        // A line no routine read as a field: the question it stands in or after.
        Place place;
        if (line > 0 && !starts.empty() && starts.front() <= line)
            for (size_t i = 0; i < starts.size(); ++i)
                if (starts[i] <= line)
                    place.question = static_cast<int>(i);
        return place;
    };
    // Without an "EXIT" line the limit is INT_MAX, so that practically no line is named as the end
    // of the file.
    const PlaceNames names(placeOf, check.exitLine > 0 ? check.exitLine : INT_MAX);
    for (const Finding& f : check.findings) {
        Place place = placeOf(f.line);
        // A finding about the file as a whole, or before its first question, is put first.
        if (place.question < 0 && f.line > 0 && !starts.empty())
            place.question = 0;
        result.findings.push_back({place, f.severity, worded(f, names)});
    }
    // Needs the findings to have their final question numbers, so it comes after the loop that
    // places them.
    collapseUntouched(result, questionsOf(check).questions);
    sortByQuestion(result);
    countFindings(result);
    result.questionCount = check.questionCount;
    result.timeTotal = check.timeTotal;
    result.maxPoints = check.maxPoints;
    return result;
}
