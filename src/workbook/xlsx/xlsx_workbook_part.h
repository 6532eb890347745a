#pragma once

#include "workbook/workbook_sink.h"

#include <QString>
#include <string>
#include <vector>

namespace duolex {

class ZipArchive;

struct XlsxSheetEntry {
    QString name;
    std::string relationshipId;
};

struct XlsxWorkbookPart {
    std::vector<XlsxSheetEntry> sheets; // in workbook order
    bool date1904 = false;
};

// Reads the workbook part (xl/workbook.xml): the sheet list and the date system.
XlsxWorkbookPart readXlsxWorkbookPart(const ZipArchive& archive, const std::string& partName);

} // namespace duolex
