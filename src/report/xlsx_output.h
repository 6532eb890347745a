#pragma once

#include "workbook/cell_value.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace duolex {

// The rows and columns of an Excel sheet.
inline constexpr std::uint32_t kExcelRows = 1'048'576;
inline constexpr std::uint32_t kExcelColumns = 16'384;
// The longest text a cell or a comment holds.
inline constexpr qsizetype kExcelTextLength = 32'767;

// How a written cell looks: its fill (the drawings' colours), and whether it
// is a heading.
enum class CellFill : std::uint8_t {
    None,
    Header,     // the drawing's row and column headers
    Different,  // a changed value
    Formula,    // a changed formula, the values agreeing
    LackingIn1, // a value file 1 lacks
    LackingIn2, // a value file 2 lacks
    Added,      // a row or column only file 2 has
    Removed,    // a row or column only file 1 has
    Gap,        // empty rows or columns drawn as one
};
enum class CellWeight : std::uint8_t { Plain, Bold, Title, Link };

struct CellStyle {
    CellFill fill = CellFill::None;
    CellWeight weight = CellWeight::Plain;
};

// A workbook written with libxlsxwriter in its constant-memory mode: each
// sheet's rows go to a temporary file as they are written, so that memory
// stays flat however many cells there are. Its rule: a sheet's rows are
// written top to bottom; once a row of a sheet is left (a cell written
// lower down), it can no longer be written to. Sheets are written side by
// side, each in its own order, and appear in the order they were added.
//
// Values are written as what they are: numbers as numbers, dates and times
// as such (in ISO form: 2024-03-01, 2024-03-01 12:30:00, 12:30:00), texts as
// texts, never as formulas. A text that Excel would take for a formula once
// edited (beginning with "=", "+", "-" or "@") gets the text format "@", so
// that it stays a text when edited too.
// Every failure throws Failure naming the file and what went wrong.
class XlsxOutput {
public:
    // The workbook goes to `path` when closed, written under a private name
    // beside it until then; the temporary files of its sheets go into
    // `scratchFolder` (unlinked as they are made; empty: the system's).
    XlsxOutput(const QString& path, const QString& scratchFolder);
    // A workbook not closed is dropped, nothing of it written.
    ~XlsxOutput();
    XlsxOutput(const XlsxOutput&) = delete;
    XlsxOutput& operator=(const XlsxOutput&) = delete;

    // A new sheet at the end; its name must be one Excel takes.
    lxw_worksheet* addSheet(const QString& name);

    void value(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const CellValue& value,
               CellStyle style = {});
    void text(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text,
              CellStyle style = {});
    void number(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, double number, CellStyle style = {});
    // A moment as a date and time (a serial of the 1900 date system).
    void dateTime(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, double serial,
                  CellStyle style = {});
    // An empty cell that shows its style.
    void blank(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, CellStyle style);
    // A text that leads to cell A1 of another sheet of the workbook.
    void link(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text,
              const QString& targetSheet);
    // The comment of a cell of the row being written.
    void comment(lxw_worksheet* sheet, std::uint32_t row, std::uint32_t column, const QString& text);

    // Widths in characters; a fill colours the whole column or row.
    void setColumns(lxw_worksheet* sheet, std::uint32_t first, std::uint32_t last, double width,
                    CellFill fill = CellFill::None);
    // A row not yet written.
    void setRow(lxw_worksheet* sheet, std::uint32_t row, CellFill fill);
    void freeze(lxw_worksheet* sheet, std::uint32_t rows, std::uint32_t columns);
    void filter(lxw_worksheet* sheet, std::uint32_t lastRow, std::uint32_t lastColumn);

    // Writes the workbook to its path.
    void close();

    // Whether the text, as it goes into a cell, begins as a formula would.
    static bool looksLikeFormula(const QString& text);
    // Whether text[i] is half of a surrogate pair without its other half:
    // UTF-8 has no form for it (it would be written as U+FFFD).
    static bool loneSurrogate(const QString& text, qsizetype i);
    // A text as a cell stores it: UTF-8, with every run that reads as an
    // escape in the file's form ("_x0041_") escaped itself, so that it reads
    // back as it was, and the characters no XML file holds (and halves of
    // surrogate pairs standing alone, which UTF-8 cannot hold) written as such
    // escapes; cut to at most kExcelTextLength UTF-16 units once escaped,
    // never inside an escape or a pair of surrogates.
    static QByteArray cellText(const QString& text);
    // A text for a comment: the characters no XML file holds (and lone halves
    // of surrogate pairs) shown as \uXXXX.
    static QByteArray commentText(const QString& text);

private:
    enum class Shape : std::uint8_t { General, Date, DateTime, Time, QuotedText };
    lxw_format* format(CellStyle style, Shape shape);
    void check(int error, const char* what) const;

    QString path_;
    QString temporary_; // where the workbook is written until it is complete
    QByteArray scratch_; // kept for the library, which holds the pointer
    lxw_workbook* workbook_ = nullptr;
    std::map<int, lxw_format*> formats_;
};

} // namespace duolex
