#pragma once

#include "workbook/cell_value.h"

#include <QString>
#include <cstdint>

namespace duolex {

enum class SheetKind : std::uint8_t { Worksheet, Chart, Dialog, Macro };

// What every format reader feeds: the sheets in workbook order, the texts, and
// the cells of each sheet. Readers know files and markup; the sink knows cells.
// Rows and columns are 1-based and within kMaxRows and kMaxColumns.
class WorkbookSink {
public:
    virtual ~WorkbookSink() = default;

    virtual void addSheet(const QString& name, SheetKind kind) = 0;
    // Stores a text once and returns the id that cells refer to. A text longer
    // than a cell holds (kMaxCellTextLength) is cut to that length.
    virtual std::uint32_t addString(QString text) = 0;

    // The cells that follow belong to the sheet at `index` (0-based, in the
    // order of addSheet) until endSheet().
    virtual void beginSheet(int index) = 0;
    // Numbers and dates that are not finite (NaN, infinities) are held as
    // #NUM!, as a spreadsheet holds the result of an impossible calculation.
    virtual void setNumber(std::uint32_t row, std::uint32_t column, double value) = 0;
    // A date or time as a serial of the 1900 date system.
    virtual void setDate(std::uint32_t row, std::uint32_t column, double serial) = 0;
    virtual void setText(std::uint32_t row, std::uint32_t column, std::uint32_t stringId) = 0;
    virtual void setBoolean(std::uint32_t row, std::uint32_t column, bool value) = 0;
    virtual void setError(std::uint32_t row, std::uint32_t column, ErrorValue error) = 0;
    // Whether formulas are wanted: readers read none, and the sink holds
    // none, unless they are.
    virtual bool formulasWanted() const = 0;
    // The formula of a cell of the sheet begun, as Excel's formula bar shows
    // it in English: "=" then A1 references, English function names in
    // capitals, "," between arguments, sheet names quoted as Excel quotes
    // them ("=SUM('Q1 2024'!A1:B2)"). Given before or after the cell's value,
    // or alone for a formula whose value the file does not hold.
    virtual void setFormula(std::uint32_t row, std::uint32_t column, const QString& formula) = 0;
    // A copy of `formula`, written as it stands in the cell at `fromRow`,
    // `fromColumn` of the same sheet, moved to this cell (a shared formula
    // filled down or across): its relative references move with it, wrapping
    // round the grid as Excel's do.
    virtual void setCopiedFormula(std::uint32_t row, std::uint32_t column, const QString& formula,
                                  std::uint32_t fromRow, std::uint32_t fromColumn) = 0;
    virtual void endSheet() = 0;
    // For a part read twice: markPart() notes what the workbook holds, and
    // restartPart() forgets every sheet, text, cell and notice given since
    // (the sheet begun before the mark stays begun), so that the part can be
    // given again from its start.
    virtual void markPart() = 0;
    virtual void restartPart() = 0;

    // Something about the file the user should know although it was read:
    // a sentence without its end, the file not named ("the sheet \"A\" ...").
    virtual void addNotice(const QString& notice) = 0;
};

} // namespace duolex
