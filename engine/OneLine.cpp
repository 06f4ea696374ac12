#include "OneLine.h"

#include <algorithm>

namespace {

qsizetype firstLineBreak(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\r' || text[i] == u'\n')
            return i;
    return text.size();
}

} // namespace

Bytes oneLine(QStringView text, bool upperCase) {
    text = text.first(firstLineBreak(text));
    if (!upperCase)
        return cp1251::encode(text);
    // Letter by letter, so that no capital takes more room than its letter (QString::toUpper
    // turns "ß" into "SS"); surrogates stay as they are and become "?".
    QString upper(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        upper[i] = text[i].isSurrogate() ? text[i] : text[i].toUpper();
    return cp1251::encode(upper);
}

EditText keepOneLine(const QString& text, qsizetype cursor, bool upperCase) {
    const QStringView all(text);
    cursor = std::clamp<qsizetype>(cursor, 0, all.size());
    const Bytes before = oneLine(all.first(cursor), upperCase);
    const Bytes after = oneLine(all.sliced(cursor), upperCase);
    EditText kept;
    kept.text = cp1251::decode(before + after);
    kept.cursor = static_cast<qsizetype>(before.size());
    return kept;
}
