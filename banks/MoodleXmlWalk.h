#pragma once

#include "HtmlRows.h"

#include <QString>
#include <QStringList>
#include <vector>

class QXmlStreamReader;

// The elements of a Moodle XML `<question>` that the program may take, read as the file holds
// them; the rest of the question is passed over.
namespace moodlexml {

// The longest text taken, in characters: far more than any screen shows. A longer text is cut
// after one more character, which is enough to tell it is longer.
constexpr qsizetype kMaxText = 65536;

// A text element as the file holds it: its `<text>`, its format and the names of the files
// attached beside it.
struct RawText {
    QString text;
    markup::Format format = markup::Format::Auto;
    QStringList files;
};

struct RawAnswer {
    double fraction = 0; // in per cent
    RawText text;
    QString tolerance; // numerical answers: as written, empty when absent
};

struct RawPair {
    RawText left;
    QString right;
};

// One `<question>` with what the program may take of it; the rest of it is not kept.
struct RawQuestion {
    int line = 0;
    QString type;
    QString name; // its `<name>`, which the teacher knows it by; empty when absent
    RawText text;
    std::vector<RawAnswer> answers;
    std::vector<RawPair> pairs;
    QString single; // "true", "false", "1", "0", or empty when absent
};

// Reads the `<question>` that `xml` stands at up to its end into `q`, whose line and type are
// already taken from its start tag.
void readQuestion(QXmlStreamReader& xml, RawQuestion& q);

} // namespace moodlexml
