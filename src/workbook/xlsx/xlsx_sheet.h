#pragma once

#include "workbook/xlsx/xlsx_styles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace duolex {

class WorkbookSink;
class ZipArchive;

// What a sheet part needs from the rest of the package.
struct XlsxSheetContext {
    const std::vector<std::uint32_t>& sharedStrings; // sink ids by table index
    const std::vector<XlsxNumberStyle>& numberStyles; // by cell format index
    bool date1904 = false;
};

// Streams one worksheet (or macro sheet) part into the sink as sheet `sheetIndex`.
void readXlsxSheet(const ZipArchive& archive, const std::string& partName, const XlsxSheetContext& context,
                   WorkbookSink& sink, int sheetIndex);

} // namespace duolex
