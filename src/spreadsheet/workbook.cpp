/*
 * Builds a workbook over shared cell data and refuses any access once it is closed, naming the
 * file with native separators.
 */
#include "spreadsheet/workbook.h"

#include "common/failure.h"
#include "spreadsheet/sheet.h"

#include <QDir>

namespace duolex {

Workbook::Workbook(QString fullName, std::shared_ptr<const WorkbookData> data)
    : fullName_(std::move(fullName)), data_(std::move(data)), limits_{data_->gridRows(), data_->gridColumns()}
{
}

SheetCollection Workbook::Sheets() const
{
    data(); // fails once closed
    return SheetCollection(shared_from_this());
}

void Workbook::throwClosed() const
{
    throw Failure(QStringLiteral("The workbook \"%1\" has been closed").arg(QDir::toNativeSeparators(fullName_)));
}

} // namespace duolex
