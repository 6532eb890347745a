#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class QIODevice;

namespace duolex::corpus {

// One workbook as cell_dump --types prints it: the sheets in order, each with
// its non-empty cells ("number", "text", "date", "boolean" or "error", and the
// comparison text in the en_US locale, line breaks and tabs escaped).
struct DumpCell {
    QString kind;
    QString text;
};

struct DumpSheet {
    QString name;
    QHash<QString, DumpCell> cells; // by cell reference ("B7")
    std::vector<QString> order;     // the references in the order printed
};

using CellDump = std::vector<DumpSheet>;

CellDump parseCellDump(QIODevice& input);

// Why a cell reads differently in our reading and in LibreOffice's (the
// workbook LibreOffice saved as xlsx, read back by our xlsx reader).
enum class Cause {
    DateBefore1900March, // LibreOffice counts days from 30 Dec 1899: dates before 1 Mar 1900 move a day
    FifteenDigits,       // LibreOffice keeps 15 significant digits
    FormulaRecalculated, // LibreOffice recalculated (volatile functions, its own results)
    FormulaError,        // LibreOffice's recalculation gave an error (a function it lacks)
    FormulaNotCached,    // the file caches no value; LibreOffice calculated one
    TextWhitespace,
    Boolean,
    ErrorValue,
    DateOrNumber, // one side a date, the other a number
    NumberOrText, // one side text, the other a number or date
    OnlyOurs,     // a value only in our reading
    OnlyLibreOffice,
    NumberDiffers,
    DateDiffers,
    TextDiffers,
    SheetMissingInLibreOffice,
    SheetOnlyInLibreOffice,
    SheetName,
};

struct CauseInfo {
    const char* key;         // a word for the tables ("lo-15-digits")
    const char* description; // for people
    bool libreOfficesOwn;    // LibreOffice's doing, not a question about our reading
};

const CauseInfo& causeInfo(Cause cause);
const std::vector<Cause>& allCauses();

struct CellDifference {
    int sheet = 0; // position from 0
    QString sheetName;
    QString cell; // empty for a difference of the sheet itself
    Cause cause = Cause::TextDiffers;
    DumpCell ours;
    DumpCell libreOffice;
};

// The cause of one differing cell; a null pointer stands for an empty cell.
// `formula`: LibreOffice holds a formula in the cell.
Cause classifyCell(const DumpCell* ours, const DumpCell* libreOffice, bool formula);

// Every cell whose text differs, sheets paired by position; `formulas` holds,
// per sheet of LibreOffice's workbook, the cells where it wrote a formula.
std::vector<CellDifference> compareDumps(const CellDump& ours, const CellDump& libreOffice,
                                         const std::vector<QSet<QString>>& formulas);

} // namespace duolex::corpus
