#pragma once

#include "workbook/xml_parser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace duolex {

// OpenDocument namespaces, matched exactly.
namespace odf {
inline constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
inline constexpr std::string_view kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0";
inline constexpr std::string_view kCalcExtension = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";
} // namespace odf

// What a cell's data style makes of the number it holds.
enum class OdsNumberKind : std::uint8_t { Number, Date, Boolean };

// The cell styles of a document and the data styles they name, in the two
// scopes of a package: the common styles (styles.xml) and the automatic ones
// of the content, which may name common ones as their parents.
class OdsStyles {
public:
    enum class Scope : std::uint8_t { Common, Automatic };

    // Elements inside office:styles or office:automatic-styles, handed over
    // as they come, with the scope they belong to.
    void startElement(Scope scope, const XmlName& name, const XmlAttributes& attributes);

    // What the cell style of that name makes of a number; Number for a name
    // nobody defined. Remembers its answers, one lookup per name.
    OdsNumberKind kindOf(std::string_view cellStyle);
    bool anyDatesOrBooleans() const { return anyDatesOrBooleans_; }

private:
    struct CellStyle {
        std::string dataStyle;
        std::string parent;
    };
    struct ScopeStyles {
        std::unordered_map<std::string, OdsNumberKind> dataStyles;
        std::unordered_map<std::string, CellStyle> cellStyles;
    };
    ScopeStyles& scope(Scope which) { return which == Scope::Common ? common_ : automatic_; }
    OdsNumberKind resolve(const std::string& name);

    ScopeStyles common_;
    ScopeStyles automatic_;
    bool anyDatesOrBooleans_ = false;
    std::unordered_map<std::string, OdsNumberKind> resolved_;
};

// Reads the common styles of styles.xml; its automatic styles serve the page
// layouts and are not the content's.
class OdsStylesPartHandler final : public XmlHandler {
public:
    explicit OdsStylesPartHandler(OdsStyles& styles) : styles_(styles) {}
    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement(const XmlName& name) override;

private:
    OdsStyles& styles_;
    int depth_ = 0; // elements open inside office:styles (0: outside)
};

} // namespace duolex
