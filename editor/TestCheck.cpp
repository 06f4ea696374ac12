#include "TestCheck.h"

#include "QuestionFileWriter.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TestCheck", text);
}

// Lines that every question has around its text: the style line, "#", "QWST:", and after the
// text "END." and "GOTHIC:".
constexpr int kHeadLines = 3;
constexpr int kTextEndLines = 2;

int bodyLines(Style style) {
    // Four options of two lines or eight items, then "END."; or the answer and its closing line.
    return style == Style::TypedAnswer ? 2 : 9;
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
    starts_.push_back(line);
}

Place LineMap::placeOf(int line) const {
    Place p;
    if (line < 1 || styles_.empty())
        return p;
    // The "EXIT" line and anything past it belong to the last question.
    int q = static_cast<int>(styles_.size()) - 1;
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
        p.index = std::max(rows - 1, 0);
    } else {
        const int body = offset - kHeadLines - rows - kTextEndLines;
        switch (styles_[qi]) {
        case Style::SeveralRight:
        case Style::OneRight:
            p.field = body < 8 ? Place::Field::Option : Place::Field::Question;
            p.index = body < 8 ? body / 2 : 0;
            break;
        case Style::Matching:
            p.field = body < 4   ? Place::Field::Left
                      : body < 8 ? Place::Field::Right
                                 : Place::Field::Question;
            p.index = body < 8 ? body % 4 : 0;
            break;
        case Style::TypedAnswer:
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

void TestCheck::addFormFindings(const std::vector<EditedQuestion>& entries) {
    TestCheck& result = *this;
    auto add = [&result](const Place& place, Finding::Severity severity, const QString& text) {
        result.findings.push_back({place, severity, text});
        ++(severity == Finding::Severity::Error ? result.errors : result.warnings);
    };

    // What the form lets through and the file would not show: first, by question and field.
    for (size_t qi = 0; qi < entries.size(); ++qi) {
        const int q = static_cast<int>(qi);
        const Question& question = entries[qi].question;
        for (auto it = entries[qi].unencodable.cbegin(); it != entries[qi].unencodable.cend();
             ++it) {
            const Place place{q, static_cast<Place::Field>(it.key() / 16), it.key() % 16};
            add(place, Finding::Severity::Error,
                tr("знак %1 не записывается в кодировке Windows-1251: в файл пойдёт «?»")
                    .arg(it.value()));
        }
        if (question.style == Style::SeveralRight || question.style == Style::OneRight) {
            for (int i = 0; i < 4; ++i)
                if (question.options[static_cast<size_t>(i)].text.empty())
                    add({q, Place::Field::Option, i}, Finding::Severity::Error,
                        tr("пустой вариант %1: ученик увидит пустую строку").arg(i + 1));
        } else if (question.style == Style::Matching) {
            for (int i = 0; i < 4; ++i) {
                const MatchPair& p = question.pairs[static_cast<size_t>(i)];
                if (p.left.empty())
                    add({q, Place::Field::Left, i}, Finding::Severity::Error,
                        tr("пустой левый пункт %1").arg(i + 1));
                if (p.right.empty())
                    add({q, Place::Field::Right, i}, Finding::Severity::Error,
                        tr("пустой правый пункт %1").arg(i + 1));
            }
        }
    }
}

TestCheck checkTest(const std::vector<EditedQuestion>& entries) {
    TestModel test;
    test.questions.reserve(entries.size());
    for (const EditedQuestion& e : entries)
        test.questions.push_back(e.question);

    TestCheck result;
    result.addFormFindings(entries);
    auto add = [&result](const Place& place, Finding::Severity severity, const QString& text) {
        result.findings.push_back({place, severity, text});
        ++(severity == Finding::Severity::Error ? result.errors : result.warnings);
    };

    const QByteArray bytes = writeQuestionFile(test);
    const FileCheck check = checkQuestionBytes(bytes);
    const LineMap map(test);
    for (const Finding& f : check.findings)
        add(map.placeOf(f.line), f.severity, f.text);
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const EditorFinding& a, const EditorFinding& b) {
                         return a.place.question < b.place.question;
                     });
    for (const Question& q : test.questions)
        ++result.byStyle[static_cast<size_t>(q.style) - 1];
    result.questionCount = check.questionCount;
    result.timeTotal = check.timeTotal;
    result.maxPoints = check.maxPoints;
    return result;
}
