/*
 * Each function builds its text anew from its arguments and keeps no state, so halves of a bank
 * read on two threads can call them at once. Most return a bare reason without a full stop, which
 * leftOut sets after the question's name.
 */
#include "BankWords.h"

namespace bankwords {

QString leftOut(const QString& questionName, const QString& why) {
    // Both values go in with one arg call: with chained calls, a "%2" inside the question's name
    // would be replaced by the reason.
    return QStringLiteral("вопрос %1 не перенесён: %2").arg(questionName, why);
}

QString trueFalse() {
    return QStringLiteral("вопрос «верно/неверно»: в программе такого вида вопросов нет, а "
                          "вариантов ответа всегда четыре");
}

QString essay() {
    return QStringLiteral("эссе (ответ в свободной форме): в программе такого вида вопросов нет");
}

QString pairCount(qsizetype count, bool fittable) {
    QString why = QStringLiteral("пар для соединения %1, а в программе их ровно четыре").arg(count);
    // The count is not checked here, so the caller passes true only when there are more than four
    // pairs.
    if (fittable)
        why += QStringLiteral(" (с --fit останутся первые четыре пары)");
    return why;
}

QString rightItemWithoutLeft(const QString& right) {
    return QStringLiteral("правый пункт «%1» без левой пары: в программе ровно четыре пары")
        .arg(right);
}

QString sameItems(const QString& item) {
    return QStringLiteral("два одинаковых пункта «%1»: пары сравниваются по тексту, и их не "
                          "различить")
        .arg(item);
}

QString answerNotInCodePage(const QString& answer, const QString& described) {
    return QStringLiteral("в ответе «%1» %2").arg(answer, described);
}

QString emptyAnswer() {
    return QStringLiteral("пустой ответ");
}

QString notANumber(const QString& number) {
    return QStringLiteral("числовой ответ «%1» не число").arg(number);
}

QString numberWithTolerance(const QString& value) {
    return QStringLiteral("числовой ответ с допуском «%1»: программа сравнивает ответ точно")
        .arg(value);
}

QString weightText(double weight) {
    // The last "%" has no digit after it, so arg leaves it as a percent sign; number keeps six
    // significant digits, so 33.33333 gives "33.3333%".
    return QStringLiteral("%1%").arg(QString::number(weight));
}

QString quotedList(const QStringList& texts) {
    QStringList quoted;
    for (const QString& t : texts)
        quoted << QStringLiteral("«%1»").arg(t);
    // An empty list gives an empty string.
    return quoted.join(QStringLiteral(", "));
}

} // namespace bankwords
