#pragma once

#include "workbook/xls/biff_stream.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace duolex {

class XlsCodePage;

// A defined name (NAME), or a name another workbook or an add-in defines
// (EXTERNNAME), as formulas show it: the built-in ones by their English
// names ("Print_Area").
struct XlsDefinedName {
    QString name;
    int sheet = -1; // the sheet it belongs to (of its workbook), -1 for the whole workbook
};

// A workbook that formulas refer to: the workbook itself, the add-ins whose
// functions it calls, or another workbook (or a DDE or OLE source).
struct XlsLinkedBook {
    enum class Kind : std::uint8_t { Self, AddIns, External };
    Kind kind = Kind::External;
    int number = 0;                    // an external workbook's [number], from 1 in the order the file lists them
    QString document;                  // Excel 5/95: the document an external reference names
    std::vector<QString> sheets;       // an external workbook's sheet names
    std::vector<XlsDefinedName> names; // its names (EXTERNNAME), in order
};

// One entry of EXTERNSHEET: a sheet or span of sheets of a linked workbook.
struct XlsSheetSpan {
    static constexpr int kDeleted = -1;   // the sheet no longer exists
    static constexpr int kWholeBook = -2; // no sheet: the workbook's own names
    int book = -1;                        // index into XlsLinks::books, -1 for none
    int first = kDeleted;
    int last = kDeleted;
};

// Everything beyond a cell that its formula names: the workbook's sheets,
// its defined names and the workbooks it links to. Excel 97-2003 keeps them
// in the workbook globals; Excel 5/95 keeps the names there and the links of
// each sheet's formulas in that sheet; Excel 2.x to 4.0 keep both in the
// sheet.
struct XlsLinks {
    std::vector<QString> sheets;       // the workbook's own, in order
    std::vector<XlsDefinedName> names; // NAME records, in order
    std::vector<XlsLinkedBook> books;  // SUPBOOK records (Excel 5/95: one per EXTERNSHEET record)
    std::vector<XlsSheetSpan> spans;   // EXTERNSHEET entries, in order
    int externalBooks = 0;             // the external workbooks numbered so far
    bool localSpans = false;           // Excel 5/95: the sheet brought its own EXTERNSHEET records

    // The link records (NAME, SUPBOOK, EXTERNSHEET, EXTERNNAME) of a stream
    // of `version`, read into the table; false for any other record. A
    // record that does not read keeps its place (its name empty), so that
    // later ones are found by their numbers: a formula is never worth
    // refusing the workbook over.
    bool read(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage);

private:
    void readName(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage);
    void readSupBook(const BiffRecord& record);
    void readExternSheet(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage);
    void readExternName(const BiffRecord& record, BiffVersion version, const XlsCodePage& codePage);
    int selfBook();
};

// The English name of a built-in name's code (6: "Print_Area"), or an empty
// text for a code Excel does not define.
QString builtInName(std::uint32_t code);

} // namespace duolex
