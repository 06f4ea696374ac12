/*
 * Keeps the remarks gathered during a reading and derives its final status from them.
 */
#include "Remark.h"

#include <algorithm>

bool ImportResult::has(Remark::Kind kind) const {
    return std::any_of(remarks.begin(), remarks.end(),
                       [&](const Remark& r) { return r.kind == kind; });
}

ImportResult::Status ImportResult::exitStatus() const {
    // Questions handed to a taker leave `test` empty, so both counts must be zero before nothing
    // came over.
    if (has(Remark::Kind::Fatal) || (test.questions.empty() && handedOver == 0))
        return Status::Nothing;
    return has(Remark::Kind::LeftOut) || has(Remark::Kind::Changed) ? Status::Changed
                                                                    : Status::Clean;
}

void ImportResult::add(int line, Remark::Kind kind, const QString& text) {
    remarks.push_back({line, kind, text});
}

void ImportResult::sort() {
    std::stable_sort(remarks.begin(), remarks.end(),
                     [](const Remark& a, const Remark& b) { return a.line < b.line; });
}
