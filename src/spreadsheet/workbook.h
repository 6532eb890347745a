#pragma once

#include "spreadsheet/range_address.h"
#include "workbook/workbook_data.h"

#include <QString>
#include <memory>

namespace duolex {

class SheetCollection;

// One workbook open in a spreadsheet application instance. It stays readable
// while a handle to it is held and until its instance closes it.
class Workbook : public std::enable_shared_from_this<Workbook> {
public:
    Workbook(QString fullName, std::shared_ptr<const WorkbookData> data);

    const QString& FullName() const { return fullName_; }
    SheetCollection Sheets() const;

    void close() { closed_ = true; }
    bool isClosed() const { return closed_; }
    SheetLimits limits() const { return limits_; }

    // The workbook's cells; throws Failure once it has been closed.
    const WorkbookData& data() const
    {
        if (closed_)
            throwClosed();
        return *data_;
    }

private:
    [[noreturn]] void throwClosed() const;

    QString fullName_;
    std::shared_ptr<const WorkbookData> data_;
    SheetLimits limits_;
    bool closed_ = false;
};

// The two workbooks a comparison reads. Its caller opens them, hands them
// over and closes them when it chooses; nothing of a comparison opens or
// closes a workbook.
struct ComparedWorkbooks {
    const Workbook& book1;
    const Workbook& book2;
};

} // namespace duolex
