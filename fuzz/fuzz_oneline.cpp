// The one-line filter on any text: the input after its first byte is read as UTF-16 units of
// any value, lone surrogates and line breaks included. The first byte picks capitals and the
// cursor.
#include "FuzzSupport.h"
#include "OneLine.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace {

bool isBreak(QChar c) {
    return c == u'\r' || c == u'\n';
}

// Code points before the first line break; a lone surrogate counts as one.
size_t codePointsBeforeBreak(QStringView text) {
    size_t n = 0;
    for (qsizetype i = 0; i < text.size() && !isBreak(text[i]); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return n;
}

bool holdsBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool upperCase = data[0] & 1;
    const QString text = fuzz::utf16Units(data, size, 1);
    const qsizetype cursor = text.isEmpty() ? 0 : (data[0] >> 1) % (text.size() + 1);

    const Bytes line = oneLine(text, upperCase);
    FUZZ_CHECK(line.find_first_of("\r\n") == Bytes::npos);
    FUZZ_CHECK(line.size() == codePointsBeforeBreak(text));

    const EditText kept = keepOneLine(text, cursor, upperCase);
    FUZZ_CHECK(!holdsBreak(kept.text));
    FUZZ_CHECK(kept.cursor >= 0 && kept.cursor <= kept.text.size());
    // What the edit box keeps is already one line: filtering it again changes nothing.
    FUZZ_CHECK(cp1251::decode(oneLine(kept.text, upperCase)) == kept.text);
    const bool cursorSplitsPair = cursor > 0 && cursor < text.size() &&
                                  text[cursor - 1].isHighSurrogate() &&
                                  text[cursor].isLowSurrogate();
    if (!holdsBreak(text) && !cursorSplitsPair)
        FUZZ_CHECK(kept.text == cp1251::decode(line));
    return 0;
}
