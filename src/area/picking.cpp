/*
 * Turns an absolute range address picked in a spreadsheet instance into the text of the area
 * window's fields, and runs the picking steps themselves. The three converters each read the
 * address through the address helpers, choosing rows or columns by the window's mode.
 * pickWithMouse drives a SpreadsheetApp through numbered ErrorTrap steps and hands the picked
 * range to the caller's callbacks.
 */
#include "area/picking.h"

#include "area/area_addresses.h"
#include "common/error_trap.h"
#include "common/failure.h"
#include "spreadsheet/cell_range.h"
#include "spreadsheet/spreadsheet_app.h"

namespace duolex {
namespace {

constexpr auto kPrompt = "select range with mouse";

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
    // Reached only for a mode value outside the three cases; the address then passes through
    // unchanged.
    return address;
}

PickedBounds pickedBounds(AreaOption mode, const QString& address, bool forStart)
{
    PickedBounds bounds;
    const bool rows = mode == AreaOption::Rows;
    const std::vector<std::uint32_t> lines = addressLines(address, rows ? LineKind::Rows : LineKind::Columns).front();
    const auto text = [rows](std::uint32_t line) { return rows ? QString::number(line) : columnLetters(line); };
    // Only the first area of the address counts. Two lines, such as rows 2 and 10 of $2:$10, fill
    // start "2" and end "10". A single line fills just the pressed button's field and leaves the
    // other unset.
    if (lines.size() == 2) {
        bounds.start = text(lines[0]);
        bounds.end = text(lines[1]);
    } else {
        (forStart ? bounds.start : bounds.end) = text(lines[0]);
    }
    return bounds;
}

QString pickedList(AreaOption mode, const QString& address)
{
    const bool rows = mode == AreaOption::Rows; // the Rows mode lists columns
    QString list;
    for (const std::vector<std::uint32_t>& area : addressLines(address, rows ? LineKind::Columns : LineKind::Rows)) {
        for (std::uint32_t line = area.front(), last = area.back(); line <= last; ++line)
            list += (rows ? columnLetters(line) : QString::number(line)) + QLatin1String(", ");
    }
    if (list.isEmpty())
        throw Failure(QStringLiteral("The selection \"%1\" gives no item").arg(address));
    // Drops the trailing separator: rows 2 to 4 build "2, 3, 4, " and return "2, 3, 4".
    list.chop(2);
    return list;
}

QString boundsDefault(const QString& start, const QString& end)
{
    // For example, start "B" with an empty end gives "$B:$B", and start "2" with end "10" gives
    // "$2:$10".
    return u'$' + start + QLatin1String(":$") + (end.isEmpty() ? start : end);
}

bool pickWithMouse(Reporting& reporting, SpreadsheetApp* app, const QString& title, const QString& defaultAddress,
                   const std::function<void(const QString& address)>& write,
                   const std::function<void(const QString& sheetName)>& showSheet)
{
    ErrorTrap trap(reporting, "Form2", "PickRange", ErrorTrap::Reports::Silent);
    std::optional<CellRange> picked;
    // The steps are joined with &&, so a step that fails stops every later one; each step's number
    // identifies it to the trap.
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
    // Hiding runs whether or not the steps completed, but not when there is no instance or the
    // instance has quit.
    if (app && !app->hasQuit())
        trap.run(108, [&] { app->setVisible(false); });
    return completed;
}

} // namespace duolex
