#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duolex {

class ZipArchive;

// One entry of a package's relationship part (a .rels file).
struct XlsxRelationship {
    std::string id;
    std::string type;   // the last segment of the type URI: "worksheet", "styles", ...
    std::string target; // the full part name inside the package
};

// The relationships of `part` ("" for the package itself), with targets resolved
// against the part's folder. Empty when the package has no such .rels part.
std::vector<XlsxRelationship> readXlsxRelationships(const ZipArchive& archive, std::string_view part);

// The first relationship of that type, or nullptr.
const XlsxRelationship* findRelationshipOfType(const std::vector<XlsxRelationship>& relationships,
                                               std::string_view type);

// "worksheets/sheet1.xml" against "xl/workbook.xml" gives "xl/worksheets/sheet1.xml";
// absolute targets ("/xl/...") and ".." are resolved too.
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

} // namespace duolex
