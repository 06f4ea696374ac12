/*
 * Turns the pupil's answers into lines of text, keeps them in a file and reads them back. given
 * takes an answer from the screen, questionLine and attemptLine make it a tab-parted line, and
 * ChoiceFile, once opened, appends that line with its CR LF and syncs it. read goes the other way
 * and hangs each question on the nearest accepted attempt line above it. Writer and reader share
 * the tags, the escapes and the item counts, so a change to one side needs the same change in the
 * other.
 */
#include "ChoiceLines.h"

#include "IoError.h"
#include "Layout.h"
#include "TestState.h"
#include "WindowModel.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace choices {

namespace {

// Must go on beginning with kHeaderStart: that is how read tells another version's header from a
// damaged line.
constexpr std::string_view kHeader = "QWST-CHOICES 1";
// What every version's header starts with: a file of a later version is not read.
constexpr std::string_view kHeaderStart = "QWST-CHOICES ";
constexpr char kAttemptTag = 'A';
constexpr char kQuestionTag = 'Q';

// The most items a question line of each style can hold: four boxes, one radio button, four
// pairs of two items, one edit box.
size_t mostItems(int style) {
    switch (style) {
    case 1:
        return 4;
    case 2:
        return 1;
    case 3:
        return 8;
    case 4:
        return 1;
    default:
        // With 0 here readQuestionLine refuses a line of an unknown style, even one without items.
        return 0;
    }
}

// A text as a field: the backslash, TAB, CR and LF escaped, so that a field never holds the
// TAB that parts fields nor a line break.
void putField(Bytes& line, const Bytes& text) {
    // The TAB goes before the text, so an empty text still makes a field of its own and is not
    // lost on reading.
    line += '\t';
    for (char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\n':
            line += "\\n";
            break;
        default:
            line += c;
        }
    }
}

// Undoes putField. An escape that putField does not write gives no value, and the whole line is
// then dropped as damaged rather than half read.
std::optional<Bytes> unescaped(std::string_view field) {
    Bytes text;
    text.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\') {
            text += c;
            continue;
        }
        // A backslash with nothing after it: the field was damaged.
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 'n':
            text += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return text;
}

// A number as the writers write it: decimal digits, no sign, no leading zero.
template <class T> std::optional<T> number(std::string_view digits) {
    // "0" passes; an empty field and "007" do not.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for T is reported by from_chars and refused, not wrapped round.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Empty fields are kept: a line that ends in a TAB gives an empty last part. The parts are views
// into the line, so its bytes must outlive them.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t tab = line.find('\t');
        parts.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return parts;
        line.remove_prefix(tab + 1);
    }
}

std::optional<Attempt> readAttemptLine(const std::vector<std::string_view>& f) {
    if (f.size() != 3 || f[0].size() != 1 || f[0][0] != kAttemptTag)
        return std::nullopt;
    const auto offset = number<long long>(f[1]);
    auto name = unescaped(f[2]);
    if (!offset || !name)
        return std::nullopt;
    return Attempt{*offset, std::move(*name), {}};
}

std::optional<Given> readQuestionLine(const std::vector<std::string_view>& f) {
    if (f.size() < 3 || f[0].size() != 1 || f[0][0] != kQuestionTag)
        return std::nullopt;
    const auto question = number<int>(f[1]);
    const auto style = number<int>(f[2]);
    if (!question || !style)
        return std::nullopt;
    const size_t count = f.size() - 3;
    // Style 0 takes no items, style 3 whole pairs up to 8 items, style 4 exactly one item even if
    // empty, styles 1 and 2 up to their limit. Three items under style 3 are refused, since one
    // would lack its partner.
    const bool fits = *style == 0   ? count == 0
                      : *style == 3 ? count % 2 == 0 && count <= mostItems(3)
                      : *style == 4 ? count == 1
                                    : count <= mostItems(*style) && mostItems(*style) > 0;
    if (!fits)
        return std::nullopt;
    Given g{*question, *style, {}};
    for (size_t i = 3; i < f.size(); ++i) {
        auto item = unescaped(f[i]);
        if (!item)
            return std::nullopt;
        g.items.push_back(std::move(*item));
    }
    return g;
}

} // namespace

Bytes headerLine() {
    return Bytes(kHeader);
}

// Must run before proverka, which sets the style to 0 for a typed answer and clears the picked
// pairs of a matching one.
Given given(const TestState& t, const WindowModel& w) {
    Given g{t.question_no, t.style, {}};
    switch (t.style) {
    case 1:
        for (Ctl box : layout::kCheckBoxes)
            if (w[box].checked)
                g.items.push_back(w[box].caption);
        break;
    case 2:
        for (Ctl button : layout::kRadioButtons)
            if (w[button].checked) {
                g.items.push_back(w[button].caption);
                // Stops at the first chosen button: a style 2 line with two items would be refused
                // on reading.
                break;
            }
        break;
    case 3: {
        // Keeps the loop inside the array whatever pair_count holds; a negative count gives no
        // pairs.
        const int made = std::clamp(t.pair_count, 0, static_cast<int>(t.picked_pairs.size()));
        for (int k = 0; k < made; ++k) {
            g.items.push_back(t.picked_pairs[static_cast<size_t>(k)].left);
            g.items.push_back(t.picked_pairs[static_cast<size_t>(k)].right);
        }
        break;
    }
    case 4:
        // Added even when nothing was typed, because the reader wants exactly one item for this
        // style.
        g.items.push_back(w[Ctl::ed_text].caption);
        break;
    default:
        break;
    }
    return g;
}

Bytes attemptLine(long long logOffset, const Bytes& name) {
    Bytes line(1, kAttemptTag);
    line += '\t';
    // A negative offset is written as 0, since a minus sign would make the reader drop the line.
    line += std::to_string(std::max(logOffset, 0LL));
    putField(line, name);
    return line;
}

Bytes questionLine(const Given& g) {
    Bytes line(1, kQuestionTag);
    line += '\t';
    line += std::to_string(std::max(g.question, 0));
    line += '\t';
    line += std::to_string(std::max(g.style, 0));
    for (const Bytes& item : g.items)
        putField(line, item);
    return line;
}

std::vector<Attempt> read(const Bytes& fileBytes) {
    std::vector<Attempt> attempts;
    std::string_view rest(fileBytes);
    bool first = true;
    while (!rest.empty()) {
        const size_t lf = rest.find('\n');
        if (lf == std::string_view::npos)
            break; // the last line, cut short
        std::string_view line = rest.substr(0, lf);
        rest.remove_prefix(lf + 1);
        const bool whole = !line.empty() && line.back() == '\r';
        if (whole)
            line.remove_suffix(1);
        // The exchange stands first so that the flag falls after the first line whatever that line
        // holds. A header met later is treated as an ordinary line, and neither line reader
        // accepts it.
        if (std::exchange(first, false) && whole && line.starts_with(kHeaderStart)) {
            if (line != kHeader)
                return {};
            continue;
        }
        if (!whole)
            continue;
        const std::vector<std::string_view> f = fields(line);
        if (auto attempt = readAttemptLine(f))
            attempts.push_back(std::move(*attempt));
        else if (auto question = readQuestionLine(f); question && !attempts.empty())
            attempts.back().questions.push_back(std::move(*question));
    }
    return attempts;
}

void ChoiceFile::open(const std::string& path) {
    // Opening again lets go of the file held before, so one object can move on to another path.
    if (file_.isOpen())
        file_.close();
    // O_EXCL makes the call succeed only when the file is new, so the mode is set on a file just
    // created and an existing one keeps its own. EEXIST is thus the ordinary case, not a failure.
    const int created =
        ::open(path.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (created >= 0) {
        // The mode is the file's own, whatever the process's mask leaves of it.
        const int err = ::fchmod(created, 0644) == 0 ? 0 : errno;
        ::close(created);
        if (err != 0)
            throw IoError(IoError::codeFromErrno(err));
    } else if (errno != EEXIST) {
        IoError::raiseFromErrno();
    }
    // A link in the file's place is refused here, even one put there after the create.
    file_.openForAppendingIn(AT_FDCWD, path);
    const off_t size = file_.regularFileSize();
    // A negative size is taken as not a regular file. The handle is closed before the throw, so
    // isOpen() does not stay true after a refusal.
    if (size < 0) {
        file_.close();
        throw IoError(IoError::kAccessDenied);
    }
    char last = '\n';
    // Asked by size and not by who created the file, so a file left empty by an earlier run gets
    // its header too.
    if (size == 0) {
        const Bytes header = headerLine() + "\r\n";
        file_.write(header.data(), header.size());
        file_.syncData();
    } else if (file_.readAt(&last, 1, size - 1) == 1 && last != '\n') {
        // A bare LF: the cut line stays one that no reader takes for whole.
        constexpr char kLf = '\n';
        // A line cut to "Q, TAB, 1" now ends in LF without CR, and read skips it; without this
        // byte the next line would be joined to it and lost as well.
        file_.write(&kLf, 1);
        file_.syncData();
    }
}

void ChoiceFile::append(const Bytes& line) {
    if (!file_.isOpen())
        throw IoError(IoError::kNotOpenForOutput);
    // Joined first, so that line and ending go out together and a failed write can leave only the
    // last line cut.
    const Bytes whole = line + "\r\n";
    file_.write(whole.data(), whole.size());
    file_.syncData();
}

void ChoiceFile::close() {
    file_.close();
}

} // namespace choices
