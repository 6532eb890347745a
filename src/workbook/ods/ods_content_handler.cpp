#include "workbook/ods/ods_content_handler.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/date_serial.h"
#include "workbook/reader_limits.h"
#include "workbook/workbook_sink.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace duolex {
namespace {

// OpenDocument namespaces, recognised by the end of their URI.
constexpr std::string_view kOffice = ":office:1.0";
constexpr std::string_view kTable = ":table:1.0";
constexpr std::string_view kText = ":text:1.0";
constexpr std::string_view kCalcExtension = ":calcext:1.0";

bool inNamespace(const XmlName& name, std::string_view suffix)
{
    return name.ns.size() >= suffix.size() && name.ns.substr(name.ns.size() - suffix.size()) == suffix;
}

bool is(const XmlName& name, std::string_view ns, std::string_view local)
{
    return name.local == local && inNamespace(name, ns);
}

std::uint64_t repeatCount(const char* value)
{
    if (!value)
        return 1;
    const unsigned long long count = std::strtoull(value, nullptr, 10);
    return count == 0 ? 1 : count;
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

} // namespace

void OdsContentHandler::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    if (!inSpreadsheet_) {
        inSpreadsheet_ = is(name, kOffice, "spreadsheet");
        return;
    }
    if (inCell_) {
        startInCell(name, attributes);
        return;
    }
    if (is(name, kTable, "table")) {
        if (++tableDepth_ == 1) {
            const char* tableName = attributes.find("name", kTable);
            sink_.addSheet(QString::fromUtf8(tableName ? tableName : ""), SheetKind::Worksheet);
            sink_.beginSheet(sheetCount_++);
            row_ = 1;
        }
        return;
    }
    if (tableDepth_ != 1)
        return;
    if (is(name, kTable, "table-row")) {
        inRow_ = true;
        rowRepeat_ = repeatCount(attributes.find("number-rows-repeated", kTable));
        column_ = 1;
        rowCells_.clear();
    } else if (inRow_ && (is(name, kTable, "table-cell") || is(name, kTable, "covered-table-cell"))) {
        // Covered cells (hidden by a merge) keep their values in the file; they
        // are read like any other, so nothing the file holds is lost.
        startCell(attributes);
    }
}

void OdsContentHandler::startCell(const XmlAttributes& attributes)
{
    inCell_ = true;
    cellDepth_ = 0;
    paragraphDepth_ = 0;
    skipDepth_ = 0;
    paragraphs_ = 0;
    text_.clear();
    cellRepeat_ = repeatCount(attributes.find("number-columns-repeated", kTable));
    cell_ = PendingCell{column_, cellRepeat_, CellType::Empty, ErrorValue::NA, 0.0, 0};
    cellHasValue_ = false;
    textIsValue_ = false;

    const char* valueType = attributes.find("value-type", kOffice);
    const char* extendedType = attributes.find("value-type", kCalcExtension);
    isError_ = extendedType && std::strcmp(extendedType, "error") == 0;
    if (isError_ || !valueType) {
        // Errors carry their text in the paragraph; a cell without a type is
        // read for any text it holds.
        textIsValue_ = true;
    } else if (!std::strcmp(valueType, "float") || !std::strcmp(valueType, "percentage")
               || !std::strcmp(valueType, "currency")) {
        if (parseDouble(attributes.find("value", kOffice), cell_.number)) {
            cell_.type = CellType::Number;
            cellHasValue_ = true;
        }
    } else if (!std::strcmp(valueType, "date")) {
        const char* value = attributes.find("date-value", kOffice);
        if (auto serial = value ? serialFromIsoDateTime(value) : std::nullopt) {
            cell_.type = CellType::Date;
            cell_.number = *serial;
            cellHasValue_ = true;
        }
    } else if (!std::strcmp(valueType, "time")) {
        const char* value = attributes.find("time-value", kOffice);
        if (auto days = value ? daysFromIsoDuration(value) : std::nullopt) {
            cell_.type = CellType::Date;
            cell_.number = *days;
            cellHasValue_ = true;
        }
    } else if (!std::strcmp(valueType, "boolean")) {
        const char* value = attributes.find("boolean-value", kOffice);
        cell_.type = CellType::Boolean;
        cell_.number = value && (!std::strcmp(value, "true") || !std::strcmp(value, "1")) ? 1.0 : 0.0;
        cellHasValue_ = true;
    } else if (!std::strcmp(valueType, "string")) {
        if (const char* value = attributes.find("string-value", kOffice)) {
            cell_.type = CellType::Text;
            cell_.text = sink_.addString(QString::fromUtf8(value));
            cellHasValue_ = true;
        } else {
            textIsValue_ = true;
            cell_.type = CellType::Text;
            cellHasValue_ = true; // a string cell without paragraphs is an empty text
        }
    }
    wantText_ = textIsValue_;
}

void OdsContentHandler::startInCell(const XmlName& name, const XmlAttributes& attributes)
{
    ++cellDepth_;
    if (skipDepth_ > 0) {
        ++skipDepth_;
        return;
    }
    if (paragraphDepth_ == 0) {
        if (cellDepth_ == 1 && (is(name, kText, "p") || is(name, kText, "h"))) {
            paragraphDepth_ = 1;
            if (wantText_ && paragraphs_++ > 0)
                text_ += '\n';
        } else {
            skipDepth_ = 1; // annotations, frames and the like are not the cell's text
        }
        return;
    }
    if (is(name, kOffice, "annotation") || is(name, kText, "note") || is(name, kText, "ruby-text")) {
        skipDepth_ = 1;
        return;
    }
    ++paragraphDepth_;
    if (!wantText_ || !inNamespace(name, kText))
        return;
    if (name.local == "s") {
        const char* count = attributes.find("c", kText);
        text_.append(std::size_t(std::min<std::uint64_t>(count ? repeatCount(count) : 1, 65536)), ' ');
    } else if (name.local == "tab") {
        text_ += '\t';
    } else if (name.local == "line-break") {
        text_ += '\n';
    }
}

void OdsContentHandler::characters(std::string_view text)
{
    if (inCell_ && wantText_ && paragraphDepth_ > 0 && skipDepth_ == 0)
        text_.append(text);
}

void OdsContentHandler::endElement(const XmlName& name)
{
    if (!inSpreadsheet_)
        return;
    if (inCell_) {
        if (cellDepth_ == 0) {
            endCell();
            return;
        }
        --cellDepth_;
        if (skipDepth_ > 0)
            --skipDepth_;
        else if (paragraphDepth_ > 0)
            --paragraphDepth_;
        return;
    }
    if (is(name, kTable, "table")) {
        if (tableDepth_-- == 1)
            sink_.endSheet();
    } else if (is(name, kOffice, "spreadsheet")) {
        inSpreadsheet_ = false;
    } else if (tableDepth_ == 1 && inRow_ && is(name, kTable, "table-row")) {
        endRow();
    }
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
            cell_.text = sink_.addString(QString::fromUtf8(text_.data(), qsizetype(text_.size())));
        cellHasValue_ = true;
    }
    if (cellHasValue_ && cell_.type != CellType::Empty)
        rowCells_.push_back(cell_);
    column_ += cellRepeat_;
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
            if (row > kMaxRows)
                throw Failure(QStringLiteral("it has a value below row %L1, the last row a sheet can have").arg(kMaxRows));
            for (const PendingCell& cell : rowCells_) {
                for (std::uint64_t k = 0; k < cell.repeat; ++k) {
                    const std::uint64_t column = cell.column + k;
                    if (column > kMaxColumns)
                        throw Failure(QStringLiteral("it has a value right of column %L1, the last column a sheet can have")
                                          .arg(kMaxColumns));
                    storeCell(std::uint32_t(row), std::uint32_t(column), cell);
                }
            }
        }
    }
    row_ += rowRepeat_;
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
