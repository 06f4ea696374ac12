#pragma once

#include "Cp1251.h"

#include <QString>
#include <QStringView>

// An edit box's text and cursor position (in UTF-16 units).
struct EditText {
    QString text;
    qsizetype cursor = 0;
};

// What one line of the results log keeps of a text: the text up to its first line break (CR
// or LF), one byte for each code point, a character code page 1251 lacks as "?", and, where
// asked, each letter as its capital.
Bytes oneLine(QStringView text, bool upperCase);

// What an edit box keeps when its text changes with the cursor at `cursor`, just after a paste
// or a typed character: a line break in the new text drops it from there up to the cursor,
// and the old text after the cursor stays, as a one-line edit box does.
EditText keepOneLine(const QString& text, qsizetype cursor, bool upperCase);
