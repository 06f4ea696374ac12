/*
 * Turns the bytes of a question file into a list of findings and totals, and that list into the
 * report the teacher reads. The bytes first get an encoding guess; when they are not in code page
 * 1251, an error is recorded and a converted copy is checked in their place. The question walk
 * then fills the same FileCheck object, after which its findings are sorted by line. Findings
 * enter through add, which drops a repeat of the same line and text. Formatting only reads the
 * finished object.
 */
#include "FileCheck.h"

#include "Cp1251Conversion.h"
#include "QuestionWalk.h"
#include "RegularFile.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>

int FileCheck::count(Finding::Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(), [&](const Finding& f) {
        return f.severity == severity;
    }));
}

// One error outweighs any number of warnings, and notes alone still count as clean: two warnings
// and a note give Warnings, and one error more gives Errors.
FileCheck::Status FileCheck::exitStatus() const {
    if (count(Finding::Severity::Error) > 0)
        return Status::Errors;
    return count(Finding::Severity::Warning) > 0 ? Status::Warnings : Status::Clean;
}

// Questions marked as past the stall are left out, so this can be lower than questionCount; the
// report prints both numbers when they differ.
int FileCheck::reachedCount() const {
    return static_cast<int>(std::count_if(questions.begin(), questions.end(),
                                          [](const ShownQuestion& q) { return !q.pastStall; }));
}

void FileCheck::add(int line, Finding::Severity severity, const QString& text) {
    const QString key = QString::number(line) + QLatin1Char('\n') + text;
    if (known_.contains(key))
        return;
    known_.insert(key);
    findings.push_back({line, severity, text});
}

void FileCheck::add(int line, Finding::Severity severity, const Wording& wording) {
    // The call below may drop the finding as a repeat. Only a grown list means that the last
    // element is the new one; without this test the wording would be attached to some earlier
    // finding.
    const size_t before = findings.size();
    add(line, severity, wording(LineNames()));
    if (findings.size() > before)
        findings.back().wording = wording;
}

namespace {

// "7–11", "25 и 27", "1, 3 и 5": numbers in order, runs of three or more as a range.
QString numbers(const std::vector<int>& sorted) {
    // Expects ascending numbers without repeats, since a repeat would break a run. For 1, 2, 4, 5,
    // 6 the first run has two members and gives "1" and "2", the second has three and gives "4–6";
    // joined, that is "1, 2 и 4–6".
    QStringList parts;
    for (size_t i = 0; i < sorted.size();) {
        size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        if (j >= i + 2) {
            parts << QStringLiteral("%1–%2").arg(sorted[i]).arg(sorted[j]);
        } else {
            for (size_t k = i; k <= j; ++k)
                parts << QString::number(sorted[k]);
        }
        i = j + 1;
    }
    // An empty list ends here too: value(0) then gives an empty string, where takeLast would need
    // an element.
    if (parts.size() < 2)
        return parts.value(0);
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

} // namespace

QString numberList(std::vector<int> values) {
    // The order matters: unique removes only equal neighbours, so the values must be sorted first.
    // The vector is taken by value, which leaves the caller's list as it was.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return numbers(values);
}

QString LineNames::range(int first, int last) const {
    return first == last ? QStringLiteral("строка %1").arg(first)
                         : QStringLiteral("строки %1–%2").arg(first).arg(last);
}

QString LineNames::list(const std::vector<int>& lines) const {
    return (lines.size() == 1 ? QStringLiteral("строка ") : QStringLiteral("строки ")) +
           numberList(lines);
}

QString LineNames::initialCaption(const QString& caption) const {
    return QStringLiteral("«%1»").arg(caption);
}

void FileCheck::sort() {
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

namespace {

// The line as a pupil would see it: UTF-8 bytes shown as code page 1251 letters.
QString garbled(const QByteArray& bytes, int lineNo) {
    // Lines are numbered from 1 and the list from 0. A number outside the file gives an empty line
    // through value(), and trimming removes the carriage return of a Windows line end.
    const QByteArray line = bytes.split('\n').value(lineNo - 1).trimmed();
    QStringDecoder decoder("windows-1251");
    const QString shown = decoder.decode(line);
    return shown.size() > 30 ? shown.left(30) + QStringLiteral("…") : shown;
}

// Ends without a full stop, because the sentence appended after it brings its own.
const QString kHowToSave =
    QStringLiteral("Сохраните файл в кодировке «Кириллица (Windows-1251)» или выполните "
                   "qwst-check --convert");

} // namespace

// The taker is handed only to the walk over the text in code page 1251, so it does not get
// questions from the walk over the unconverted bytes.
FileCheck checkQuestionBytes(QByteArray bytes, const QuestionTaker& take) {
    FileCheck check;
    const EncodingGuess guess = guessEncoding(bytes);
    const QString checkedAsConverted = QStringLiteral(". Остальное проверено как после перевода");
    switch (guess.encoding) {
    case FileEncoding::Cp1251:
        break;
    case FileEncoding::Utf16Le:
    case FileEncoding::Utf16Be:
        check.add(guess.line, Finding::Severity::Error,
                  QStringLiteral("файл сохранён в %1: программа не узнает в нём ни одной строки "
                                 "теста, и ученик увидит пустой вопрос. ")
                          .arg(encodingName(guess.encoding)) +
                      kHowToSave + checkedAsConverted);
        break;
    case FileEncoding::Utf8Bom:
        check.add(guess.line, Finding::Severity::Error,
                  QStringLiteral("файл сохранён в UTF-8 с меткой порядка байтов (BOM): перед "
                                 "первой строкой стоят лишние байты, и тест остановится на ней, "
                                 "а русские буквы ученик увидит искажёнными. ") +
                      kHowToSave + checkedAsConverted);
        break;
    case FileEncoding::Utf8:
        check.add(guess.line, Finding::Severity::Error,
                  QStringLiteral("файл сохранён в UTF-8, а программа читает Windows-1251: "
                                 "ученик увидит «%1». ")
                          .arg(garbled(bytes, guess.line)) +
                      kHowToSave + checkedAsConverted);
        break;
    }
    QByteArray asRead = bytes;
    if (guess.encoding != FileEncoding::Cp1251) {
        // A refused conversion carries no bytes, so its refusals become findings and the walk goes
        // on with the lossy conversion. That way one bad character does not hide the remarks on
        // the rest of the file.
        const Conversion converted = toCp1251(bytes);
        for (const Finding& f : converted.refusals)
            check.add(f.line, f.severity, f.text);
        asRead = converted.ok() ? converted.bytes : toCp1251Anyway(bytes);
    }
    // UTF-8 without a mark needs no second count: its ASCII characters are the same bytes before
    // and after conversion. A byte order mark or UTF-16 changes what stands at the start of the
    // file or in every line.
    if (guess.encoding != FileEncoding::Cp1251 && guess.encoding != FileEncoding::Utf8) {
        // What the program counts in the file as it is; its findings are all about line 1.
        FileCheck saved;
        walkQuestions(bytes, saved);
        check.asSaved = FileCheck::AsSaved{saved.questionCount, saved.timeTotal};
    }
    // Must follow the last use of the original bytes. In code page 1251 both arrays share one
    // buffer, and letting go of this reference spares a copy if the walk writes to it and the
    // caller holds none; otherwise it frees the unconverted text early.
    bytes = QByteArray();
    walkQuestions(std::move(asRead), check, take);
    check.sort();
    return check;
}

FileCheck checkQuestionFile(const QString& path) {
    const RegularFile file = readRegularFile(path);
    if (!file.ok()) {
        FileCheck check;
        check.add(0, Finding::Severity::Error,
                  QStringLiteral("не удалось открыть файл: %1").arg(file.error));
        check.unread = true;
        return check;
    }
    return checkQuestionBytes(file.bytes);
}

QString severityName(Finding::Severity severity) {
    switch (severity) {
    case Finding::Severity::Error:
        return QStringLiteral("ошибка");
    case Finding::Severity::Warning:
        return QStringLiteral("предупреждение");
    case Finding::Severity::Note:
        break;
    }
    return QStringLiteral("примечание");
}

QString formatCheck(const FileCheck& check, const QString& name) {
    QString out;
    for (const Finding& f : check.findings) {
        const QString where = f.line > 0 ? QStringLiteral("%1:%2").arg(name).arg(f.line) : name;
        const QString kind = severityName(f.severity);
        // All three values go in with one arg call, so a "%1" inside a file name or a quoted
        // question stays as it is; chained calls would replace it.
        out += QStringLiteral("%1: %2: %3\n").arg(where, kind, f.text);
    }
    // Styles 1 to 4 index the array directly and slot 0 stays unused. A reached question of
    // another style is in no slot, so the four numbers can add up to less than the number of
    // questions.
    std::array<int, 5> byStyle{};
    for (const ShownQuestion& q : check.questions)
        if (q.style >= 1 && q.style <= 4 && !q.pastStall)
            ++byStyle[static_cast<size_t>(q.style)];
    // For an unread file the findings are the whole report, as the totals below would only be
    // zeros.
    if (check.unread)
        return out;
    if (!check.findings.empty())
        out += QLatin1Char('\n');
    if (check.asSaved) {
        // The test stops on line 1: nothing is shown, and every forward press checks the empty
        // question again and scores.
        if (check.asSaved->timeTotal > 0)
            out += QStringLiteral("В таком виде тест остановится на строке 1: ученик увидит пустой "
                                  "вопрос, каждое нажатие «Вперед» будет начислять баллы, и "
                                  "кончится тест только по времени (%1 сек.).\n")
                       .arg(check.asSaved->timeTotal);
        else
            out += QStringLiteral("В таком виде тест остановится на строке 1 и не кончится "
                                  "никогда: программа не найдёт в файле ни одной строки «#», и "
                                  "времени на тест у неё 0 сек.; ученик увидит пустой вопрос, а "
                                  "каждое нажатие «Вперед» будет начислять баллы.\n");
        // From here on the numbers come from the converted text, while the lines above used the
        // counts of the file as saved.
        out += QStringLiteral("После перевода в Windows-1251:\n");
    }
    out += QStringLiteral("%1: %2 (несколько верных: %3, один верный: %4, соединение: %5, "
                          "ввод ответа: %6)\n")
               .arg(check.reachesEnd ? QStringLiteral("Вопросов")
                                     : QStringLiteral("Вопросов до остановки"))
               .arg(check.reachedCount())
               .arg(byStyle[1])
               .arg(byStyle[2])
               .arg(byStyle[3])
               .arg(byStyle[4]);
    // With 10 questions counted and 7 reached before a stall, the line above says 7 and this one
    // adds the 10.
    if (check.questionCount != check.reachedCount())
        out += QStringLiteral("Программа насчитает вопросов: %1 (по строкам «#» до «EXIT»)\n")
                   .arg(check.questionCount);
    // 125 seconds are shown as 2 minutes 5 seconds.
    out += QStringLiteral("Время на тест: %1 сек. (%2 мин %3 сек)\n")
               .arg(check.timeTotal)
               .arg(check.timeTotal / 60)
               .arg(check.timeTotal % 60);
    out += QStringLiteral("Максимум баллов: %1\n").arg(check.maxPoints);
    if (!check.reachesEnd)
        out += QStringLiteral("Кнопкой «Вперед» тест до конца не дойдёт.\n");
    // Notes are listed above but not counted here.
    out += QStringLiteral("Ошибок: %1, предупреждений: %2\n")
               .arg(check.count(Finding::Severity::Error))
               .arg(check.count(Finding::Severity::Warning));
    return out;
}
