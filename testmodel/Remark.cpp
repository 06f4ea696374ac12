#include "Remark.h"

#include <algorithm>

bool ImportResult::has(Remark::Kind kind) const {
    return std::any_of(remarks.begin(), remarks.end(),
                       [&](const Remark& r) { return r.kind == kind; });
}

int ImportResult::exitStatus() const {
    if (has(Remark::Kind::Fatal) || test.questions.empty())
        return 2;
    return has(Remark::Kind::LeftOut) || has(Remark::Kind::Changed) ? 1 : 0;
}

void ImportResult::add(int line, Remark::Kind kind, const QString& text) {
    remarks.push_back({line, kind, text});
}

void ImportResult::sort() {
    std::stable_sort(remarks.begin(), remarks.end(),
                     [](const Remark& a, const Remark& b) { return a.line < b.line; });
}
