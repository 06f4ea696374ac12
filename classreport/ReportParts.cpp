/*
 * Sorts a class's attempts by the test version each can have been taken on, makes a report of each
 * group, and words the sentence that introduces a group on the page. splitByTest owns its logs and
 * moves attempts out of them, so each attempt ends in exactly one group, chosen by attemptFits. A
 * report made for a version is handed a pointer to the check inside the caller's `versions`; the
 * other reports get a null pointer.
 */
#include "ReportParts.h"

#include "TestEnd.h"

#include <QStringList>
#include <set>
#include <utility>

namespace {

// A question text as a heading quotes it: one line, cut at a length a heading can hold.
QString quoted(const QString& text) {
    // Counted in QChar units with the ellipsis included: a line of 81 is cut to its first 79 and
    // the ellipsis, 80 in all.
    constexpr qsizetype kLongest = 80;
    const QString line = text.simplified();
    return line.size() <= kLongest ? line : line.left(kLongest - 1) + QChar(0x2026);
}

} // namespace

bool attemptFits(const Attempt& attempt, const FileCheck& test) {
    // Without this an attempt with no checks and no grade would fit a test that has no questions.
    if (test.questionCount <= 0)
        return false;
    std::set<std::pair<int, int>> shown; // number, style
    // A question marked pastStall adds no pair, so it cannot vouch for a check.
    for (const ShownQuestion& q : test.questions)
        if (!q.pastStall)
            shown.emplace(q.number, q.readStyle);
    const auto fits = [&shown](const QuestionCheck& c) {
        return shown.count({c.number, c.style}) > 0;
    };
    for (const QuestionCheck& c : attempt.beforeGrade)
        if (!fits(c))
            return false;
    // The question checked at time-out must exist in the test too, though points() leaves it out
    // of the sum compared below.
    if (attempt.atTimeOut && !fits(*attempt.atTimeOut))
        return false;
    // An attempt without a grade is judged by its questions alone, so a short one may fit several
    // versions.
    return !attempt.grade || gradeFor(attempt.points(), test.questionCount) == *attempt.grade;
}

std::vector<ReportPart> splitByTest(ClassLogs logs, const std::vector<TestVersion>& versions,
                                    const std::map<QString, size_t>& preferred) {
    std::vector<ReportPart> parts;
    if (versions.empty()) {
        parts.push_back({ClassReport(std::move(logs), nullptr), ReportPart::Test::LogsOnly});
        return parts;
    }
    // The attempts of each version, in the order the versions are first met; unknown last.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> order;
    std::map<size_t, ClassLogs> byVersion;
    ClassLogs unknown;
    for (Attempt& a : logs.attempts) {
        size_t found = kNone;
        // The preferred version is only a first guess: an index outside `versions`, or a version
        // the attempt does not fit, leaves `found` unset and the scan below decides.
        if (const auto it = preferred.find(a.source); it != preferred.end() &&
                                                      it->second < versions.size() &&
                                                      attemptFits(a, versions[it->second].check))
            found = it->second;
        // Stops at the first version that fits and does not run at all when the preferred one did,
        // so the order of `versions` settles ties.
        for (size_t v = 0; found == kNone && v < versions.size(); ++v)
            if (attemptFits(a, versions[v].check))
                found = v;
        if (found == kNone) {
            unknown.attempts.push_back(std::move(a));
            continue;
        }
        // Must come before the operator[] below, which creates the entry and would make every
        // version look already met.
        if (byVersion.find(found) == byVersion.end())
            order.push_back(found);
        byVersion[found].attempts.push_back(std::move(a));
    }
    QStringList counts;
    for (const TestVersion& v : versions)
        counts << QString::number(v.check.questionCount);
    // Versions with 20, 20 and 25 questions are named in the message as "20, 25".
    counts.removeDuplicates();
    for (const Attempt& a : unknown.attempts)
        logs.problems.push_back(
            {a.source, a.line,
             QStringLiteral("попытка не подходит ни к одной известной версии теста (вопросов: "
                            "%1): номера, типы вопросов или оценка не сходятся; она показана "
                            "отдельно, по журналу, без файла вопросов")
                 .arg(counts.join(QStringLiteral(", ")))});
    // The logs' own problems go with the first part, so each is said once.
    ClassLogs& first = order.empty() ? unknown : byVersion[order.front()];
    // The problems added just above are in this list already, so the move has to follow that loop.
    first.problems = std::move(logs.problems);
    first.logsRead = std::move(logs.logsRead);
    // Walks `order` and not the map, whose keys would give the parts in the order of `versions`.
    for (size_t v : order)
        parts.push_back(
            {ClassReport(std::move(byVersion[v]), &versions[v].check), ReportPart::Test::File});
    // With no attempts at all this still adds an empty part, so the result has at least one part
    // and the logs' problems have somewhere to stand.
    if (!unknown.attempts.empty() || order.empty())
        parts.push_back({ClassReport(std::move(unknown), nullptr), ReportPart::Test::FitsNone});
    return parts;
}

QString partAbout(const ClassReport& r, ReportPart::Test test) {
    QStringList sources;
    for (const Attempt& a : r.logs().attempts)
        sources << a.source;
    // Keeps the first occurrence of each log. Seven different logs a to g are then named as "a, b,
    // c … g", while six are listed in full.
    sources.removeDuplicates();
    QString about;
    switch (test) {
    case ReportPart::Test::File:
        // The first question's text serves as the test's title. A question gives at most 4 points,
        // so 20 questions make 80.
        about = QStringLiteral("Тест «%1»: вопросов %2, до %3 баллов")
                    .arg(quoted(r.questionInfo(1).text))
                    .arg(r.questionCount())
                    .arg(r.questionCount() * 4);
        break;
    case ReportPart::Test::LogsOnly:
        about = QStringLiteral("Тест по журналам (файла вопросов у отчёта нет): вопросов %1, "
                               "до %2 баллов")
                    .arg(r.questionCount())
                    .arg(r.questionCount() * 4);
        break;
    case ReportPart::Test::FitsNone:
        about = QStringLiteral("Попытки, которые не подходят ни к одной известной версии теста: "
                               "их вопросы разобраны по журналам, без файла вопросов");
        break;
    }
    // A school's year may bring hundreds of logs: the first few and the last name them.
    const QString named = sources.size() <= 6 ? sources.join(QStringLiteral(", "))
                                              : sources.mid(0, 3).join(QStringLiteral(", ")) +
                                                    QStringLiteral(" … ") + sources.back();
    return about + QStringLiteral(". Журналы: %1; попыток: %2.")
                       .arg(sources.isEmpty() ? QStringLiteral("—") : named)
                       .arg(r.logs().attempts.size());
}
