/*
 * Turns raw UTF-8 text from xlsx parts into what Excel shows: it decodes _xHHHH_ escapes, trims
 * rich-text runs, tracks xml:space, reads boolean attributes and cuts function prefixes from
 * formulas. xlsxFormulaText decodes escapes first and then removes the prefixes. appendXlsxRun
 * takes one run at a time, with the preserve flag that an XmlSpaceScope gives for the current
 * element.
 */
#include "workbook/xlsx/xlsx_text.h"

#include "workbook/xml_parser.h"

#include <algorithm>
#include <cstring>

namespace duolex {
namespace {

int hexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString decodeXlsxText(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (utf8.find("_x") == std::string_view::npos)
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is exactly seven characters, so i + 6 must be in range. In "_x000D_" the four
        // digits give the value 0x000D, and i moves past the closing underscore. A sequence with
        // any non-hex digit is copied unchanged.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int value = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int digit = hexDigit(text[i + k]);
                ok = digit >= 0;
                value = value * 16 + digit;
            }
            if (ok) {
                decoded += QChar(char16_t(value));
                i += 6;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

void appendXlsxRun(std::string& item, std::string_view run, bool preserve)
{
    if (!preserve) {
        constexpr std::string_view kWhitespace = " \t\r\n";
        const auto first = run.find_first_not_of(kWhitespace);
        if (first != std::string_view::npos)
            run = run.substr(first, run.find_last_not_of(kWhitespace) - first + 1);
    }
    // The min keeps the subtraction from wrapping once item has reached the cap. From then on,
    // nothing more is appended.
    item.append(run.substr(0, kMaxXlsxItemBytes - std::min(item.size(), kMaxXlsxItemBytes)));
}

void XmlSpaceScope::enter(int depth, const XmlAttributes& attributes)
{
    // Only elements that carry xml:space push a scope. Any value other than "preserve" pushes
    // false, which overrides an enclosing preserve until leave pops it at the same depth.
    if (const char* space = attributes.get(kXmlNamespace, "space"))
        scopes_.push_back(Scope{depth, std::strcmp(space, "preserve") == 0});
}

bool xlsxBoolean(const char* value)
{
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0 || std::strcmp(value, "on") == 0);
}

QString xlsxFormulaText(std::string_view utf8)
{
    QString text = decodeXlsxText(utf8);
    if (!text.contains(u'_'))
        return text;
    QString out;
    out.reserve(text.size());
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A doubled quote inside a string toggles the state twice and leaves it unchanged.
        if (c == u'"')
            inString = !inString;
        if (!inString && c == u'_') {
            const QStringView rest = QStringView(text).mid(i);
            // A prefix counts only at the start of a name, so an underscore after a letter, digit,
            // underscore or dot is kept.
            const bool wordStart = i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_' || text[i - 1] == u'.');
            if (wordStart) {
                bool cut = false;
                for (const char16_t* prefix : {u"_xlfn.", u"_xlws.", u"_xludf."}) {
                    if (rest.startsWith(prefix, Qt::CaseInsensitive)) {
                        i += QStringView(prefix).size() - 1;
                        cut = true;
                        break;
                    }
                }
                if (cut)
                    continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace duolex
