/*
 * Pulls one question element out of the stream into a RawQuestion, without judging or converting
 * its texts. question() chooses by the name of each child element and leaves the child to a
 * helper. All of them move the same reader: a helper starts on a start tag and must stop on its
 * matching end tag, or the caller's loop would lose its place. Errors only end the loops and leave
 * the question half filled, so the caller has to check the reader before using it.
 */
#include "MoodleXmlWalk.h"

#include <QXmlStreamReader>
#include <algorithm>

namespace moodlexml {

namespace {

using markup::formatOf;

// Reads the elements of one `<question>` into its raw question.
class XmlWalk {
public:
    explicit XmlWalk(QXmlStreamReader& xml)
        : xml_(xml) {}

    // The text of the current element and of any element inside it, cut after kMaxText + 1
    // characters: a longer text is no question, and is not kept whole.
    QString elementText() {
        // Depth starts at 1 for the start tag already read: `a<b>c</b>d` gives "acd", the depth
        // going 1, 2, 1, 0. Reading goes on after the limit is reached, because the end tag must
        // still be found.
        QString out;
        for (int depth = 1; depth > 0 && !xml_.atEnd();) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                // With 65530 characters held and 100 more arriving, 7 are added, which makes
                // 65537; after that nothing more is.
                if (out.size() <= kMaxText)
                    out +=
                        xml_.text().first(std::min(xml_.text().size(), kMaxText + 1 - out.size()));
                break;
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
        return out;
    }

    // Reads the current `<question>` up to its end.
    void question(RawQuestion& q) {
        // A repeated child such as `<questiontext>` replaces the text read before, while names of
        // attached files add up.
        while (xml_.readNextStartElement()) {
            const QStringView name = xml_.name();
            if (name == u"questiontext") {
                textHolder(q.text);
            } else if (name == u"answer") {
                RawAnswer a;
                // Taken before answer() moves the reader off the start tag. A missing or
                // unreadable fraction counts as 0.
                a.fraction =
                    xml_.attributes().value(QLatin1String("fraction")).trimmed().toDouble();
                answer(a);
                q.answers.push_back(std::move(a));
            } else if (name == u"subquestion") {
                RawPair p;
                pair(p);
                q.pairs.push_back(std::move(p));
            } else if (name == u"single") {
                q.single = elementText().trimmed();
            } else if (name == u"name") {
                while (xml_.readNextStartElement()) {
                    if (xml_.name() == u"text")
                        q.name = elementText();
                    else
                        xml_.skipCurrentElement();
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

private:
    // A `<file>` beside a text: its name, its content left unread.
    void file(RawText& t) {
        const QString name = xml_.attributes().value(QLatin1String("name")).toString().simplified();
        t.files << (name.isEmpty() ? QStringLiteral("без имени") : name);
        xml_.skipCurrentElement();
    }

    void textHolder(RawText& t) {
        // The attributes are there only while the reader stands on the start tag, so the format is
        // read before the loop.
        t.format = formatOf(xml_.attributes().value(QLatin1String("format")));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"text")
                t.text = elementText();
            else if (xml_.name() == u"file")
                file(t);
            else
                xml_.skipCurrentElement();
        }
    }

    void answer(RawAnswer& a) {
        a.text.format = formatOf(xml_.attributes().value(QLatin1String("format")));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"text")
                a.text.text = elementText();
            else if (xml_.name() == u"tolerance")
                a.tolerance = elementText();
            else if (xml_.name() == u"file")
                file(a.text);
            else
                xml_.skipCurrentElement();
        }
    }

    void pair(RawPair& p) {
        p.left.format = formatOf(xml_.attributes().value(QLatin1String("format")));
        while (xml_.readNextStartElement()) {
            if (xml_.name() == u"text") {
                p.left.text = elementText();
            } else if (xml_.name() == u"file") {
                file(p.left);
            } else if (xml_.name() == u"answer") {
                // The nested `<answer>` is the right side of the pair; only its text is taken, not
                // its format or files.
                while (xml_.readNextStartElement()) {
                    if (xml_.name() == u"text")
                        p.right = elementText();
                    else
                        xml_.skipCurrentElement();
                }
            } else {
                xml_.skipCurrentElement();
            }
        }
    }

    QXmlStreamReader& xml_;
};

} // namespace

void readQuestion(QXmlStreamReader& xml, RawQuestion& q) {
    // The walker holds nothing but the reference to the reader, so a temporary one for each
    // question is enough.
    XmlWalk(xml).question(q);
}

} // namespace moodlexml
