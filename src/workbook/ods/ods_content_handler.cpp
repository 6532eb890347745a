#include "workbook/ods/ods_content_handler.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/date_serial.h"
#include "workbook/formula_text.h"
#include "workbook/ods/ods_formula.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_sink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace duolex {
namespace {

using namespace odf;

// A cell's text is read up to this many bytes: enough for the characters a
// cell holds, however each is encoded, and no more, however many spaces a
// few bytes of markup ask for.
constexpr std::size_t kMaxCellTextBytes = std::size_t(kMaxCellTextLength) * 3;

std::uint64_t repeatCount(const char* value)
{
    if (!value)
        return 1;
    const unsigned long long count = std::strtoull(value, nullptr, 10);
    return count == 0 ? 1 : count;
}

// Moves a row or column number on by a repeat count, stopping just past the
// grid's edge: a count beyond it must not wrap round to the first row.
std::uint64_t advance(std::uint64_t position, std::uint64_t count, std::uint64_t last)
{
    return count > last ? last + 1 : std::min(position + count, last + 1);
}

bool parseDouble(const char* text, double& value)
{
    if (!text)
        return false;
    const char* end = text + std::strlen(text);
    if (*text == '+')
        ++text;
    auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// A cell's text; the workbook cuts it to what a cell holds.
QString cellText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

void OdsContentHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    if (stylesDepth_ > 0) {
        ++stylesDepth_;
        styles_.startElement(stylesScope_, name, attributes);
        return;
    }
    if (spreadsheetDepth_ == 0) {
        if (name.is(kOffice, "spreadsheet")) {
            spreadsheetDepth_ = 1;
        } else if (name.is(kOffice, "automatic-styles") || name.is(kOffice, "styles")) {
            // Flat documents hold the common styles here too.
            stylesDepth_ = 1;
            stylesScope_ = name.local == "styles" ? OdsStyles::Scope::Common : OdsStyles::Scope::Automatic;
        }
        return;
    }
    ++spreadsheetDepth_;
    if (table_ == Table::None) {
        if (spreadsheetDepth_ == 2 && name.is(kTable, "table")) {
            // Only the spreadsheet's own tables are sheets: those of DDE links
            // and the like sit deeper.
            const char* tableName = attributes.get(kTable, "name");
            tableName_ = tableName ? tableName : "";
            table_ = Table::Pending;
            tableDepth_ = 1;
            columnStyles_.clear();
            nextColumn_ = 1;
            row_ = 1;
        } else if (name.is(kTable, "null-date")) {
            const char* value = attributes.get(kTable, "date-value");
            const auto day = value ? readIsoDateTime(value) : std::nullopt;
            nullDay_ = day ? day->date : QDate(1899, 12, 30);
            nullDate_ = day ? serialFromDateTime(*day) : 0.0;
        }
        return;
    }
    ++tableDepth_;
    if (table_ == Table::Skipped)
        return;
    if (inCell_) {
        startInCell(name, attributes);
        return;
    }
    startTableContent(name, attributes);
}

void OdsContentHandler::startTableContent(const XmlName& name, const XmlAttributes& attributes)
{
    if (name.is(kTable, "table-source") || name.is(kTable, "scenario")) {
        // A copy of a sheet of another file, kept for an external link, or
        // the cells of a scenario: LibreOffice's own tables, not sheets of
        // the workbook (their names, like 'file:///…'#Sheet1, say so).
        if (table_ == Table::Pending)
            table_ = Table::Skipped;
        return;
    }
    if (name.is(kTable, "table-column")) {
        const std::uint64_t repeat = repeatCount(attributes.get(kTable, "number-columns-repeated"));
        const OdsNumberKind kind = kindOfStyle(attributes.get(kTable, "default-cell-style-name"));
        if (columnStyles_.empty() ? kind != OdsNumberKind::Number : columnStyles_.back().kind != kind)
            columnStyles_.push_back({nextColumn_, kind});
        nextColumn_ = advance(nextColumn_, repeat, kMaxColumns);
    } else if (name.is(kTable, "table-row")) {
        if (table_ == Table::Pending)
            openSheet();
        inRow_ = true;
        rowRepeat_ = repeatCount(attributes.get(kTable, "number-rows-repeated"));
        column_ = 1;
        rowCells_.clear();
        const char* style = attributes.get(kTable, "default-cell-style-name");
        rowHasStyle_ = style != nullptr;
        rowKind_ = kindOfStyle(style);
    } else if (inRow_ && (name.is(kTable, "table-cell") || name.is(kTable, "covered-table-cell"))) {
        // Covered cells (hidden by a merge) keep their values in the file; they
        // are read like any other, so nothing the file holds is lost.
        startCell(attributes);
    }
}

void OdsContentHandler::openSheet()
{
    sink_.addSheet(QString::fromUtf8(tableName_.data(), qsizetype(tableName_.size())), SheetKind::Worksheet);
    sink_.beginSheet(sheetCount_++);
    table_ = Table::Open;
}

OdsNumberKind OdsContentHandler::kindOfStyle(const char* styleName)
{
    if (!styleName || !styles_.anyDatesOrBooleans())
        return OdsNumberKind::Number;
    // Neighbouring cells mostly share their style.
    if (lastStyle_ != styleName) {
        lastStyle_ = styleName;
        lastKind_ = styles_.kindOf(lastStyle_);
    }
    return lastKind_;
}

OdsNumberKind OdsContentHandler::numberKind(const XmlAttributes& attributes)
{
    if (!styles_.anyDatesOrBooleans())
        return OdsNumberKind::Number;
    // The cell's own style, else its row's default, else its column's.
    if (const char* style = attributes.get(kTable, "style-name"))
        return kindOfStyle(style);
    if (rowHasStyle_)
        return rowKind_;
    if (column_ >= nextColumn_ || columnStyles_.empty())
        return OdsNumberKind::Number;
    const auto after = std::upper_bound(columnStyles_.begin(), columnStyles_.end(), column_,
                                        [](std::uint64_t column, const ColumnStyle& run) { return column < run.first; });
    return after == columnStyles_.begin() ? OdsNumberKind::Number : std::prev(after)->kind;
}

void OdsContentHandler::startCell(const XmlAttributes& attributes)
{
    inCell_ = true;
    cellDepth_ = 0;
    paragraphDepth_ = 0;
    skipDepth_ = 0;
    paragraphs_ = 0;
    text_.clear();
    cellRepeat_ = repeatCount(attributes.get(kTable, "number-columns-repeated"));
    cell_ = PendingCell{column_, cellRepeat_, CellType::Empty, ErrorValue::NA, 0.0, 0, {}, 1, 1, false};
    if (sink_.formulasWanted()) {
        if (const char* formula = attributes.get(kTable, "formula")) {
            cell_.formula = excelFormulaFromOpenFormula(QString::fromUtf8(formula));
            // An array formula, however few cells it spans, says how many.
            const char* rows = attributes.get(kTable, "number-matrix-rows-spanned");
            const char* columns = attributes.get(kTable, "number-matrix-columns-spanned");
            if (rows || columns) {
                cell_.matrixRows = std::uint32_t(std::min<std::uint64_t>(repeatCount(rows), kMaxRows));
                cell_.matrixColumns = std::uint32_t(std::min<std::uint64_t>(repeatCount(columns), kMaxColumns));
                cell_.array = true;
            }
        }
    }
    cellHasValue_ = false;
    textIsValue_ = false;

    const char* valueType = attributes.get(kOffice, "value-type");
    const char* extendedType = attributes.get(kCalcExtension, "value-type");
    isError_ = extendedType && std::strcmp(extendedType, "error") == 0;
    if (isError_ || !valueType) {
        // Errors carry their text in the paragraph; a cell without a type is
        // read for any text it holds.
        textIsValue_ = true;
    } else if (!std::strcmp(valueType, "float") || !std::strcmp(valueType, "percentage")
               || !std::strcmp(valueType, "currency")) {
        if (parseDouble(attributes.get(kOffice, "value"), cell_.number)) {
            cell_.type = CellType::Number;
            cellHasValue_ = true;
            // A number shown as a date is one, counted from the document's
            // null date, where it is a day a spreadsheet shows; one shown as
            // TRUE or FALSE (LibreOffice writes logical values so when it
            // exports them) is a logical value.
            if (!std::strcmp(valueType, "float") && std::isfinite(cell_.number)) {
                switch (numberKind(attributes)) {
                case OdsNumberKind::Date:
                    if (isShownAsDate(cell_.number, nullDate_)) {
                        cell_.type = CellType::Date;
                        cell_.number += nullDate_;
                    }
                    break;
                case OdsNumberKind::Boolean:
                    cell_.type = CellType::Boolean;
                    cell_.number = cell_.number != 0.0 ? 1.0 : 0.0;
                    break;
                case OdsNumberKind::Number:
                    break;
                }
            }
        }
    } else if (!std::strcmp(valueType, "date")) {
        // A day before the null date or after 31 December 9999 (LibreOffice
        // writes a number under a date style so) is no date a spreadsheet
        // shows: the cell holds its number, days from the null date with the
        // time of day added, as the document counts.
        const char* value = attributes.get(kOffice, "date-value");
        if (auto moment = value ? readIsoDateTime(value) : std::nullopt) {
            const double days = double(nullDay_.daysTo(moment->date)) + moment->time;
            const double serial = serialFromDateTime(*moment);
            const bool shown = days >= 0.0 && isShownAsDate(serial);
            cell_.type = shown ? CellType::Date : CellType::Number;
            cell_.number = shown ? serial : days;
            cellHasValue_ = true;
        }
    } else if (!std::strcmp(valueType, "time")) {
        const char* value = attributes.get(kOffice, "time-value");
        if (auto days = value ? daysFromIsoDuration(value) : std::nullopt) {
            cell_.type = isShownAsDate(*days, nullDate_) ? CellType::Date : CellType::Number;
            cell_.number = *days;
            cellHasValue_ = true;
        }
    } else if (!std::strcmp(valueType, "boolean")) {
        const char* value = attributes.get(kOffice, "boolean-value");
        cell_.type = CellType::Boolean;
        cell_.number = value && (!std::strcmp(value, "true") || !std::strcmp(value, "1")) ? 1.0 : 0.0;
        cellHasValue_ = true;
    } else if (!std::strcmp(valueType, "string")) {
        if (const char* value = attributes.get(kOffice, "string-value")) {
            cell_.type = CellType::Text;
            cell_.text = sink_.addString(cellText(value));
            cellHasValue_ = true;
        } else {
            textIsValue_ = true;
            cell_.type = CellType::Text;
            cellHasValue_ = true; // a string cell without paragraphs is an empty text
        }
    }
    wantText_ = textIsValue_;
}

void OdsContentHandler::appendText(std::string_view text)
{
    if (text_.size() < kMaxCellTextBytes)
        text_.append(text.substr(0, kMaxCellTextBytes - text_.size()));
}

void OdsContentHandler::startInCell(const XmlName& name, const XmlAttributes& attributes)
{
    ++cellDepth_;
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    if (paragraphDepth_ == 0) {
        if (cellDepth_ == 1 && (name.is(kText, "p") || name.is(kText, "h"))) {
            paragraphDepth_ = 1;
            if (wantText_ && paragraphs_++ > 0)
                appendText("\n");
        } else {
            skipDepth_ = 1; // annotations, frames and the like are not the cell's text
        }
        return;
    }
    if (name.is(kOffice, "annotation") || name.is(kText, "note") || name.is(kText, "ruby-text")) {
        skipDepth_ = 1;
        return;
    }
    ++paragraphDepth_;
    if (!wantText_ || name.ns != kText)
        return;
    if (name.local == "s") {
        const std::uint64_t count = repeatCount(attributes.get(kText, "c"));
        if (text_.size() < kMaxCellTextBytes)
            text_.append(std::size_t(std::min<std::uint64_t>(count, kMaxCellTextBytes - text_.size())), ' ');
    } else if (name.local == "tab") {
        appendText("\t");
    } else if (name.local == "line-break") {
        appendText("\n");
    }
}

void OdsContentHandler::characters(std::string_view text)
{
    if (inCell_ && wantText_ && paragraphDepth_ > 0 && skipDepth_ == 0)
        appendText(text);
}

void OdsContentHandler::endElement(const XmlName& name)
{
    if (stylesDepth_ > 0) {
        --stylesDepth_;
        return;
    }
    if (spreadsheetDepth_ == 0)
        return;
    if (table_ != Table::None) {
        if (tableDepth_ == 1) { // the table itself ends
            if (table_ == Table::Pending)
                openSheet(); // a sheet without rows
            if (table_ == Table::Open) {
                sink_.endSheet();
                // As a spreadsheet opens such a table: what lies beyond the
                // grid is left out, and the user is told.
                if (beyondGrid_)
                    sink_.addNotice(QStringLiteral("the sheet \"%1\" has values below row %L2 or right of column %L3, "
                                                   "the last a sheet can have: they are left out of the comparison")
                                        .arg(QString::fromUtf8(tableName_.data(), qsizetype(tableName_.size())))
                                        .arg(kMaxRows)
                                        .arg(kMaxColumns));
                beyondGrid_ = false;
            }
            table_ = Table::None;
            inRow_ = false;
        } else if (table_ != Table::Skipped) {
            if (inCell_) {
                if (cellDepth_ == 0) {
                    endCell();
                } else {
                    --cellDepth_;
                    if (skipDepth_ > 0)
                        --skipDepth_;
                    else if (paragraphDepth_ > 0)
                        --paragraphDepth_;
                }
            } else if (inRow_ && name.is(kTable, "table-row")) {
                endRow();
            }
        }
        --tableDepth_;
    }
    --spreadsheetDepth_;
}

void OdsContentHandler::endCell()
{
    inCell_ = false;
    if (textIsValue_ && (paragraphs_ > 0 || cell_.type == CellType::Text)) {
        if (isError_) {
            if (auto error = errorFromText(text_)) {
                cell_.type = CellType::Error;
                cell_.error = *error;
            } else {
                cell_.type = CellType::Text;
            }
        } else {
            cell_.type = CellType::Text;
        }
        if (cell_.type == CellType::Text)
            cell_.text = sink_.addString(cellText(text_));
        cellHasValue_ = true;
    }
    if ((cellHasValue_ && cell_.type != CellType::Empty) || !cell_.formula.isEmpty())
        rowCells_.push_back(cell_);
    column_ = advance(column_, cellRepeat_, kMaxColumns);
}

void OdsContentHandler::endRow()
{
    inRow_ = false;
    if (!rowCells_.empty()) {
        // Counted before any is stored, so that a hostile file fails at once.
        std::uint64_t perRow = 0;
        for (const PendingCell& cell : rowCells_)
            perRow += std::min<std::uint64_t>(cell.repeat, kMaxColumns + 1);
        const std::uint64_t made = std::min<std::uint64_t>(rowRepeat_, kMaxRows + 1) * perRow;
        repeatedCells_ += made - rowCells_.size();
        if (repeatedCells_ > kMaxRepeatedCells)
            throw Failure(QStringLiteral("it repeats cells more than %L1 times, far more than a real workbook does")
                              .arg(qulonglong(kMaxRepeatedCells)));
        for (std::uint64_t r = 0; r < rowRepeat_; ++r) {
            const std::uint64_t row = row_ + r;
            if (row > kMaxRows) {
                beyondGrid_ = true;
                break;
            }
            for (const PendingCell& cell : rowCells_) {
                for (std::uint64_t k = 0; k < cell.repeat; ++k) {
                    const std::uint64_t column = cell.column + k;
                    if (column > kMaxColumns) {
                        beyondGrid_ = true;
                        break;
                    }
                    storeCell(std::uint32_t(row), std::uint32_t(column), cell);
                    if (!cell.formula.isEmpty())
                        storeFormula(std::uint32_t(row), std::uint32_t(column), cell, r, k);
                }
            }
        }
    }
    row_ = advance(row_, rowRepeat_, kMaxRows);
}

// A repeated cell's formula reads as the first's, its references moved by as
// many rows and columns; an array's fills every cell the array spans.
void OdsContentHandler::storeFormula(std::uint32_t row, std::uint32_t column, const PendingCell& cell,
                                     std::uint64_t rowOffset, std::uint64_t columnOffset)
{
    const QString formula = rowOffset == 0 && columnOffset == 0
                                ? cell.formula
                                : movedFormula(cell.formula, std::int64_t(rowOffset), std::int64_t(columnOffset),
                                               kMaxRows, kMaxColumns);
    if (!cell.array) {
        sink_.setFormula(row, column, formula);
        return;
    }
    const QString array = QLatin1Char('{') + formula + QLatin1Char('}');
    for (std::uint32_t r = 0; r < cell.matrixRows && row + r <= kMaxRows; ++r)
        for (std::uint32_t c = 0; c < cell.matrixColumns && column + c <= kMaxColumns; ++c)
            sink_.setFormula(row + r, column + c, array);
}

void OdsContentHandler::storeCell(std::uint32_t row, std::uint32_t column, const PendingCell& cell)
{
    switch (cell.type) {
    case CellType::Number:
        sink_.setNumber(row, column, cell.number);
        break;
    case CellType::Date:
        sink_.setDate(row, column, cell.number);
        break;
    case CellType::Text:
        sink_.setText(row, column, cell.text);
        break;
    case CellType::Boolean:
        sink_.setBoolean(row, column, cell.number != 0.0);
        break;
    case CellType::Error:
        sink_.setError(row, column, cell.error);
        break;
    case CellType::Empty:
        break;
    }
}

} // namespace duolex
