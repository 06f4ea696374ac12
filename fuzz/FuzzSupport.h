#pragma once

// What the fuzz targets share: the check that keeps a failing input, and the ways they read
// libFuzzer's input (its bytes as they are, UTF-16 units of any value, a bank read both as it is
// and fitted).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property: says which and aborts, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace fuzz {

// The input's bytes as they are.
inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input from byte `from` on as UTF-16 units of any value, lone surrogates and line breaks
// included: two bytes a unit, the low one first; an odd last byte is left over.
inline QString utf16Units(const uint8_t* data, size_t size, size_t from = 0) {
    QString text;
    for (size_t i = from; i + 1 < size; i += 2)
        text += QChar(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    return text;
}

// A bank reader's check on the input's bytes, read once as they are and once with every question
// fitted to four options (`Options` is the readers' import options).
template <typename Options>
int asIsAndFitted(const uint8_t* data, size_t size,
                  void (*check)(const QByteArray& bytes, const Options& options)) {
    const QByteArray bytes = bytesOf(data, size);
    check(bytes, Options{});
    Options fitted;
    fitted.fit = true;
    check(bytes, fitted);
    return 0;
}

} // namespace fuzz
