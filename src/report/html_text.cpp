/*
 * Appends to a growable UTF-8 byte buffer: ASCII pieces are copied as they are, numbers are
 * written in place with std::to_chars, and UTF-16 text is encoded one unit at a time, with markup
 * characters turned into entities when asked. Each append first asks room() for its worst-case
 * byte count, so the writers below never check space themselves. escapeHtml runs the same encoder
 * and turns the bytes back into a QString.
 */
#include "report/html_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace duolex {
namespace {

// The entity of each ASCII character that HTML reads as markup.
constexpr std::array<std::string_view, 128> kEntities = [] {
    // Characters without an entry stay empty views, which add() reads as "write the character
    // unchanged".
    std::array<std::string_view, 128> entities{};
    entities['&'] = "&amp;";
    entities['<'] = "&lt;";
    entities['>'] = "&gt;";
    entities['"'] = "&quot;";
    entities['\''] = "&#39;";
    return entities;
}();

} // namespace

HtmlText& HtmlText::operator=(const HtmlText& other)
{
    // Self-assignment is skipped, since clear() would empty the text before it is copied from.
    if (this != &other) {
        clear();
        *this += other;
    }
    return *this;
}

HtmlText::HtmlText(HtmlText&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)), capacity_(std::exchange(other.capacity_, 0))
{
}

HtmlText& HtmlText::operator=(HtmlText&& other) noexcept
{
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void HtmlText::grow(std::size_t count)
{
    // Doubling keeps appends amortized, and size_ + count covers one large append: capacity 256,
    // size 250 and count 20 give 512.
    const std::size_t capacity = std::max({capacity_ * 2, size_ + count, std::size_t(256)});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0)
        std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

bool HtmlText::endsWith(std::string_view ascii) const { return view().ends_with(ascii); }

void HtmlText::addNumber(long long number)
{
    // 20 bytes hold any long long: the lowest, -9223372036854775808, is a sign and 19 digits.
    char* at = room(20);
    size_ += std::size_t(std::to_chars(at, at + 20, number).ptr - at);
}

void HtmlText::add(QStringView text, bool escaped)
{
    // At most six bytes a unit: "&quot;", or three for a character of the
    // basic plane; a surrogate pair is four bytes for its two units.
    const char16_t* from = text.utf16();
    const char16_t* const end = from + text.size();
    // One reservation covers the whole text; size_ then grows only by the bytes actually written.
    char* const start = room(std::size_t(text.size()) * 6);
    char* out = start;
    while (from != end) {
        const char16_t unit = *from++;
        if (unit < 0x80) {
            const std::string_view entity = escaped ? kEntities[unit] : std::string_view();
            if (entity.empty()) {
                *out++ = char(unit);
            } else {
                std::memcpy(out, entity.data(), entity.size());
                out += entity.size();
            }
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (unit < 0xDC00 && from != end && *from >= 0xDC00 && *from <= 0xDFFF) {
            // E.g. 0xD83D then 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t code = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(*from++) - 0xDC00);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else {
            std::memcpy(out, "\xEF\xBF\xBD", 3); // U+FFFD
            out += 3;
        }
    }
    size_ += std::size_t(out - start);
}

QString escapeHtml(const QString& text)
{
    HtmlText out;
    out.addEscaped(text);
    // The bytes are valid UTF-8, so decoding them gives the escaped text back as UTF-16.
    return QString::fromUtf8(out.view().data(), qsizetype(out.size()));
}

} // namespace duolex
