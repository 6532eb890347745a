#include "workbook/xml_scanner.h"

#include "workbook/reader_limits.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace duolex {
namespace {

// The longest single piece of markup (a tag, a comment, a CDATA section) the
// scanner holds; a longer one is left to expat, which bounds it itself.
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr std::size_t kReadBytes = 256 << 10;
// Text outside the root element is only ever a few blanks; much of it is
// left to expat, which reports it as one piece.
constexpr std::size_t kMaxBlanksOutside = 64 << 10;

constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Byte classes.
enum : std::uint8_t {
    kNameStart = 1, // A-Z a-z _
    kName = 2,      // and 0-9 . -
    kSpace = 4,     // blank, tab, line feed, carriage return
    kTextPlain = 8, // taken as it is in text: neither markup, reference, line end, control nor beyond ASCII
    kValuePlain = 16, // taken as it is in an attribute's value: the same, without tab and line feed
};

constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = 0;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            k |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            k |= kName;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            k |= kSpace;
        if ((c >= 0x20 && c < 0x80 && c != '<' && c != '&' && c != ']') || c == '\t' || c == '\n')
            k |= kTextPlain;
        if (c >= 0x20 && c < 0x80 && c != '<' && c != '&')
            k |= kValuePlain;
        classes[std::size_t(c)] = k;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

inline std::uint8_t classOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
inline bool isSpace(char c) { return classOf(c) & kSpace; }

// The length of the UTF-8 character at `p` that begins beyond ASCII, or 0
// when it is not one XML allows (malformed, a surrogate, U+FFFE, U+FFFF).
int characterLength(const char* p, const char* end)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const std::ptrdiff_t left = end - p;
    const unsigned c = u[0];
    const auto follows = [&](int i) { return (u[i] & 0xC0) == 0x80; };
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return left >= 2 && follows(1) ? 2 : 0;
    if (c < 0xF0) {
        if (left < 3 || !follows(1) || !follows(2))
            return 0;
        if ((c == 0xE0 && u[1] < 0xA0) || (c == 0xED && u[1] > 0x9F))
            return 0;
        if (c == 0xEF && u[1] == 0xBF && u[2] > 0xBD)
            return 0;
        return 3;
    }
    if (c < 0xF5) {
        if (left < 4 || !follows(1) || !follows(2) || !follows(3))
            return 0;
        if ((c == 0xF0 && u[1] < 0x90) || (c == 0xF4 && u[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// Writes the character `code` as UTF-8 at `out` and returns the end.
char* putCharacter(char* out, std::uint32_t code)
{
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
    return out;
}

bool isXmlCharacter(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Decodes the reference that begins at `p` ('&') and ends before `end`,
// writing its character at `out`. Returns the byte after its ';' and moves
// `out` on, or nullptr for anything but a predefined entity or a character
// reference to a character XML allows.
const char* decodeReference(const char* p, const char* end, char*& out)
{
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', std::size_t(std::min<std::ptrdiff_t>(end - p, 12))));
    if (!semicolon)
        return nullptr;
    const std::string_view name(p + 1, std::size_t(semicolon - p - 1));
    if (!name.empty() && name[0] == '#') {
        std::uint32_t code = 0;
        const bool hex = name.size() > 1 && name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8)
            return nullptr;
        for (const char c : digits) {
            std::uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = std::uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = std::uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = std::uint32_t(c - 'A' + 10);
            else
                return nullptr;
            code = code * (hex ? 16 : 10) + digit;
        }
        if (!isXmlCharacter(code))
            return nullptr;
        out = putCharacter(out, code);
        return semicolon + 1;
    }
    char ch;
    if (name == "lt")
        ch = '<';
    else if (name == "gt")
        ch = '>';
    else if (name == "amp")
        ch = '&';
    else if (name == "quot")
        ch = '"';
    else if (name == "apos")
        ch = '\'';
    else
        return nullptr;
    *out++ = ch;
    return semicolon + 1;
}

// Checks the characters of text that nothing reads (a comment's): false for
// a character XML does not allow.
bool plainCharacters(const char* p, const char* end)
{
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const int length = characterLength(p, end);
            if (length == 0)
                return false;
            p += length;
        } else {
            if (c < 0x20 && !isSpace(char(c)))
                return false;
            ++p;
        }
    }
    return true;
}

struct Binding {
    std::string prefix;
    std::string uri;
};

// An element open in the document.
struct Frame {
    std::uint32_t nameOffset; // of its qualified name in names_
    std::uint32_t nameLength;
    std::uint32_t localOffset; // of its local name in names_
    std::uint32_t bindings;    // namespace declarations it made
    std::string_view ns;
};

// A namespace declaration as written, before its value is decoded.
struct Declaration {
    std::string_view prefix; // without data for the default namespace
    char* value;
    char* valueEnd; // at its closing quote
};

class Scanner {
public:
    Scanner(ByteSource& source, XmlHandler& handler)
        : source_(source), handler_(handler), buffer_(new char[kBufferBytes])
    {
        begin_ = pos_ = end_ = buffer_.get();
        frames_.reserve(32);
        attributes_.reserve(16);
        prefixes_.reserve(16);
    }

    bool run();

private:
    enum class Step { Done, More, Unusual };
    enum class Fill { Read, End, Full };

    Fill more();
    Step markup();
    Step declaration();
    Step comment();
    Step cdata();
    Step startTag();
    Step endTag();
    bool text(char* begin, char* end);
    bool decodeValue(char* value, char* end, std::size_t& length);
    char* safeCut() const;
    std::optional<std::string_view> resolve(std::string_view prefix) const;
    void bindingsChanged() { default_ = resolve({}).value_or(std::string_view()); }
    void closeElement();

    ByteSource& source_;
    XmlHandler& handler_;
    std::unique_ptr<char[]> buffer_;
    char* begin_;
    char* pos_;
    char* end_;
    bool eof_ = false;
    bool atStart_ = true;
    bool seenRoot_ = false;
    std::size_t blanksOutside_ = 0;

    std::vector<std::unique_ptr<Binding>> bindings_; // in scope, innermost last; their texts stay in place
    std::string_view default_;     // the default namespace in scope
    std::vector<Frame> frames_;
    std::string names_;
    std::vector<XmlAttribute> attributes_; // of the tag being read
    std::vector<std::string_view> prefixes_; // of its attributes, "" for none
    std::vector<Declaration> declarations_;
};

Scanner::Fill Scanner::more()
{
    if (eof_)
        return Fill::End;
    if (pos_ > begin_) {
        const std::size_t kept = std::size_t(end_ - pos_);
        std::memmove(begin_, pos_, kept);
        pos_ = begin_;
        end_ = begin_ + kept;
    }
    const std::size_t room = kBufferBytes - std::size_t(end_ - begin_);
    if (room == 0)
        return Fill::Full;
    const std::size_t count = source_.read(end_, std::min(room, kReadBytes));
    if (count == 0) {
        eof_ = true;
        return Fill::End;
    }
    end_ += count;
    return Fill::Read;
}

bool Scanner::run()
{
    if (more() == Fill::Read && end_ - pos_ >= 3 && std::memcmp(pos_, "\xEF\xBB\xBF", 3) == 0)
        pos_ += 3;
    for (;;) {
        if (pos_ == end_) {
            if (more() != Fill::Read)
                break;
            continue;
        }
        if (*pos_ == '<') {
            const Step step = markup();
            if (step == Step::Unusual)
                return false;
            if (step == Step::More && more() != Fill::Read)
                return false; // cut off inside markup, or markup longer than the buffer
            continue;
        }
        char* lt = static_cast<char*>(std::memchr(pos_, '<', std::size_t(end_ - pos_)));
        char* cut = lt;
        if (!cut) {
            const bool full = pos_ == begin_ && end_ == begin_ + kBufferBytes;
            if (!eof_ && !full) {
                if (more() == Fill::Read)
                    continue;
            }
            cut = eof_ ? end_ : safeCut();
            if (cut == pos_)
                return false;
        }
        if (!text(pos_, cut))
            return false;
        pos_ = cut;
    }
    return seenRoot_ && frames_.empty();
}

// Where text that fills the whole buffer may be cut: not inside a character,
// a reference, a line end or a "]]>".
char* Scanner::safeCut() const
{
    char* cut = end_ - 16;
    while ((static_cast<unsigned char>(*cut) & 0xC0) == 0x80)
        --cut;
    for (char* p = cut - 1; p > cut - 12; --p) {
        if (*p == ';')
            break;
        if (*p == '&') {
            cut = p;
            break;
        }
    }
    while (cut > pos_ && (cut[-1] == ']' || cut[-1] == '\r'))
        --cut;
    return cut;
}

bool Scanner::text(char* begin, char* end)
{
    atStart_ = false;
    if (begin == end)
        return true;
    if (frames_.empty()) {
        // Outside the root element only blanks may stand.
        for (const char* p = begin; p < end; ++p)
            if (!isSpace(*p))
                return false;
        blanksOutside_ += std::size_t(end - begin);
        return blanksOutside_ <= kMaxBlanksOutside;
    }
    char* p = begin;
    while (p < end && (classOf(*p) & kTextPlain))
        ++p;
    if (p == end) {
        handler_.characters(std::string_view(begin, std::size_t(end - begin)));
        return true;
    }
    char* out = p;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (classOf(char(c)) & kTextPlain) {
            *out++ = *p++;
        } else if (c == '&') {
            const char* next = decodeReference(p, end, out);
            if (!next)
                return false;
            p = const_cast<char*>(next);
        } else if (c == ']') {
            if (end - p >= 3 && p[1] == ']' && p[2] == '>')
                return false;
            *out++ = *p++;
        } else if (c == '\r') {
            *out++ = '\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
        } else if (c >= 0x80) {
            const int length = characterLength(p, end);
            if (length == 0)
                return false;
            for (int i = 0; i < length; ++i)
                *out++ = *p++;
        } else {
            return false; // a control character
        }
    }
    if (out > begin)
        handler_.characters(std::string_view(begin, std::size_t(out - begin)));
    return true;
}

Scanner::Step Scanner::markup()
{
    const std::ptrdiff_t available = end_ - pos_;
    if (available < 2)
        return Step::More;
    switch (pos_[1]) {
    case '/':
        return endTag();
    case '?':
        return declaration();
    case '!':
        if (available < 9)
            return Step::More;
        if (std::memcmp(pos_, "<!--", 4) == 0)
            return comment();
        if (std::memcmp(pos_, "<![CDATA[", 9) == 0)
            return cdata();
        return Step::Unusual; // a document type, or not well-formed
    default:
        return startTag();
    }
}

// The XML declaration in its usual form, at the very start of the part; any
// other processing instruction is left to expat.
Scanner::Step Scanner::declaration()
{
    if (!atStart_)
        return Step::Unusual;
    const char* close = nullptr;
    for (const char* p = pos_ + 2; p + 1 < end_; ++p) {
        if (p[0] == '?' && p[1] == '>') {
            close = p;
            break;
        }
    }
    if (!close)
        return Step::More;
    const char* p = pos_ + 5;
    if (close < p || std::memcmp(pos_, "<?xml", 5) != 0)
        return Step::Unusual;
    const auto blanks = [&] {
        const char* start = p;
        while (p < close && isSpace(*p))
            ++p;
        return p > start;
    };
    // version, then encoding and standalone when present, each after blanks
    // as name = "value" (or 'value').
    std::string_view values[3];
    constexpr std::string_view kNames[3] = {"version", "encoding", "standalone"};
    for (int i = 0; i < 3; ++i) {
        const char* before = p;
        const std::string_view name = kNames[i];
        if (!blanks() || std::size_t(close - p) < name.size() || std::string_view(p, name.size()) != name) {
            if (i == 0)
                return Step::Unusual;
            p = before;
            continue;
        }
        p += name.size();
        blanks();
        if (p == close || *p != '=')
            return Step::Unusual;
        ++p;
        blanks();
        if (p == close || (*p != '"' && *p != '\''))
            return Step::Unusual;
        const char quote = *p++;
        const char* start = p;
        while (p < close && *p != quote)
            ++p;
        if (p == close)
            return Step::Unusual;
        values[i] = std::string_view(start, std::size_t(p - start));
        ++p;
    }
    blanks();
    if (p != close || values[0] != "1.0")
        return Step::Unusual;
    if (values[1].data()) {
        if (values[1].size() != 5)
            return Step::Unusual;
        for (std::size_t i = 0; i < 5; ++i) {
            const char c = values[1][i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != "utf-8"[i])
                return Step::Unusual;
        }
    }
    if (values[2].data() && values[2] != "yes" && values[2] != "no")
        return Step::Unusual;
    atStart_ = false;
    pos_ = const_cast<char*>(close) + 2;
    return Step::Done;
}

Scanner::Step Scanner::comment()
{
    const char* p = pos_ + 4;
    const char* close = nullptr;
    for (;;) {
        const char* dash = static_cast<const char*>(std::memchr(p, '-', std::size_t(end_ - p)));
        if (!dash || end_ - dash < 3)
            return Step::More;
        if (dash[1] == '-') {
            if (dash[2] != '>')
                return Step::Unusual; // "--" inside a comment
            close = dash;
            break;
        }
        p = dash + 1;
    }
    if (!plainCharacters(pos_ + 4, close))
        return Step::Unusual;
    atStart_ = false;
    pos_ = const_cast<char*>(close) + 3;
    return Step::Done;
}

Scanner::Step Scanner::cdata()
{
    if (frames_.empty())
        return Step::Unusual;
    char* p = pos_ + 9;
    char* close = nullptr;
    for (;;) {
        char* bracket = static_cast<char*>(std::memchr(p, ']', std::size_t(end_ - p)));
        if (!bracket || end_ - bracket < 3)
            return Step::More;
        if (bracket[1] == ']' && bracket[2] == '>') {
            close = bracket;
            break;
        }
        p = bracket + 1;
    }
    // Taken as it is, but for line ends and the characters XML allows.
    char* begin = pos_ + 9;
    char* out = begin;
    for (p = begin; p < close;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const int length = characterLength(p, close);
            if (length == 0)
                return Step::Unusual;
            for (int i = 0; i < length; ++i)
                *out++ = *p++;
        } else if (c == '\r') {
            *out++ = '\n';
            ++p;
            if (p < close && *p == '\n')
                ++p;
        } else if (c < 0x20 && c != '\t' && c != '\n') {
            return Step::Unusual;
        } else {
            *out++ = *p++;
        }
    }
    pos_ = close + 3;
    if (out > begin)
        handler_.characters(std::string_view(begin, std::size_t(out - begin)));
    return Step::Done;
}

// Scans a qualified name at `p`: letters, digits, '_', '.', '-' and at most
// one ':' between two parts. Returns its end, `p` itself for no name, or
// nullptr when the buffer ends inside it.
[[gnu::always_inline]] inline const char* scanName(const char* p, const char* end, const char*& colon)
{
    colon = nullptr;
    if (p == end)
        return nullptr;
    if (!(classOf(*p) & kNameStart))
        return p;
    const char* start = p;
    for (++p; p < end; ++p) {
        if (classOf(*p) & kName)
            continue;
        if (*p != ':')
            break;
        if (p + 1 == end)
            return nullptr;
        if (colon || !(classOf(p[1]) & kNameStart))
            return start;
        colon = p;
    }
    if (p == end)
        return nullptr;
    if (static_cast<unsigned char>(*p) >= 0x80)
        return start; // a name beyond ASCII: left to expat
    return p;
}

bool Scanner::decodeValue(char* value, char* end, std::size_t& length)
{
    char* p = value;
    while (p < end && (classOf(*p) & kValuePlain))
        ++p;
    if (p == end) {
        *end = '\0'; // over the closing quote
        length = std::size_t(end - value);
        return true;
    }
    char* out = p;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\t' || c == '\n') {
            *out++ = ' ';
            ++p;
        } else if (c == '\r') {
            *out++ = ' ';
            ++p;
            if (p < end && *p == '\n')
                ++p;
        } else if (c == '&') {
            const char* next = decodeReference(p, end, out);
            if (!next)
                return false;
            p = const_cast<char*>(next);
        } else if (c == '<') {
            return false;
        } else if (c >= 0x80) {
            const int characters = characterLength(p, end);
            if (characters == 0)
                return false;
            for (int i = 0; i < characters; ++i)
                *out++ = *p++;
        } else if (c < 0x20) {
            return false;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0'; // over the closing quote at the latest
    length = std::size_t(out - value);
    return true;
}

// The namespace a prefix stands for ("" for the default one), or nothing
// when it is not declared.
std::optional<std::string_view> Scanner::resolve(std::string_view prefix) const
{
    for (std::size_t i = bindings_.size(); i-- > 0;)
        if (bindings_[i]->prefix == prefix)
            return std::string_view(bindings_[i]->uri);
    return std::nullopt;
}

Scanner::Step Scanner::startTag()
{
    const char* const end = end_;
    const char* colon = nullptr;
    const char* name = pos_ + 1;
    const char* nameEnd = scanName(name, end, colon);
    if (!nameEnd)
        return Step::More;
    if (nameEnd == name)
        return Step::Unusual;
    if ((frames_.empty() && seenRoot_) || frames_.size() >= std::size_t(kMaxXmlDepth))
        return Step::Unusual; // a second root, or nesting expat bounds

    // The tag's attributes as written; the namespaces they name come after.
    attributes_.clear();
    prefixes_.clear();
    declarations_.clear();
    const char* p = nameEnd;
    bool empty = false;
    for (;;) {
        const char* blank = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return Step::More;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return Step::More;
            if (p[1] != '>')
                return Step::Unusual;
            p += 2;
            empty = true;
            break;
        }
        if (p == blank)
            return Step::Unusual; // attributes stand apart
        const char* attributeColon;
        const char* attribute = p;
        p = scanName(attribute, end, attributeColon);
        if (!p)
            return Step::More;
        if (p == attribute)
            return Step::Unusual;
        const char* attributeEnd = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return Step::More;
        if (*p != '=')
            return Step::Unusual;
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return Step::More;
        if (*p != '"' && *p != '\'')
            return Step::Unusual;
        const char quote = *p++;
        const char* close = static_cast<const char*>(std::memchr(p, quote, std::size_t(end - p)));
        if (!close)
            return Step::More;
        // The buffer is the scanner's own: values are decoded where they stand,
        // once the whole tag is known to be here.
        char* value = const_cast<char*>(p);
        p = close + 1;
        const std::string_view qualified(attribute, std::size_t(attributeEnd - attribute));
        const bool declaration = attributeColon ? attributeColon - attribute == 5 && qualified.substr(0, 5) == "xmlns"
                                                : qualified == "xmlns";
        if (declaration) {
            declarations_.push_back(Declaration{attributeColon ? qualified.substr(6) : std::string_view(), value,
                                                const_cast<char*>(close)});
        } else {
            attributes_.push_back(XmlAttribute{XmlName{{}, attributeColon ? qualified.substr(std::size_t(attributeColon + 1 - attribute)) : qualified},
                                               value, std::size_t(close - value)});
            prefixes_.push_back(attributeColon ? qualified.substr(0, std::size_t(attributeColon - attribute)) : std::string_view());
        }
    }

    for (XmlAttribute& attribute : attributes_) {
        if (!decodeValue(const_cast<char*>(attribute.value), const_cast<char*>(attribute.value) + attribute.length,
                         attribute.length))
            return Step::Unusual;
    }
    const std::size_t bindingsBefore = bindings_.size();
    if (!declarations_.empty()) {
        for (std::size_t i = 0; i < declarations_.size(); ++i) {
            Declaration& declaration = declarations_[i];
            std::size_t length = 0;
            if (!decodeValue(declaration.value, declaration.valueEnd, length))
                return Step::Unusual;
            const std::string_view uri(declaration.value, length);
            bool twice = false;
            for (std::size_t j = 0; j < i; ++j)
                twice = twice || declarations_[j].prefix == declaration.prefix;
            if (twice || (declaration.prefix.data() && uri.empty()) || declaration.prefix == "xml"
                || declaration.prefix == "xmlns" || uri == kXmlNamespace || uri == kXmlnsNamespace) {
                bindings_.resize(bindingsBefore);
                bindingsChanged();
                return Step::Unusual; // what expat refuses, or checks in ways of its own
            }
            bindings_.push_back(std::make_unique<Binding>(Binding{std::string(declaration.prefix), std::string(uri)}));
        }
        bindingsChanged();
    }
    const auto unusual = [&] {
        if (bindings_.size() != bindingsBefore) {
            bindings_.resize(bindingsBefore);
            bindingsChanged();
        }
        return Step::Unusual;
    };
    // Unprefixed elements are in the default namespace, unprefixed attributes in none.
    const auto namespaceOf = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (prefix == "xml")
            return kXmlNamespace;
        if (prefix == "xmlns")
            return std::nullopt;
        const auto uri = resolve(prefix);
        return uri && !uri->empty() ? uri : std::nullopt;
    };
    std::string_view ns = default_;
    if (colon) {
        const auto uri = namespaceOf(std::string_view(name, std::size_t(colon - name)));
        if (!uri)
            return unusual(); // a prefix never declared
        ns = *uri;
    }
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (!prefixes_[i].empty()) {
            const auto uri = namespaceOf(prefixes_[i]);
            if (!uri)
                return unusual();
            attributes_[i].name.ns = *uri;
        }
        for (std::size_t j = 0; j < i; ++j)
            if (attributes_[j].name.is(attributes_[i].name.ns, attributes_[i].name.local))
                return unusual(); // one attribute given twice
    }

    // Events, as expat gives them: the declarations in their order, then the element.
    atStart_ = false;
    seenRoot_ = true;
    pos_ = const_cast<char*>(p);
    const std::size_t nameLength = std::size_t(nameEnd - name);
    const std::size_t prefixLength = colon ? std::size_t(colon + 1 - name) : 0;
    frames_.push_back(Frame{std::uint32_t(names_.size()), std::uint32_t(nameLength),
                            std::uint32_t(names_.size() + prefixLength), std::uint32_t(bindings_.size() - bindingsBefore),
                            ns});
    names_.append(name, nameLength);
    for (std::size_t i = bindingsBefore; i < bindings_.size(); ++i)
        handler_.startNamespace(bindings_[i]->prefix, bindings_[i]->uri);
    handler_.startElement(XmlName{ns, std::string_view(name + prefixLength, nameLength - prefixLength)},
                          XmlAttributes(attributes_.data(), attributes_.size()));
    if (empty)
        closeElement();
    return Step::Done;
}

Scanner::Step Scanner::endTag()
{
    const char* colon = nullptr;
    const char* name = pos_ + 2;
    const char* nameEnd = scanName(name, end_, colon);
    if (!nameEnd)
        return Step::More;
    if (nameEnd == name || frames_.empty())
        return Step::Unusual;
    const char* p = nameEnd;
    while (p < end_ && isSpace(*p))
        ++p;
    if (p == end_)
        return Step::More;
    if (*p != '>')
        return Step::Unusual;
    const Frame& frame = frames_.back();
    if (std::string_view(name, std::size_t(nameEnd - name)) != std::string_view(names_).substr(frame.nameOffset, frame.nameLength))
        return Step::Unusual; // not the element that is open
    pos_ = const_cast<char*>(p) + 1;
    closeElement();
    return Step::Done;
}

void Scanner::closeElement()
{
    const Frame frame = frames_.back();
    const std::string_view local =
        std::string_view(names_).substr(frame.localOffset, frame.nameLength - (frame.localOffset - frame.nameOffset));
    handler_.endElement(XmlName{frame.ns, local});
    // Expat ends a tag's declarations last to first.
    for (std::uint32_t i = 0; i < frame.bindings; ++i) {
        handler_.endNamespace(bindings_.back()->prefix);
        bindings_.pop_back();
    }
    if (frame.bindings > 0)
        bindingsChanged();
    frames_.pop_back();
    names_.resize(frame.nameOffset);
}

} // namespace

bool scanXml(ByteSource& source, XmlHandler& handler)
{
    Scanner scanner(source, handler);
    return scanner.run();
}

} // namespace duolex
