// The texts users type into the area fields, and the cell references of the
// readers' files: addresses, spans, bounds and lists, through the one module
// that reads them (workbook/cell_reference) and every caller of it.
#include "fuzz_support.h"
#include "area/area_addresses.h"
#include "area/picking.h"
#include "common/failure.h"
#include "engine/area_bounds.h"
#include "engine/area_list.h"
#include "engine/cell_address.h"
#include "spreadsheet/range_address.h"
#include "workbook/cell_reference.h"

namespace {

template <typename Work>
void tolerant(Work&& work)
{
    try {
        work();
    } catch (const duolex::Failure&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace duolex;
    if (size > 4096)
        return 0; // a field's text, not a file
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const SheetLimits limits : {SheetLimits{1048576, 16384}, SheetLimits{65536, 256}}) {
        if (const auto areas = parseRangeAddress(text, limits)) {
            for (const RangeArea& area : *areas) {
                if (area.firstRow > area.lastRow || area.firstColumn > area.lastColumn || area.lastRow > limits.rows ||
                    area.lastColumn > limits.columns || area.firstRow < 1 || area.firstColumn < 1)
                    __builtin_trap(); // an area the grid does not have
                // What the address becomes again must read back as the same area.
                const auto again = parseRangeAddress(areaAddress(area, limits), limits);
                if (!again || again->size() != 1 || again->front() != area)
                    __builtin_trap();
            }
        }
    }
    GetExcelColumnNumber(text);
    CellPosition position;
    if (parseCellPosition(std::string_view(reinterpret_cast<const char*>(data), size), position) &&
        (position.row > kMaxRows || position.column > kMaxColumns))
        __builtin_trap();
    for (const LineKind kind : {LineKind::Columns, LineKind::Rows}) {
        const std::uint32_t most = kind == LineKind::Columns ? kMaxColumns : kMaxRows;
        if (parseLine(text, kind) > most)
            __builtin_trap();
        if (const auto span = parseLineSpan(text, kind); span && (span->first < 1 || span->last > most ||
                                                              span->first > span->last))
            __builtin_trap();
        const LineList list = parseLineList(text, kind);
        for (const LineSpan& run : list.runs)
            if (run.first < 1 || run.last > most || run.first > run.last || !list.badItem.isEmpty())
                __builtin_trap();
    }
    parseWholeNumber(text, kMaxRows);
    tolerant([&] { AreaList::parse(text, AreaList::Kind::Columns, QStringLiteral("Identifying columns")); });
    tolerant([&] { AreaList::parse(text, AreaList::Kind::Rows, QStringLiteral("Identifying rows")); });
    tolerant([&] { columnSpanOf(text); });
    tolerant([&] { rowSpanOf(text); });
    tolerant([&] { typedBounds(text, text.right(3), true, 1000); });
    tolerant([&] { typedBounds(text, QString(), false, 200); });
    tolerant([&] { GetAddressRows(text); });
    tolerant([&] { GetAddressColumns(text); });
    // Picking: only what a selection's address can look like is worth a
    // list (a whole column's rows would be a million items).
    if (size < 64) {
        for (const AreaOption mode : {AreaOption::Rows, AreaOption::Columns}) {
            tolerant([&] { pickedBounds(mode, text, true); });
            if (const auto areas = parseRangeAddress(text, SheetLimits{1048576, 16384})) {
                std::uint64_t items = 0;
                for (const RangeArea& area : *areas)
                    items += mode == AreaOption::Rows ? area.columnCount() : area.rowCount();
                if (items < 100000)
                    tolerant([&] { pickedList(mode, text); });
            }
        }
    }
    return 0;
}
