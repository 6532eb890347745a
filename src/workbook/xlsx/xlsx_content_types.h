#pragma once

#include <string>
#include <string_view>

namespace duolex {

class ZipArchive;

// The content type that the package's [Content_Types].xml gives the part
// (its Override, else the Default of its extension), or "" for none.
std::string readXlsxContentType(const ZipArchive& archive, std::string_view partName);

} // namespace duolex
