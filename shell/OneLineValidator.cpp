#include "OneLineValidator.h"

#include "Cp1251.h"

#include <QRegularExpression>
#include <algorithm>

OneLineValidator::OneLineValidator(bool upperCase, QObject* parent)
    : QValidator(parent)
    , upperCase_(upperCase) {}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    const qsizetype lineBreak = input.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (lineBreak >= 0)
        input.truncate(lineBreak);
    if (upperCase_)
        input = input.toUpper();
    input = cp1251::decode(cp1251::encode(input));
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
}
