#pragma once

#include <string>
#include <vector>

namespace duolex {

class ZipArchive;

// What a cell format's number format makes of a number: a date where the
// format shows a date or a time, else a number.
enum class XlsxNumberStyle : unsigned char { Number, Date };

// The number style of each cell format, by the s attribute of cells. Only the
// styles part's own number formats (styleSheet/numFmts) count: those inside
// differential formats (conditional formatting, tables) apply to no cell's value.
std::vector<XlsxNumberStyle> readXlsxNumberStyles(const ZipArchive& archive, const std::string& partName);

} // namespace duolex
