#pragma once

#include "workbook/cell_value.h"
#include "workbook/xml_parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace duolex {

class WorkbookSink;

// The body of an OpenDocument spreadsheet: each table becomes a sheet, and
// repeated rows and cells are expanded only where they hold a value (the
// trailing filler that writers repeat to the sheet's edge costs nothing).
class OdsContentHandler final : public XmlHandler {
public:
    explicit OdsContentHandler(WorkbookSink& sink) : sink_(sink) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override;
    void endElement(const XmlName& name) override;
    void characters(std::string_view text) override;

    int sheetCount() const { return sheetCount_; }

private:
    struct PendingCell {
        std::uint64_t column;
        std::uint64_t repeat;
        CellType type;
        ErrorValue error;
        double number;
        std::uint32_t text;
    };

    void startCell(const XmlAttributes& attributes);
    void endCell();
    void startInCell(const XmlName& name, const XmlAttributes& attributes);
    void endRow();
    void storeCell(std::uint32_t row, std::uint32_t column, const PendingCell& cell);

    WorkbookSink& sink_;
    int sheetCount_ = 0;
    bool inSpreadsheet_ = false;
    int tableDepth_ = 0;

    std::uint64_t row_ = 1;       // number of the current row
    std::uint64_t rowRepeat_ = 1;
    std::uint64_t column_ = 1;    // number of the current cell's column
    bool inRow_ = false;
    std::vector<PendingCell> rowCells_;
    std::uint64_t repeatedCells_ = 0; // made by repeating, in the whole document

    // The cell being read.
    bool inCell_ = false;
    int cellDepth_ = 0;           // elements open inside the cell
    int paragraphDepth_ = 0;      // elements open inside a paragraph (0: none)
    int skipDepth_ = 0;           // elements open inside a part that is not cell text
    int paragraphs_ = 0;
    bool wantText_ = false;
    std::uint64_t cellRepeat_ = 1;
    PendingCell cell_{};
    bool cellHasValue_ = false;
    bool textIsValue_ = false;    // the paragraphs are the value (strings, errors)
    bool isError_ = false;
    std::string text_;
};

} // namespace duolex
