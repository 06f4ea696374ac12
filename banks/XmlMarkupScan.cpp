#include "XmlMarkupScan.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace xmlmarkup {

namespace {

// A look over the markup of the file before it is read: it finds an element with more than
// kMaxAttributes attributes and a document type declaration (whose attribute lists cost the
// reader as much), each of which refuses the file, without reading the elements themselves.
// The text is handed over in blocks, in bytes of UTF-8 or in characters.
class MarkupScan {
public:
    // Looks over the next block of the text, `last` when no block follows it; the lines of the
    // last block are counted only up to what is found.
    template <typename Char> void feed(const Char* begin, const Char* end, bool last) {
        const Char* at = begin;
        while (at < end && finding_ == Finding::None) {
            // Most of a file is text, values and character data: passed over in one look to the
            // next character that could change the state.
            const Char* stop = skip(at, end);
            if (stop != at) {
                last_ = lastButOne_ = 0;
                at = stop;
                if (at == end)
                    break;
            }
            const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(*at));
            if (state_ == State::Open)
                tagStart_ = base_ + (at - 1 - begin);
            step(c);
            ++at;
        }
        // A declaration that the file ends in is one all the same.
        if (last && finding_ == Finding::None && state_ == State::Doctype)
            finding_ = Finding::Doctype;
        const auto linesUpTo = [&](qint64 offset) {
            return linesBefore_ + 1 +
                   static_cast<int>(std::count(begin, begin + (offset - base_), Char('\n')));
        };
        const bool inStartTag =
            state_ == State::Name || state_ == State::Tag || state_ == State::Quoted;
        if (finding_ == Finding::Doctype)
            line_ = linesUpTo(base_ + (at - begin));
        else if ((finding_ == Finding::Attributes || inStartTag) && tagLine_ == 0)
            tagLine_ = linesUpTo(tagStart_);
        if (finding_ == Finding::Attributes)
            line_ = tagLine_;
        if (finding_ == Finding::None && !last) {
            linesBefore_ += static_cast<int>(std::count(begin, end, Char('\n')));
            base_ += end - begin;
        }
    }

    Finding finding() const { return finding_; }
    Found found() const {
        const QStringView name(name_.data(), static_cast<qsizetype>(nameSize_));
        const qsizetype colon = name.indexOf(QLatin1Char(':'));
        return {finding_, line_, (colon < 0 ? name : name.sliced(colon + 1)).toString()};
    }

private:
    enum class State {
        Text,
        Open,      // after "<"
        Bang,      // after "<!"
        Comment,   // after "<!-", to "-->"
        Cdata,     // after "<![", to "]]>"
        Doctype,   // after "<!" and a letter before the first element, to its ">"
        OtherDecl, // "<!" and a letter later on, to ">" (the reader refuses it)
        Pi,        // after "<?", to "?>"
        EndTag,    // after "</", to ">"
        Name,      // a start tag's name
        Tag,       // a start tag after its name, to ">"
        Quoted,    // an attribute's value
    };

    static const char* find(const char* at, const char* end, char c) {
        const void* found = std::memchr(at, c, static_cast<size_t>(end - at));
        return found ? static_cast<const char*>(found) : end;
    }
    static const char16_t* find(const char16_t* at, const char16_t* end, char16_t c) {
        return std::find(at, end, c);
    }

    // The first place from `at` where a character matters in the present state. An end of
    // several characters ("-->", "]]>", "?>") is looked for by its first, the rest stepped over.
    template <typename Char> const Char* skip(const Char* at, const Char* end) const {
        switch (state_) {
        case State::Text:
            return find(at, end, Char('<'));
        case State::Comment:
            return last_ == u'-' ? at : find(at, end, Char('-'));
        case State::Cdata:
            return last_ == u']' ? at : find(at, end, Char(']'));
        case State::Pi:
            return last_ == u'?' ? at : find(at, end, Char('?'));
        case State::EndTag:
        case State::OtherDecl:
            return find(at, end, Char('>'));
        case State::Quoted:
            return find(at, end, Char(quote_));
        case State::Tag:
            for (; at < end; ++at)
                if (*at == Char('"') || *at == Char('\'') || *at == Char('=') || *at == Char('>'))
                    break;
            return at;
        case State::Open:
        case State::Bang:
        case State::Doctype:
        case State::Name:
            break;
        }
        return at;
    }

    void step(char16_t c) {
        const char16_t before = last_;
        const char16_t beforeThat = lastButOne_;
        lastButOne_ = last_;
        last_ = c;
        switch (state_) {
        case State::Text:
            if (c == u'<')
                state_ = State::Open;
            break;
        case State::Open:
            if (c == u'!') {
                state_ = State::Bang;
            } else if (c == u'?') {
                state_ = State::Pi;
            } else if (c == u'/') {
                state_ = State::EndTag;
            } else {
                state_ = State::Name;
                seenElement_ = true;
                tagLine_ = 0;
                attributes_ = 0;
                name_[0] = c;
                nameSize_ = 1;
            }
            break;
        case State::Bang:
            state_ = c == u'-'      ? State::Comment
                     : c == u'['    ? State::Cdata
                     : seenElement_ ? State::OtherDecl
                                    : State::Doctype;
            last_ = lastButOne_ = 0;
            break;
        case State::Comment:
            if (c == u'>' && before == u'-' && beforeThat == u'-')
                state_ = State::Text;
            break;
        case State::Cdata:
            if (c == u'>' && before == u']' && beforeThat == u']')
                state_ = State::Text;
            break;
        case State::Pi:
            if (c == u'>' && before == u'?')
                state_ = State::Text;
            break;
        case State::EndTag:
        case State::OtherDecl:
            if (c == u'>')
                state_ = State::Text;
            break;
        case State::Doctype:
            doctype(c, before, beforeThat);
            break;
        case State::Name:
            if (c == u'>' || c == u'/' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
                state_ = c == u'>' ? State::Text : State::Tag;
            else if (nameSize_ < name_.size())
                name_[nameSize_++] = c;
            break;
        case State::Tag:
            if (c == u'"' || c == u'\'') {
                quote_ = c;
                state_ = State::Quoted;
            } else if (c == u'=' && ++attributes_ > kMaxAttributes) {
                finding_ = Finding::Attributes;
            } else if (c == u'>') {
                state_ = State::Text;
            }
            break;
        case State::Quoted:
            if (c == quote_)
                state_ = State::Tag;
            break;
        }
    }

    // A document type declaration ends at the first ">" outside its quoted values, its comments
    // and its brackets.
    void doctype(char16_t c, char16_t before, char16_t beforeThat) {
        if (inComment_) {
            inComment_ = !(c == u'>' && before == u'-' && beforeThat == u'-');
        } else if (quote_ != 0) {
            if (c == quote_)
                quote_ = 0;
        } else if (c == u'"' || c == u'\'') {
            quote_ = c;
        } else if (c == u'[') {
            ++depth_;
        } else if (c == u']') {
            --depth_;
        } else if (c == u'-' && before == u'!' && beforeThat == u'<') {
            inComment_ = true;
            last_ = lastButOne_ = 0;
        } else if (c == u'>' && depth_ <= 0) {
            finding_ = Finding::Doctype;
        }
    }

    State state_ = State::Text;
    Finding finding_ = Finding::None;
    qint64 base_ = 0;     // where the present block starts in the text
    int linesBefore_ = 0; // the line breaks before it
    int line_ = 0;        // the line of the finding
    qint64 tagStart_ = 0; // where the start tag looked at starts
    int tagLine_ = 0;     // its line, once counted
    int attributes_ = 0;
    bool seenElement_ = false;
    bool inComment_ = false;
    int depth_ = 0;
    char16_t quote_ = 0;
    char16_t last_ = 0;
    char16_t lastButOne_ = 0;
    std::array<char16_t, 40> name_{}; // the start of the tag's name
    size_t nameSize_ = 0;
};

// The encoding the file's text is in, as the XML reader takes it: a byte order mark, else the
// first characters' bytes, else the encoding its declaration names; UTF-8 when none.
QStringDecoder decoderFor(const QByteArray& bytes) {
    if (const auto found = QStringConverter::encodingForData(bytes, u'<'))
        return QStringDecoder(*found);
    static const QRegularExpression declared(
        QStringLiteral("^\\s*<\\?xml[^>]*\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch m =
        declared.match(QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), 256))));
    if (!m.hasMatch())
        return QStringDecoder(QStringConverter::Utf8);
    return QStringDecoder(m.captured(1).toLatin1().constData());
}

} // namespace

// What the look over the markup finds in the file. UTF-8 is looked over in its bytes, where
// only a byte below 0x80 stands for a character below it; other encodings in their characters,
// decoded a block at a time.
Found scanMarkup(const QByteArray& bytes) {
    MarkupScan scan;
    QStringDecoder decoder = decoderFor(bytes);
    if (!decoder.isValid())
        return {}; // the reader refuses an encoding it does not know at its declaration
    if (qstrcmp(decoder.name(), "UTF-8") == 0) {
        scan.feed(bytes.constData(), bytes.constData() + bytes.size(), true);
        return scan.found();
    }
    constexpr qsizetype kBlock = 1024 * 1024;
    QString text;
    for (qsizetype at = 0; at < bytes.size() && scan.finding() != Finding::Attributes;
         at += kBlock) {
        const QByteArrayView block =
            QByteArrayView(bytes).sliced(at).first(std::min<qsizetype>(kBlock, bytes.size() - at));
        text.resize(decoder.requiredSpace(block.size()));
        const QChar* end = decoder.appendToBuffer(text.data(), block);
        scan.feed(reinterpret_cast<const char16_t*>(text.constData()),
                  reinterpret_cast<const char16_t*>(end), at + kBlock >= bytes.size());
    }
    return scan.found();
}

} // namespace xmlmarkup
