#include "workbook/number_format.h"

namespace duolex {
namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char ch = text[i];
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
        if (ch != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool isDateTimeFormatId(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36)
        || (id >= 50 && id <= 58);
}

bool isDateTimeFormatCode(std::string_view code)
{
    // Only the first section counts (positive numbers); quoted text, escaped
    // characters and bracketed colours or locale tags are not format letters,
    // but the elapsed-time brackets [h], [mm] and [ss] are.
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        switch (ch) {
        case ';':
            return false;
        case '"': {
            const auto close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close;
            break;
        }
        case '\\':
        case '_':
        case '*':
            ++i; // the next character is literal (or a padding character)
            break;
        case '[': {
            const auto close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            const auto inner = code.substr(i + 1, close - i - 1);
            bool elapsed = !inner.empty();
            for (char c : inner)
                if (c != 'h' && c != 'H' && c != 'm' && c != 'M' && c != 's' && c != 'S')
                    elapsed = false;
            if (elapsed)
                return true;
            i = close;
            break;
        }
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S':
            return true;
        case 'e': case 'E':
            // "E+" and "E-" are scientific notation; a lone e is the era year.
            if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-'))
                return false;
            return true;
        case 'G': case 'g':
            if (startsWithNoCase(code.substr(i), "general"))
                i += 6;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace duolex
