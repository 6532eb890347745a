#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace duolex {

class XmlAttributes;

// Cell text as xlsx stores it (UTF-8), with the _xHHHH_ escapes that writers
// use for control characters (_x000D_ for a carriage return) decoded.
QString decodeXlsxText(std::string_view utf8);

// A cell's <f> text as Excel's formula bar shows it (without its "="): the
// escapes decoded, and the prefixes the file gives newer functions
// ("_xlfn.IFS", "_xlws.SORT", "_xludf.MYFUNC") left out outside strings.
QString xlsxFormulaText(std::string_view utf8);

// "1", "true" and "on" read as true, as the format's boolean attributes allow.
bool xlsxBoolean(const char* value);

// The raw text of one string item (a shared string or an inline string) is
// kept to this many bytes: well beyond the longest text a cell holds, even
// written with escapes, so that one endless text costs no more than that.
inline constexpr std::size_t kMaxXlsxItemBytes = 1 << 20;

// Appends one <t> element's text to a string item as Excel reads it: without
// xml:space="preserve" (on the element or around it), leading and trailing
// blanks, tabs and line breaks are dropped, unless the text is nothing but
// those (a run of rich text that is a single blank keeps it).
void appendXlsxRun(std::string& item, std::string_view run, bool preserve);

// Whether xml:space="preserve" holds at the current element: follows the
// attribute through the elements that carry it.
class XmlSpaceScope {
public:
    // Called at every start tag, with the element's depth.
    void enter(int depth, const XmlAttributes& attributes);
    // Called at every end tag, with the depth of the element that ends.
    void leave(int depth)
    {
        if (!scopes_.empty() && scopes_.back().depth == depth)
            scopes_.pop_back();
    }
    bool preserve() const { return !scopes_.empty() && scopes_.back().preserve; }

private:
    struct Scope {
        int depth;
        bool preserve;
    };
    std::vector<Scope> scopes_;
};

} // namespace duolex
