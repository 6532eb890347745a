#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duolex {

class WorkbookSink;
class ZipArchive;

// Reads the shared-string table into the sink and returns the sink's id of
// each entry, by table index. Rich-text runs become plain text; phonetic
// guides (rPh) are left out, as the cell shows them only as an aid.
std::vector<std::uint32_t> readXlsxSharedStrings(const ZipArchive& archive, const std::string& partName,
                                                 WorkbookSink& sink);

} // namespace duolex
