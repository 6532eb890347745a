#pragma once

#include <string>
#include <vector>

namespace duolex {

class ZipArchive;

// What a cell format's number format makes of a number.
enum class XlsxNumberStyle : unsigned char { Number, Date, Boolean };

// The number style of each cell format, by the s attribute of cells.
std::vector<XlsxNumberStyle> readXlsxNumberStyles(const ZipArchive& archive, const std::string& partName);

} // namespace duolex
