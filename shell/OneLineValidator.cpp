#include "OneLineValidator.h"

#include "OneLine.h"

OneLineValidator::OneLineValidator(bool upperCase, QObject* parent)
    : QValidator(parent)
    , upperCase_(upperCase) {}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const {
    // Called with the cursor just after what was typed or pasted.
    EditText kept = keepOneLine(input, pos, upperCase_);
    if (kept.text != input)
        input = std::move(kept.text);
    pos = static_cast<int>(kept.cursor);
    return Acceptable;
}
