#pragma once

#include "workbook/cell_value.h"
#include "workbook/ods/ods_styles.h"
#include "workbook/xml_parser.h"

#include <QDate>
#include <cstdint>
#include <string>
#include <vector>

namespace duolex {

class WorkbookSink;

// The body of an OpenDocument spreadsheet: each table of the spreadsheet
// becomes a sheet, and repeated rows and cells are expanded only where they
// hold a value (the trailing filler that writers repeat to the sheet's edge
// costs nothing). Tables that only keep a copy of another file's sheet (an
// external link's cache) or a scenario's cells are not sheets. A number whose
// cell style shows it as a date or a logical value is one.
class OdsContentHandler final : public XmlHandler {
public:
    OdsContentHandler(WorkbookSink& sink, OdsStyles& styles) : sink_(sink), styles_(styles) {}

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
        // Formulas wanted: the cell's formula as Excel shows it, and the
        // rows and columns of the array it fills.
        QString formula;
        std::uint32_t matrixRows = 1;
        std::uint32_t matrixColumns = 1;
        bool array = false;
    };
    // A run of columns and the kind of number their default cell style gives.
    struct ColumnStyle {
        std::uint64_t first;
        OdsNumberKind kind;
    };
    enum class Table : std::uint8_t { None, Pending, Open, Skipped };

    void startTableContent(const XmlName& name, const XmlAttributes& attributes);
    void openSheet();
    void startCell(const XmlAttributes& attributes);
    void endCell();
    void startInCell(const XmlName& name, const XmlAttributes& attributes);
    void endRow();
    void storeCell(std::uint32_t row, std::uint32_t column, const PendingCell& cell);
    void storeFormula(std::uint32_t row, std::uint32_t column, const PendingCell& cell, std::uint64_t rowOffset,
                      std::uint64_t columnOffset);
    OdsNumberKind numberKind(const XmlAttributes& attributes);
    OdsNumberKind kindOfStyle(const char* styleName);
    void appendText(std::string_view text);

    WorkbookSink& sink_;
    OdsStyles& styles_;
    int sheetCount_ = 0;
    int spreadsheetDepth_ = 0; // elements open inside office:spreadsheet (0: outside)
    int stylesDepth_ = 0;      // elements open inside office:styles or office:automatic-styles
    OdsStyles::Scope stylesScope_ = OdsStyles::Scope::Automatic;
    double nullDate_ = 0.0;    // serial of the day numbers count from (table:null-date)
    QDate nullDay_{1899, 12, 30}; // that day

    Table table_ = Table::None;
    int tableDepth_ = 0;       // elements open inside the current table
    std::string tableName_;
    std::vector<ColumnStyle> columnStyles_;
    std::uint64_t nextColumn_ = 1; // of the next table-column element

    std::uint64_t row_ = 1;       // number of the current row
    std::uint64_t rowRepeat_ = 1;
    std::uint64_t column_ = 1;    // number of the current cell's column
    bool inRow_ = false;
    bool rowHasStyle_ = false;
    OdsNumberKind rowKind_ = OdsNumberKind::Number; // of the row's default cell style
    std::vector<PendingCell> rowCells_;
    std::uint64_t repeatedCells_ = 0; // made by repeating, in the whole document
    bool beyondGrid_ = false;         // the table has values past the last row or column

    std::string lastStyle_;       // the cell style asked about last, and its answer
    OdsNumberKind lastKind_ = OdsNumberKind::Number;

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
