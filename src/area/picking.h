#pragma once

#include "engine/comparison_request.h"

#include <QString>
#include <functional>
#include <optional>

namespace duolex {

class CellRange;
class Reporting;
class SpreadsheetApp;

// What a picked range becomes in the area window's fields, by the window's
// mode. `address` is the range's absolute address, areas joined by ",".
//
// The range field of file #1: the address itself ("Range"), its columns
// ($B:$D, "Rows") or its rows ($2:$10, "Columns").
QString pickedRangeText(AreaOption mode, const QString& address);

// The start and end fields: a span of two or more rows or columns fills
// both; a single one only the field of the button pressed (`forStart`).
// Rows are written as plain numbers, columns as their letters.
struct PickedBounds {
    std::optional<QString> start;
    std::optional<QString> end;
};
PickedBounds pickedBounds(AreaOption mode, const QString& address, bool forStart);

// The identifying and ignored lists: every column ("Rows") or row ("Columns")
// of every area, in the address's order, neither sorted nor merged, joined by
// ", ". Throws Failure when the selection gives no item.
QString pickedList(AreaOption mode, const QString& address);

// The range the bounds buttons offer: $start:$end, or $start:$start while the
// end is empty.
QString boundsDefault(const QString& start, const QString& end);

// The steps every picking button takes: shows the instance, asks it for a
// range starting from `defaultAddress` under `title` (the field being
// picked), hands the range to `write` and its
// sheet's name to `showSheet`, and hides the instance again. Any failure,
// cancelling included, ends it silently (counted in `reporting`); what was
// written stays. Returns true when every step completed.
bool pickWithMouse(Reporting& reporting, SpreadsheetApp* app, const QString& title, const QString& defaultAddress,
                   const std::function<void(const QString& address)>& write,
                   const std::function<void(const QString& sheetName)>& showSheet);

} // namespace duolex
