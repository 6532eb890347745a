#pragma once

#include "workbook/xml_parser.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace duolex {

// The namespaces of the package's parts. SpreadsheetML comes in two forms:
// transitional (what Excel writes by default) and strict, whose main and
// relationship namespaces differ; the package's own namespaces are shared.
namespace ooxml {
inline constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kMainStrict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view kRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kRelationshipsStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
inline constexpr std::string_view kPackageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view kContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kMarkupCompatibility = "http://schemas.openxmlformats.org/markup-compatibility/2006";

inline bool isMain(std::string_view ns) { return ns == kMain || ns == kMainStrict; }
inline bool isRelationships(std::string_view ns) { return ns == kRelationships || ns == kRelationshipsStrict; }
// The element `local` of SpreadsheetML (either form).
inline bool isMain(const XmlName& name, std::string_view local) { return name.local == local && isMain(name.ns); }
} // namespace ooxml

// Passes a part's events on to `inner` as a reader that understands only
// SpreadsheetML and the package namespaces sees them: of each
// mc:AlternateContent, the first mc:Choice whose Requires names only those
// namespaces, else the mc:Fallback, and never more than one branch.
class AlternateContentFilter final : public XmlHandler {
public:
    explicit AlternateContentFilter(XmlHandler& inner) : inner_(inner) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement(const XmlName& name) override;
    void characters(std::string_view text) override;
    void startNamespace(std::string_view prefix, std::string_view uri) override;
    void endNamespace(std::string_view prefix) override;

private:
    bool understands(std::string_view required) const;

    struct Alternates {
        int depth;  // of the mc:AlternateContent element
        bool taken; // a branch of it was passed on
    };

    XmlHandler& inner_;
    std::unordered_map<std::string, std::vector<std::string>> prefixes_; // prefix to its URIs in scope, innermost last
    std::vector<Alternates> alternates_; // the open mc:AlternateContent elements
    std::vector<int> branches_;          // depths of the open branches passed on
    int depth_ = 0;                      // elements open and passed on (or passed through)
    int skipping_ = 0;                   // elements open inside a branch not taken
};

} // namespace duolex
