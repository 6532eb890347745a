#include "area/picking.h"

#include "area/area_addresses.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "engine/cell_address.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/spreadsheet_app.h"

#include <QStringList>
#include <cmath>

namespace duolex {
namespace {

constexpr auto kPrompt = "select range with mouse";

// The number after a part's "$" ($3 gives 3), as the field shows it.
QString rowNumberText(const QString& part)
{
    const double value = leadingNumber(QStringView(part).mid(1));
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// A row of a picked span: the whole number after its "$".
qint64 rowOf(const QString& part)
{
    const double value = leadingNumber(QStringView(part).mid(1));
    if (value < 1 || value != std::floor(value) || value > 1e9)
        throw Failure(QStringLiteral("\"%1\" is not a row").arg(part));
    return qint64(value);
}

std::uint32_t columnOf(const QString& part)
{
    const std::uint32_t column = GetExcelColumnNumber(part.mid(1));
    if (column == 0)
        throw Failure(QStringLiteral("\"%1\" is not a column").arg(part));
    return column;
}

} // namespace

QString pickedRangeText(AreaOption mode, const QString& address)
{
    switch (mode) {
    case AreaOption::Range:
        return address;
    case AreaOption::Rows:
        return GetAddressColumns(address);
    case AreaOption::Columns:
        return GetAddressRows(address);
    }
    return address;
}

PickedBounds pickedBounds(AreaOption mode, const QString& address, bool forStart)
{
    PickedBounds bounds;
    const bool rows = mode == AreaOption::Rows;
    const QStringList parts = (rows ? GetAddressRows(address) : GetAddressColumns(address)).split(u':');
    const auto text = [rows](const QString& part) { return rows ? rowNumberText(part) : part.mid(1); };
    if (parts.size() == 2) {
        bounds.start = text(parts[0]);
        bounds.end = text(parts[1]);
    } else if (parts.size() == 1) {
        (forStart ? bounds.start : bounds.end) = text(parts[0]);
    }
    return bounds;
}

QString pickedList(AreaOption mode, const QString& address)
{
    const bool rows = mode == AreaOption::Rows; // the Rows mode lists columns
    QString list;
    for (const QString& area : address.split(u',')) {
        const QStringList parts = (rows ? GetAddressColumns(area) : GetAddressRows(area)).split(u':');
        if (parts.size() == 2) {
            if (rows) {
                for (std::uint32_t column = columnOf(parts[0]), last = columnOf(parts[1]); column <= last; ++column)
                    list += GetExcelColumn(column) + QLatin1String(", ");
            } else {
                for (qint64 row = rowOf(parts[0]), last = rowOf(parts[1]); row <= last; ++row)
                    list += QString::number(row) + QLatin1String(", ");
            }
        } else if (parts.size() == 1) {
            list += (rows ? parts[0].mid(1) : QString::number(rowOf(parts[0]))) + QLatin1String(", ");
        }
    }
    if (list.isEmpty())
        throw Failure(QStringLiteral("The selection \"%1\" gives no item").arg(address));
    list.chop(2);
    return list;
}

QString boundsDefault(const QString& start, const QString& end)
{
    return u'$' + start + QLatin1String(":$") + (end.isEmpty() ? start : end);
}

bool pickWithMouse(SpreadsheetApp* app, const QString& title, const QString& defaultAddress,
                   const std::function<void(const QString& address)>& write,
                   const std::function<void(const QString& sheetName)>& showSheet)
{
    ErrorTrap trap("Form2", "PickRange", ErrorTrap::Reporting::Silent);
    std::optional<CellRange> picked;
    const bool completed =
        trap.run(100, [&] {
            if (!app)
                throw Failure(QStringLiteral("No spreadsheet instance is open"));
            app->setVisible(true);
        }) &&
        trap.run(102, [&] {
            picked = app->InputBox(QString::fromLatin1(kPrompt), defaultAddress, 8, title);
            if (!picked)
                throw Failure(QStringLiteral("Cancelled"));
        }) &&
        trap.run(104, [&] { write(picked->Address()); }) &&
        trap.run(106, [&] { showSheet(picked->Worksheet().name()); });
    if (app && !app->hasQuit())
        trap.run(108, [&] { app->setVisible(false); });
    return completed;
}

} // namespace duolex
