#pragma once

#include "common/reporting.h"

#include <QString>
#include <cstdint>

namespace duolex {

// Column number to letters for headers, anchors and lists: 1 is A, 27 AA,
// 702 ZZ, and on as spreadsheets go (703 AAA, 16384 XFD). 0 gives "@", the
// letters the row-keyed drawing uses for its row header column. A negative
// number is reported through the error trap (Excel1.GetExcelColumn, through
// the caller's `reporting`) and gives empty text.
QString GetExcelColumn(std::int64_t iCellNo, Reporting& reporting);

// Column letters to number, in any letter case ("ab" gives 28); 0 when the
// text is not letters or names a column beyond the last a sheet can have.
std::uint32_t GetExcelColumnNumber(const QString& letters);

} // namespace duolex
