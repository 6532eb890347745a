/*
 * Converts column numbers to spreadsheet letters and back through the cell-reference helpers,
 * handling zero and negative numbers here.
 */
#include "engine/cell_address.h"

#include "common/error_trap.h"
#include "common/failure.h"
#include "workbook/cell_reference.h"

namespace duolex {

QString GetExcelColumn(std::int64_t iCellNo, Reporting& reporting)
{
    if (iCellNo > 0)
        return columnLetters(iCellNo);
    if (iCellNo == 0)
        return QStringLiteral("@");
    ErrorTrap trap(reporting, "Excel1", "GetExcelColumn");
    trap.setDetail(QStringLiteral("iCellNo: %1").arg(iCellNo));
    // The thrown Failure is reported by the trap under code 102 with the detail above, and
    // execution then reaches the empty return.
    trap.run(102, [&] {
        throw Failure(QStringLiteral("Column number %1 has no letters").arg(iCellNo));
    });
    return {};
}

std::uint32_t GetExcelColumnNumber(const QString& letters) { return columnNumber(QStringView(letters)); }

} // namespace duolex
