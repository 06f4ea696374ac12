#pragma once

#include <QString>
#include <QStringList>

// Why a question of a bank is left out, in the words the teacher reads for every format where
// the case is the same: a true/false question is worded alike whether it came from GIFT or from
// Moodle XML.
namespace bankwords {

// "вопрос «…» не перенесён: why", the question named by rules::questionName.
QString leftOut(const QString& questionName, const QString& why);

QString trueFalse();
QString essay();
// Other than four pairs; `fittable`: --fit would keep the first four.
QString pairCount(qsizetype count, bool fittable);
QString rightItemWithoutLeft(const QString& right);
QString sameItems(const QString& item);
// `described` as rules::notInCodePage gives it.
QString answerNotInCodePage(const QString& answer, const QString& described);
QString emptyAnswer();
QString notANumber(const QString& number);
QString numberWithTolerance(const QString& value);

// A weight in a message: "50%", "-33.3333%".
QString weightText(double weight);
// «a», «b», «c»: texts named in a message.
QString quotedList(const QStringList& texts);

} // namespace bankwords
