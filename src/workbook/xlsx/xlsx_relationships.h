#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace duolex {

class ZipArchive;

// One entry of a package's relationship part (a .rels file).
struct XlsxRelationship {
    std::string id;
    std::string type;   // the last segment of the type URI: "worksheet", "styles", ...
    std::string target; // the full part name inside the package
};

// The relationships of one part, in file order, and found by id.
class XlsxRelationships {
public:
    void add(XlsxRelationship relationship);

    bool empty() const { return list_.empty(); }
    // The relationship with this id, or nullptr (the first of several).
    const XlsxRelationship* byId(std::string_view id) const;
    // The first relationship of that type, or nullptr.
    const XlsxRelationship* firstOfType(std::string_view type) const;

private:
    std::vector<XlsxRelationship> list_;
    std::unordered_map<std::string, std::size_t> byId_;
};

// The relationships of `part` ("" for the package itself), with targets resolved
// against the part's folder. Empty when the package has no such .rels part.
XlsxRelationships readXlsxRelationships(const ZipArchive& archive, std::string_view part);

// "worksheets/sheet1.xml" against "xl/workbook.xml" gives "xl/worksheets/sheet1.xml";
// absolute targets ("/xl/...") and ".." are resolved too, and "\" is read as "/".
std::string resolvePartName(std::string_view sourcePart, std::string_view target);

} // namespace duolex
