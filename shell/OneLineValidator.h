#pragma once

#include <QValidator>

// Keeps an edit box to what one line of the results log can hold: the text up to its first
// line break (the text after the cursor kept), characters code page 1251 lacks shown as "?",
// and, where asked, capitals only.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    explicit OneLineValidator(bool upperCase, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    bool upperCase_;
};
