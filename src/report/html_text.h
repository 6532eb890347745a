#pragma once

#include <QString>
#include <QStringView>
#include <cstring>
#include <memory>
#include <string_view>

namespace duolex {

// A piece of a document as it is built: UTF-8, appended to in place with
// no call into a library, since a drawing takes millions of appends. The
// documents' own words are ASCII and go in as they are; texts from the
// workbooks, paths and names go in HTML-escaped and encoded in one pass.
// A surrogate without its pair is written as U+FFFD, as Qt's UTF-8 encoder
// writes it.
class HtmlText {
public:
    HtmlText() = default;
    HtmlText(const HtmlText& other) { *this += other; }
    HtmlText& operator=(const HtmlText& other);
    HtmlText(HtmlText&& other) noexcept;
    HtmlText& operator=(HtmlText&& other) noexcept;

    HtmlText& operator+=(std::string_view ascii)
    {
        if (ascii.empty()) // an empty text may have no storage at all
            return *this;
        std::memcpy(room(ascii.size()), ascii.data(), ascii.size());
        size_ += ascii.size();
        return *this;
    }
    HtmlText& operator+=(char ascii)
    {
        *room(1) = ascii;
        ++size_;
        return *this;
    }
    HtmlText& operator+=(const HtmlText& other) { return *this += other.view(); }

    // `text` with the characters that HTML reads as markup (& < > " ')
    // written as entities, so that cell texts, sheet names and paths show as
    // text in both documents and inside their quoted attributes.
    void addEscaped(QStringView text) { add(text, true); }
    // `text` as it is, encoded: for what is already HTML.
    void addUnescaped(QStringView text) { add(text, false); }
    void addNumber(long long number);

    std::string_view view() const { return {data_.get(), size_}; }
    std::size_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    bool endsWith(std::string_view ascii) const;
    // Empties the text, keeping its room for what comes next.
    void clear() { size_ = 0; }

private:
    char* room(std::size_t count)
    {
        if (capacity_ - size_ < count)
            grow(count);
        return data_.get() + size_;
    }
    void grow(std::size_t count);
    void add(QStringView text, bool escaped);

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

inline void appendEscaped(HtmlText& out, QStringView text) { out.addEscaped(text); }

// The same escaping for a text shown elsewhere (a page's title).
QString escapeHtml(const QString& text);

} // namespace duolex
