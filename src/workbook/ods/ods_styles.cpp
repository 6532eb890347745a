/*
 * Collects the table-cell styles of an OpenDocument spreadsheet and the data styles they name, in
 * a common and an automatic scope, and tells for a cell style name whether its numbers are
 * numbers, dates or booleans. kindOf follows a style through its parents to a data style and
 * caches each answer by name, so lookups belong after the styles they rest on have been handed
 * over.
 */
#include "workbook/ods/ods_styles.h"

#include <cstring>

namespace duolex {
namespace {

// Parent chains longer than this are damaged (or circular).
constexpr int kMaxStyleDepth = 32;

// Absent attributes come as null and are kept as empty strings, which resolve reads as no data
// style or no parent.
std::string text(const char* value) { return value ? std::string(value) : std::string(); }

} // namespace

void OdsStyles::startElement(Scope which, const XmlName& name, const XmlAttributes& attributes)
{
    ScopeStyles& styles = scope(which);
    if (name.ns == odf::kNumber) {
        OdsNumberKind kind;
        if (name.local == "date-style" || name.local == "time-style")
            kind = OdsNumberKind::Date;
        else if (name.local == "boolean-style")
            kind = OdsNumberKind::Boolean;
        else if (name.local == "number-style" || name.local == "currency-style" || name.local == "percentage-style"
                 || name.local == "text-style")
            kind = OdsNumberKind::Number;
        else
            return;
        // A data style without a name cannot be referred to and is dropped; a later one of the
        // same name in one scope replaces the earlier.
        if (const char* styleName = attributes.get(odf::kStyle, "name")) {
            styles.dataStyles[styleName] = kind;
            anyDatesOrBooleans_ = anyDatesOrBooleans_ || kind != OdsNumberKind::Number;
        }
        return;
    }
    if (name.is(odf::kStyle, "style")) {
        const char* family = attributes.get(odf::kStyle, "family");
        const char* styleName = attributes.get(odf::kStyle, "name");
        if (!family || std::strcmp(family, "table-cell") != 0 || !styleName)
            return;
        styles.cellStyles[styleName] = CellStyle{text(attributes.get(odf::kStyle, "data-style-name")),
                                                 text(attributes.get(odf::kStyle, "parent-style-name"))};
    }
}

OdsNumberKind OdsStyles::kindOf(std::string_view cellStyle)
{
    std::string name(cellStyle);
    const auto known = resolved_.find(name);
    if (known != resolved_.end())
        return known->second;
    const OdsNumberKind kind = resolve(name);
    resolved_.emplace(std::move(name), kind);
    return kind;
}

OdsNumberKind OdsStyles::resolve(const std::string& name)
{
    // A content's cell style is one of its automatic styles or a common one;
    // its parents, and the data styles of common styles, are common.
    std::string current = name;
    bool automatic = true;
    // Example: automatic ce1 without a data style, whose parent Default is a common style naming a
    // date style, gives Date on the second step; after the first step only common styles are
    // searched, and 32 steps without an answer give Number.
    for (int depth = 0; depth < kMaxStyleDepth; ++depth) {
        ScopeStyles* where = automatic ? &automatic_ : &common_;
        auto style = where->cellStyles.find(current);
        if (style == where->cellStyles.end() && automatic) {
            where = &common_;
            style = where->cellStyles.find(current);
        }
        if (style == where->cellStyles.end())
            return OdsNumberKind::Number;
        if (!style->second.dataStyle.empty()) {
            auto data = where->dataStyles.find(style->second.dataStyle);
            if (data == where->dataStyles.end()) {
                data = common_.dataStyles.find(style->second.dataStyle);
                if (data == common_.dataStyles.end())
                    return OdsNumberKind::Number;
            }
            return data->second;
        }
        if (style->second.parent.empty())
            return OdsNumberKind::Number;
        current = style->second.parent;
        automatic = false;
    }
    return OdsNumberKind::Number;
}

void OdsStylesPartHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    // Elements nested at any depth inside office:styles are passed on, so the children of data
    // styles arrive too and are ignored there; once office:styles closes, depth_ is 0 and later
    // sections such as the automatic styles are skipped.
    if (depth_ > 0) {
        ++depth_;
        styles_.startElement(OdsStyles::Scope::Common, name, attributes);
    } else if (name.is(odf::kOffice, "styles")) {
        depth_ = 1;
    }
}

void OdsStylesPartHandler::endElement(const XmlName&)
{
    if (depth_ > 0)
        --depth_;
}

} // namespace duolex
