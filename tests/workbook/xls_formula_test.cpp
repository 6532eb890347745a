// Formulas of .xls files as Excel's formula bar shows them: a workbook
// LibreOffice saved from a committed source, and streams built token by
// token for what LibreOffice does not write (shared formulas, data tables,
// spaces, error literals, add-in functions, Excel 5/95, damaged tokens).
#include "engine/cell_text.h"
#include "support/biff_builder.h"
#include "support/test_support.h"
#include "workbook/workbook_data.h"
#include "workbook/workbook_loader.h"
#include "workbook/xls/xls_formula.h"
#include "workbook/xls/xls_reader.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

namespace duolex {
namespace {

using namespace test;

// Keeps only the low eight bits of value, so 0xFF and -1 give the same byte.
QByteArray byte(int value) { return QByteArray(1, char(value)); }

// Tokens of Excel 97-2003. References are relative unless `absolute`; `ptg`
// chooses the token's class (reference, value, array).
std::uint16_t columnField(std::uint16_t column, bool absolute)
{
    // Sets both relative flags, bits 14 and 15, unless absolute; the column sits in the low bits.
    // For example, column 1 relative gives 0xC001.
    return std::uint16_t(column | (absolute ? 0 : 0xC000));
}
// The token byte, the row, then the column field. 0x24 is the reference class; the cases also pass
// 0x44 for a value-class and 0x64 for an array-class reference.
QByteArray ref(std::uint16_t row, std::uint16_t column, bool absolute = false, int ptg = 0x24)
{
    return byte(ptg) + u16(row) + u16(columnField(column, absolute));
}
// An area token puts rows before columns: first row, last row, first column, last column.
QByteArray area(std::uint16_t firstRow, std::uint16_t firstColumn, std::uint16_t lastRow, std::uint16_t lastColumn,
                bool absolute = false, int ptg = 0x25)
{
    return byte(ptg) + u16(firstRow) + u16(lastRow) + u16(columnField(firstColumn, absolute))
         + u16(columnField(lastColumn, absolute));
}
// `sheets` is an index into the EXTERNSHEET entries of the links records, not a sheet number.
QByteArray ref3d(std::uint16_t sheets, std::uint16_t row, std::uint16_t column)
{
    return byte(0x3A) + u16(sheets) + u16(row) + u16(columnField(column, false));
}
QByteArray area3d(std::uint16_t sheets, std::uint16_t firstRow, std::uint16_t firstColumn, std::uint16_t lastRow,
                  std::uint16_t lastColumn)
{
    // An area 3-D token is the EXTERNSHEET index followed by a plain area's fields, so the plain
    // token's leading byte is cut off.
    return byte(0x3B) + u16(sheets) + area(firstRow, firstColumn, lastRow, lastColumn).mid(1);
}
// The literal tokens: an unsigned 16-bit integer, an 8-byte double, and a one-byte error code.
QByteArray integer(std::uint16_t value) { return byte(0x1E) + u16(value); }
QByteArray number(double value) { return byte(0x1F) + f64(value); }
QByteArray error(int code) { return byte(0x1C) + byte(code); }
QByteArray text(const QString& value)
{
    // The text token is a length byte, a flag byte of 1 when every character takes two bytes, then
    // the characters. One character above 0xFF widens them all, so "Ω東" gives length 2, flag 1 and
    // four bytes.
    QByteArray chars;
    bool wide = false;
    for (QChar ch : value)
        wide = wide || ch.unicode() > 0xFF;
    for (QChar ch : value)
        chars += wide ? u16(ch.unicode()) : byte(ch.unicode());
    // The length byte counts characters, not bytes, and holds at most 255.
    return byte(0x17) + byte(int(value.size())) + byte(wide ? 1 : 0) + chars;
}
// A call to a function with a varying number of arguments: a count byte, then the function index.
// 100 reads as CHOOSE and 4 as SUM in the cases below.
QByteArray call(int arguments, std::uint16_t function, int ptg = 0x22)
{
    return byte(ptg) + byte(arguments) + u16(function);
}
// A function of fixed arity carries no count because the reader knows it from the index: 74 reads
// as NOW() and 27 as ROUND with two arguments.
QByteArray fixed(std::uint16_t function, int ptg = 0x21) { return byte(ptg) + u16(function); }
// Names count from 1 in the order of the NAME records, so name(1) is the first one defined. Two
// zero bytes follow the index.
QByteArray name(std::uint16_t index) { return byte(0x23) + u16(index) + u16(0); }
// `sheets` picks the EXTERNSHEET entry whose book holds the name, and `index` counts that book's
// EXTERNNAME records from 1.
QByteArray nameX(std::uint16_t sheets, std::uint16_t index) { return byte(0x39) + u16(sheets) + u16(index) + u16(0); }
// An attribute token whose flags byte chooses its kind, such as 0x10 for a SUM of one argument;
// data carries that kind's value.
QByteArray attribute(int flags, std::uint16_t data) { return byte(0x19) + byte(flags) + u16(data); }
// A space attribute. The cases show type 0 as spaces before the next token, 1 as line breaks
// there, 2 and 3 as spaces and line breaks before an opening parenthesis, 4 as spaces before a
// closing one, and 6 as spaces at the formula's start.
QByteArray space(int type, int count) { return byte(0x19) + byte(0x40) + byte(type) + byte(count); }
// An exp (0x01) or table (0x02) token giving the row and column of the first cell of the shared
// formula, array formula or data table that the cell belongs to.
QByteArray pointer(std::uint16_t row, std::uint16_t column, int ptg = 0x01) { return byte(ptg) + u16(row) + u16(column); }

// Values run upwards from 0x03 in this order, so Sub is 0x04, Union 0x10 and MissArg 0x16.
enum Operator { Add = 0x03, Sub, Mul, Div, Power, Concat, Lt, Le, Eq, Ge, Gt, Ne, Isect, Union, Range, Uplus, Uminus,
                Percent, Paren, MissArg };
QByteArray op(Operator which) { return byte(which); }

// The FORMULA record of a cell (Excel 5 to 2003), its result a number.
QByteArray formula(std::uint16_t row, std::uint16_t column, const QByteArray& tokens, const QByteArray& extra = {})
{
    // The cached result is the number 0, which the cell keeps even when its tokens cannot be read.
    // Zero option flags, a zero 32-bit field, the token length and the tokens follow. `extra`
    // comes after the tokens, as array constants do.
    return cellHead(row, column) + f64(0) + u16(0) + u32(0) + u16(std::uint16_t(tokens.size())) + tokens + extra;
}

// A range's first and last row and column as SHRFMLA, ARRAY and TABLE hold them.
QByteArray range(std::uint16_t firstRow, std::uint16_t lastRow, std::uint8_t firstColumn, std::uint8_t lastColumn)
{
    // These records give rows 16 bits and columns 8.
    return u16(firstRow) + u16(lastRow) + byte(firstColumn) + byte(lastColumn);
}
QByteArray sharedFormula(const QByteArray& where, const QByteArray& tokens)
{
    // Two fixed bytes follow the range, then the shared tokens. The cells of the range refer to it
    // through a pointer to its first cell.
    return where + byte(0) + byte(1) + u16(std::uint16_t(tokens.size())) + tokens;
}

// A one-byte length, a zero flag for 8-bit characters, then the name.
QByteArray latin1Sheet(const QByteArray& name) { return byte(int(name.size())) + byte(0) + name; }

// A NAME record of Excel 97-2003: `sheet` 1-based, 0 for the workbook.
QByteArray nameRecord(const QByteArray& chars, std::uint16_t sheet = 0, std::uint16_t flags = 0)
{
    // Flags, a zero shortcut key, the name's length and an empty definition come first, then the
    // sheet, four zero bytes, and a zero flag for 8-bit characters before the name. Flag 0x0020
    // marks a built-in name; the cases read its single byte 0x06 as Print_Area.
    return u16(flags) + byte(0) + byte(int(chars.size())) + u16(0) + u16(0) + u16(sheet) + QByteArray(4, '\0') + byte(0)
         + chars;
}

// An Excel 97-2003 workbook of these sheets, the link records after the
// sheet list, and each sheet's records.
QByteArray workbook(const std::vector<QByteArray>& sheetNames, const QByteArray& links,
                    const std::vector<QByteArray>& sheets)
{
    // The globals come first, then one BOUNDSHEET per name, the links, and the EOF record 0x000A
    // that ends the globals.
    BiffBuilder biff;
    biff.biff8Globals();
    for (const QByteArray& sheetName : sheetNames)
        biff.boundSheet(latin1Sheet(sheetName));
    biff.raw(links).record(0x000A, {});
    for (std::size_t i = 0; i < sheets.size(); ++i)
        biff.sheetStartsHere(int(i)).record(0x0809, bof(0x0600, 0x0010)).raw(sheets[i]).record(0x000A, {});
    return biff.stream();
}

QByteArray records(std::initializer_list<std::pair<std::uint16_t, QByteArray>> list)
{
    BiffBuilder biff;
    for (const auto& [id, data] : list)
        biff.record(id, data);
    return biff.stream();
}

struct Formulas {
    WorkbookData book{true};
    // Reads the whole stream into book at construction, with "Book" as the workbook's name.
    explicit Formulas(const QByteArray& stream) { readXls(stream, QStringLiteral("Book"), book); }
    QString at(int sheet, std::uint32_t row, std::uint32_t column) const
    {
        const QString found = book.formula(book.sheet(sheet), row, column);
        // An absent formula reads as "(none)", so a missing one cannot pass for an empty string.
        return found.isNull() ? QStringLiteral("(none)") : found;
    }
};

// Each case's tokens become the formula of A1, A2, ... of one sheet.
struct Case {
    QByteArray tokens;
    QString expected;
    QByteArray extra = {};
};

// Case i is written at zero-based row i, column 0 and read back at one-based row i + 1, column 1.
// For example, case 0 is stored at (0, 0) and read as A1.
void expectCases(const std::vector<Case>& cases, const QByteArray& links, const std::vector<QByteArray>& sheetNames)
{
    QByteArray cells;
    for (std::size_t i = 0; i < cases.size(); ++i)
        cells += records({{0x0006, formula(std::uint16_t(i), 0, cases[i].tokens, cases[i].extra)}});
    // Only the first sheet gets cells; the others exist so that references can name them.
    std::vector<QByteArray> sheets(sheetNames.size());
    sheets[0] = cells;
    const Formulas read(workbook(sheetNames, links, sheets));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read.at(0, std::uint32_t(i) + 1, 1), cases[i].expected) << "case " << i;
}

TEST(XlsFormulas, ReadsTheFormulasLibreOfficeWritesAsExcelShowsThem)
{
    // ReadOptions{true} asks for formulas; the plain load further down reads the same file without
    // them.
    const auto read = loadWorkbook(fixture(QStringLiteral("xls-formulas.xls")), {}, ReadOptions{true});
    const auto at = [&](int sheet, std::uint32_t row, std::uint32_t column) {
        const QString found = read->formula(read->sheet(sheet), row, column);
        return found.isNull() ? QStringLiteral("(none)") : found;
    };
    ASSERT_EQ(read->sheet(1).name(), QStringLiteral("Formulas"));
    const std::pair<std::uint32_t, const char*> formulas[] = {
        {1, "=C2+Data!A1"},
        {2, "=(Data!A1-Data!A2)*Data!A3/Data!A4^2&\"x\""},
        {3, "=AND(Data!A1<Data!A2,Data!A1<=Data!A2,Data!A1>0,Data!A1>=0,Data!A1<>2,Data!A1=1)"},
        {4, "=-Data!A1+-(-Data!B1)"},
        {5, "=5%*Data!B1"},
        {6, "=0.1+1E+20+1.5E-07+123456789012345+3.14159265358979"},
        {7, "=\"say \"\"hi\"\"\"&\"\""},
        {8, "=IF(TRUE,FALSE,TRUE)"},
        {9, "=#N/A"},
        {11, "=Data!$A$1+Data!A$2+Data!$A3"},
        {13, "=SUM(Data!A:A)"},
        {14, "=SUM(Data!$1:$2)"},
        {15, "='Q1 2024'!A1+'it''s'!A1+'2024'!A1+'A1'!A1"},
        {16, "=SUM(Jan:Mar!A1:B2)"},
        {17, "=SUM((Data!A1:A2,Data!C1))"},
        {18, "=SUM(Data!A1:C2 Data!B1:B3)"},
        {19, "=Rate*Data!B2"},
        {20, "=SUM(Data!B1)+SUM(Data!Local)"},
        {21, "=SUM({1,2;3,4})"},
        {22, "=CHOOSE(2,\"a\",\"b\",\"c\")"},
        {23, "=IF(Data!A1>1,\"big\")"},
        {27, "=INDEX(Data!A1:D10,MATCH(\"fig\",Data!D1:D10,0),2)"},
        {28, "=ROUND(PI(),2)+ABS(-2)+INT(2.5)+MOD(7,3)+POWER(2,3)+SQRT(16)+EXP(0)+LN(1)+LOG(100)+LOG(8,2)"},
        {30, "=COUNT(Data!A1:D10)+COUNTA(Data!A1:D10)+COUNTIF(Data!A1:A10,\">3\")+SUMIF(Data!A1:A10,\">3\")"
             "+SUMIF(Data!A1:A10,\">3\",Data!B1:B10)"},
        {32, "=LEFT(Data!D1)&RIGHT(Data!D2,2)&MID(Data!D3,2,2)&UPPER(\"a\")&LOWER(\"B\")&PROPER(\"c d\")"
             "&TRIM(\" e \")&REPT(\"f\",2)"},
        {35, "=DATE(2024,2,29)+YEAR(Data!A1)+MONTH(40000)+DAY(40000)+WEEKDAY(40000,2)+DAYS360(40000,40100)"},
        {37, "=ISNUMBER(Data!A1)+ISBLANK(Data!E1)+ISTEXT(Data!D1)+ISNA(Data!A1)+N(Data!A1)+ISERR(Data!A1)"},
        {39, "=PMT(0.05,10,1000)+PMT(0.05,10,1000,0,1)+NPV(0.1,Data!A1:A3)+FV(0.05,10,-100)"},
        {40, "=ROW()+COLUMN(Data!C3)+ROWS(Data!A1:A10)+COLUMNS(Data!A1:D1)"},
        {41, "=SUM(OFFSET(Data!A1,1,0,2,1))+INDIRECT(\"Data!A1\")"},
        {43, "=EDATE(40000,1)+EOMONTH(40000,0)+NETWORKDAYS(40000,40010)"},
        {44, "=IF(ISERROR(VLOOKUP(99,Data!A1:B10,2,0)),\"none\",VLOOKUP(99,Data!A1:B10,2,0))"},
    };
    // Column 2 is B, where the fixture keeps each formula beside its label in A.
    for (const auto& [row, expected] : formulas)
        EXPECT_EQ(at(1, row, 2), QString::fromUtf8(expected)) << "Formulas!B" << row;
    EXPECT_EQ(at(1, 1, 1), QStringLiteral("(none)")); // the labels are texts
    // A sheet's own name on that sheet; filled formulas; an array formula in each cell of its range.
    EXPECT_EQ(at(0, 1, 5), QStringLiteral("=Local*2"));
    // A filled formula moves its relative references with its row: the first cell names A1 and B1,
    // the sixth names A6 and B6, and $A$1 stays.
    EXPECT_EQ(at(2, 1, 3), QStringLiteral("=A1*B1+$A$1+Data!A1"));
    EXPECT_EQ(at(2, 6, 5), QStringLiteral("=A6*B6+$A$1+Data!A6"));
    // Every cell of the array's range, G7:G9, shows the same formula in braces.
    for (std::uint32_t row = 7; row <= 9; ++row)
        EXPECT_EQ(at(2, row, 7), QStringLiteral("{=A1:A3*B1:B3}"));

    // Without formulas asked for, the same values and none of the formulas.
    const auto plain = loadWorkbook(fixture(QStringLiteral("xls-formulas.xls")));
    ASSERT_EQ(plain->sheetCount(), read->sheetCount());
    for (int s = 0; s < plain->sheetCount(); ++s) {
        EXPECT_EQ(plain->sheet(s).formulaCount(), 0u);
        // Asking for formulas adds no cells, because each formula cell holds its value either way.
        EXPECT_EQ(plain->sheet(s).cellCount(), read->sheet(s).cellCount());
    }
    EXPECT_EQ(read->sheet(1).formulaCount(), 47u);
}

TEST(XlsFormulas, SharedFormulasMoveTheirRelativeReferencesWithEachCellAndWrapAtTheGridsEdge)
{
    // A SUPBOOK for this workbook's own two sheets, and one EXTERNSHEET entry, index 0, whose
    // first and last sheet are both sheet 1, Other.
    const QByteArray links = records({{0x01AE, u16(2) + u16(0x0401)}, {0x0017, u16(1) + u16(0) + u16(1) + u16(1)}});
    // As Excel writes them: the first cell's FORMULA names itself, the
    // SHRFMLA follows it, then the other cells of the range.
    const QByteArray master = byte(0x2C) + u16(0) + u16(0xC0FF)                  // one column left
                            + byte(0x2C) + u16(0) + u16(0) + op(Add)               // $A$1
                            + ref3d(0, 0, 0xFF) + op(Add);                         // Other!, one column left
    // B1's FORMULA points at B1 itself, and the SHRFMLA after it spans B1:C3. Each 0x2C reference
    // in the master tokens takes its row and column as offsets from the cell; 0xC0FF means
    // relative with column offset -1.
    QByteArray sheet = records({{0x0006, formula(0, 1, pointer(0, 1))},
                                {0x04BC, sharedFormula(range(0, 2, 1, 2), master)}});
    // The other five cells of B1:C3; row 0, column 1 is B1, which is already written.
    for (std::uint16_t row = 0; row < 3; ++row)
        for (std::uint16_t column = 1; column < 3; ++column)
            if (row || column > 1)
                sheet += records({{0x0006, formula(row, column, pointer(0, 1))}});
    // One row up and one column left, from D1 and D2; one column left of A5;
    // whole columns three to the left, in E1:F1.
    sheet += records({{0x0006, formula(0, 3, pointer(0, 3))},
                      {0x04BC, sharedFormula(range(0, 1, 3, 3), byte(0x4C) + u16(0xFFFF) + u16(0xC0FF))},
                      {0x0006, formula(1, 3, pointer(0, 3))},
                      {0x0006, formula(4, 0, pointer(4, 0))},
                      {0x04BC, sharedFormula(range(4, 4, 0, 0), byte(0x2C) + u16(0) + u16(0xC0FF))},
                      {0x0006, formula(0, 4, pointer(0, 4))},
                      {0x04BC, sharedFormula(range(0, 0, 4, 5), byte(0x2D) + u16(0) + u16(0xFFFF) + u16(0x40FD)
                                                                    + u16(0x40FD) + attribute(0x10, 0))},
                      {0x0006, formula(0, 5, pointer(0, 4))},
                      // A cell naming a first cell no shared formula starts at;
                      // a shared formula that itself points elsewhere.
                      {0x0006, formula(0, 6, pointer(0, 20))},
                      {0x0006, formula(0, 7, pointer(0, 7))},
                      {0x04BC, sharedFormula(range(0, 0, 7, 7), pointer(0, 0))}});
    const Formulas read(workbook({"S", "Other"}, links, {sheet, {}}));
    // From B1, the master's offsets give A1 and Other!A1; $A$1 has no relative flags and stays.
    EXPECT_EQ(read.at(0, 1, 2), QStringLiteral("=A1+$A$1+Other!A1"));
    EXPECT_EQ(read.at(0, 1, 3), QStringLiteral("=B1+$A$1+Other!B1"));
    EXPECT_EQ(read.at(0, 2, 2), QStringLiteral("=A2+$A$1+Other!A2"));
    // C3 moves both relative references to B3.
    EXPECT_EQ(read.at(0, 3, 3), QStringLiteral("=B3+$A$1+Other!B3"));
    // D1's row offset 0xFFFF is -1, so row 1 minus one wraps to the last row, 65,536, and column D
    // minus one gives C.
    EXPECT_EQ(read.at(0, 1, 4), QStringLiteral("=C65536"));
    EXPECT_EQ(read.at(0, 2, 4), QStringLiteral("=C1"));
    // Column A minus one wraps to column 256, IV.
    EXPECT_EQ(read.at(0, 5, 1), QStringLiteral("=IV5"));
    // E1:F1's column fields 0x40FD keep only the column-relative flag, with offset -3: E minus 3
    // is B and F minus 3 is C. The rows, 0 to 0xFFFF and absolute, span the whole column, and the
    // 0x10 attribute reads as SUM.
    EXPECT_EQ(read.at(0, 1, 5), QStringLiteral("=SUM(B:B)"));
    EXPECT_EQ(read.at(0, 1, 6), QStringLiteral("=SUM(C:C)"));
    // G1 points at U1, where no shared formula starts.
    EXPECT_EQ(read.at(0, 1, 7), QStringLiteral("=<shared formula not found>"));
    // H1's shared formula holds only a pointer, which decodes to nothing.
    EXPECT_EQ(read.at(0, 1, 8), QStringLiteral("=<undecodable formula>"));
    // The six cells of B1:C3 plus D1, D2, A5, E1, F1, G1 and H1 make 13; the formulas that failed
    // to decode still count.
    EXPECT_EQ(read.book.sheet(0).formulaCount(), 13u);
}

TEST(XlsFormulas, ArrayFormulasAndDataTablesAreWrittenInEveryCellOfTheirRange)
{
    // {=B1:B2*{1;2}} over A1:A2; data tables of two inputs (D1:E2), a row
    // input (G1), a column input (H1), and a deleted row input (J1).
    const QByteArray array = area(0, 1, 1, 1) + byte(0x60) + QByteArray(7, '\0') + op(Mul);
    // One column and two rows (each stored as count minus one), each value a type byte 1 and a
    // double, read as {1;2}.
    const QByteArray constants = byte(0) + u16(1) + byte(1) + f64(1) + byte(1) + f64(2);
    // A TABLE record over rows 1 to 2 of the given columns and its flags, then a first input cell
    // B1 (row 0, column 1) and a second, C1 (row 0, column 2).
    const auto table = [](std::uint16_t column, std::uint16_t flags, std::uint16_t lastColumn) {
        return range(0, 1, std::uint8_t(column), std::uint8_t(lastColumn)) + u16(flags) + u16(0) + u16(1) + u16(0)
             + u16(2);
    };
    // A1 points at itself and the ARRAY record after it spans A1:A2; A2 points back at A1. The
    // table cells use the 0x02 token instead.
    QByteArray sheet = records({{0x0006, formula(0, 0, pointer(0, 0))},
                                {0x0221, range(0, 1, 0, 0) + u16(0) + u32(0) + u16(std::uint16_t(array.size())) + array
                                             + constants},
                                {0x0006, formula(1, 0, pointer(0, 0))},
                                {0x0006, formula(0, 3, pointer(0, 3, 0x02))},
                                {0x0236, table(3, 0x0008, 4)},
                                {0x0006, formula(0, 4, pointer(0, 3, 0x02))},
                                {0x0006, formula(1, 3, pointer(0, 3, 0x02))},
                                {0x0006, formula(1, 4, pointer(0, 3, 0x02))},
                                {0x0006, formula(0, 6, pointer(0, 6, 0x02))},
                                {0x0236, table(6, 0x0004, 6)},
                                {0x0006, formula(0, 7, pointer(0, 7, 0x02))},
                                {0x0236, table(7, 0x0000, 7)},
                                {0x0006, formula(0, 9, pointer(0, 9, 0x02))},
                                {0x0236, table(9, 0x0018, 9)},
                                {0x0006, formula(0, 10, pointer(0, 20, 0x02))}});
    const Formulas read(workbook({"S"}, {}, {sheet}));
    EXPECT_EQ(read.at(0, 1, 1), QStringLiteral("{=B1:B2*{1;2}}"));
    EXPECT_EQ(read.at(0, 2, 1), QStringLiteral("{=B1:B2*{1;2}}"));
    for (std::uint32_t row = 1; row <= 2; ++row)
        for (std::uint32_t column = 4; column <= 5; ++column)
            EXPECT_EQ(read.at(0, row, column), QStringLiteral("{=TABLE(B1,C1)}"));
    // Flag 0x0004 alone shows only the first input cell, in the row-input place.
    EXPECT_EQ(read.at(0, 1, 7), QStringLiteral("{=TABLE(B1,)}"));
    // Flags 0 show that same first input cell in the column-input place.
    EXPECT_EQ(read.at(0, 1, 8), QStringLiteral("{=TABLE(,B1)}"));
    // 0x0018 adds a flag to the two-input one (0x0008) that shows the row input as #REF!.
    EXPECT_EQ(read.at(0, 1, 10), QStringLiteral("{=TABLE(#REF!,C1)}"));
    // K1 points at U1, where no TABLE starts.
    EXPECT_EQ(read.at(0, 1, 11), QStringLiteral("=<data table not found>"));
}

TEST(XlsFormulas, EveryKindOfTokenIsWrittenAsExcelShowsIt)
{
    // Sheets S, Other, "Q1 2024", "it's"; books: the workbook itself, the
    // add-ins (EDATE) and Book2.xls with sheets Data and "My Data" and two
    // names; names Rate, Other's Local, S's Print_Area and a newer function.
    const QByteArray links = records({
        {0x01AE, u16(4) + u16(0x0401)},
        {0x01AE, u16(1) + u16(0x3A01)},
        {0x0023, u16(0) + u32(0) + byte(5) + byte(0) + "EDATE" + u16(0)},
        {0x01AE, u16(2) + u16(10) + byte(0) + "\x01" "Book2.xls" + biff8Text(QStringLiteral("Data"))
                     + biff8Text(QStringLiteral("My Data"))},
        {0x0023, u16(0) + u16(0) + u16(0) + byte(5) + byte(0) + "Total" + u16(0)},
        {0x0023, u16(0) + u16(2) + u16(0) + byte(5) + byte(0) + "Local" + u16(0)},
        {0x0017, u16(9) + u16(0) + u16(1) + u16(1)          // 0: Other
                     + u16(0) + u16(1) + u16(2)             // 1: Other to Q1 2024
                     + u16(0) + u16(0xFFFF) + u16(0xFFFF)   // 2: a deleted sheet
                     + u16(1) + u16(0xFFFE) + u16(0xFFFE)   // 3: the add-ins
                     + u16(2) + u16(0) + u16(0)             // 4: [1]Data
                     + u16(2) + u16(1) + u16(1)             // 5: [1]My Data
                     + u16(2) + u16(0) + u16(1)             // 6: [1]Data to My Data
                     + u16(2) + u16(0xFFFE) + u16(0xFFFE)   // 7: Book2.xls itself
                     + u16(0) + u16(3) + u16(3)},           // 8: it's
        {0x0018, nameRecord("Rate")},
        {0x0018, nameRecord("Local", 2)},
        {0x0018, nameRecord("\x06", 1, 0x0020)},
        {0x0018, nameRecord("_xlfn.IFERROR", 0, 0x0003)},
    });
    const QByteArray a1 = ref(0, 0);
    const QByteArray b1 = ref(0, 1);
    // Two columns and two rows (each stored as count minus one): a number 1, a string of three
    // 8-bit characters, a boolean true padded to eight bytes, and error 0x2A padded the same way,
    // read as {1,"a""b";TRUE,#N/A}.
    const QByteArray arrayConstants = byte(1) + u16(1) + byte(1) + f64(1) + byte(2) + u16(3) + byte(0) + "a\"b"
                                    + byte(4) + byte(1) + QByteArray(7, '\0') + byte(0x10) + byte(0x2A)
                                    + QByteArray(7, '\0');
    // Tokens come in reverse Polish order and are read back as infix text. The 0x02, 0x08 and 0x04
    // attributes of IF and CHOOSE hold jump offsets and print nothing. name(4) with function 255
    // calls the named function, shown without its _xlfn. prefix. The 0x26 and 0x29 tokens only
    // wrap the expression after them.
    const std::vector<Case> cases = {
        {integer(1) + error(0x00) + error(0x07) + error(0x0F) + error(0x17) + error(0x1D) + error(0x24) + error(0x2A)
             + error(0x2B) + call(9, 100),
         "=CHOOSE(1,#NULL!,#DIV/0!,#VALUE!,#REF!,#NAME?,#NUM!,#N/A,#GETTING_DATA)"},
        {number(0.1) + number(1e20) + op(Add) + number(1.5e-7) + op(Add) + integer(65535) + op(Add)
             + number(123456789012345678.0) + op(Add) + number(2.5) + op(Sub),
         "=0.1+1E+20+1.5E-07+65535+1.23456789012346E+17-2.5"},
        {integer(5) + op(Percent) + op(Uminus) + a1 + op(Uplus) + op(Sub), "=-5%-+A1"},
        {text(QStringLiteral("say \"hi\"")) + text(QStringLiteral("Ω東")) + op(Concat), "=\"say \"\"hi\"\"\"&\"Ω東\""},
        {a1 + op(MissArg) + byte(0x1D) + byte(1) + call(3, 1), "=IF(A1,,TRUE)"},
        {a1 + b1 + op(Add) + op(Paren) + integer(2) + op(Mul) + integer(3) + op(Power) + integer(4) + op(Ge),
         "=(A1+B1)*2^3>=4"},
        {a1 + b1 + op(Union) + ref(0, 2) + op(Union) + call(1, 4), "=SUM((A1,B1,C1))"},
        {a1 + b1 + op(Union) + op(Paren) + call(1, 4), "=SUM((A1,B1))"},
        {area(0, 0, 1, 1) + area(0, 1, 2, 2) + op(Isect) + a1 + ref(1, 1) + op(Range) + call(2, 4),
         "=SUM(A1:B2 B1:C3,A1:B2)"},
        {a1 + space(0, 1) + b1 + space(0, 1) + op(Add) + space(4, 2) + call(1, 4), "=SUM(A1 + B1  )"},
        {a1 + space(1, 1) + b1 + op(Lt) + space(3, 1) + space(2, 2) + op(Paren), "=\n  (A1<\nB1)"},
        {space(6, 1) + a1, "= A1"},
        {area(0, 0, 2, 0) + attribute(0x10, 0), "=SUM(A1:A3)"},
        {a1 + integer(0) + op(Gt) + attribute(0x02, 7) + text(QStringLiteral("y")) + attribute(0x08, 9)
             + text(QStringLiteral("n")) + attribute(0x08, 3) + call(3, 1),
         "=IF(A1>0,\"y\",\"n\")"},
        {integer(2) + byte(0x19) + byte(0x04) + u16(2) + u16(6) + u16(10) + u16(14) + text(QStringLiteral("a"))
             + attribute(0x08, 5) + text(QStringLiteral("b")) + attribute(0x08, 1) + call(3, 100),
         "=CHOOSE(2,\"a\",\"b\")"},
        {attribute(0x01, 0) + fixed(74), "=NOW()"},
        {ref(0, 0, false, 0x44) + integer(2) + fixed(27, 0x41) + ref(0, 0, true, 0x64) + fixed(24, 0x61) + op(Ne),
         "=ROUND(A1,2)<>ABS($A$1)"},
        {byte(0x40) + QByteArray(7, '\0') + call(1, 4), "=SUM({1,\"a\"\"b\";TRUE,#N/A})", arrayConstants},
        {byte(0x26) + u32(0) + u16(19) + area(0, 0, 1, 1) + area(0, 1, 2, 2) + op(Isect) + byte(0x60)
             + QByteArray(7, '\0') + call(2, 4),
         "=SUM(A1:B2 B1:C3,{1})", u16(1) + u16(0) + u16(1) + u16(0) + u16(1) + byte(0) + u16(0) + byte(1) + f64(1)},
        {byte(0x29) + u16(9) + area(0, 0, 1, 1) + call(1, 4), "=SUM(A1:B2)"},
        {byte(0x2A) + QByteArray(4, '\0') + integer(1) + op(Add) + byte(0x2B) + QByteArray(8, '\0') + call(1, 4)
             + op(Add),
         "=#REF!+1+SUM(#REF!)"},
        {ref3d(2, 0, 0) + byte(0x3C) + u16(0) + QByteArray(4, '\0') + op(Add) + byte(0x3D) + u16(0)
             + QByteArray(8, '\0') + call(1, 4) + op(Add),
         "=#REF!A1+Other!#REF!+SUM(Other!#REF!)"},
        {area3d(1, 0, 0, 1, 1) + call(1, 4) + ref3d(8, 0, 0) + op(Add), "=SUM('Other:Q1 2024'!A1:B2)+'it''s'!A1"},
        {area(0, 0, 65535, 2) + area(0, 0, 65535, 2, true) + area(2, 0, 4, 255) + area(2, 0, 4, 255, true)
             + call(4, 4),
         "=SUM(A:C,$A:$C,3:5,$3:$5)"},
        {name(1) + ref(1, 1) + op(Mul) + name(2) + op(Add) + nameX(0, 2) + op(Add) + name(3) + fixed(76) + op(Add),
         "=Rate*B2+Other!Local+Other!Local+ROWS(Print_Area)"},
        {name(4) + a1 + integer(0) + call(3, 255) + nameX(3, 1) + a1 + integer(1) + call(3, 255) + op(Add),
         "=IFERROR(A1,0)+EDATE(A1,1)"},
        {ref3d(4, 0, 0) + ref3d(5, 1, 1) + op(Add) + byte(0x3B) + u16(6) + area(0, 0, 1, 1).mid(1) + call(1, 4)
             + op(Add),
         "=[1]Data!A1+'[1]My Data'!B2+SUM('[1]Data:My Data'!A1:B2)"},
        {nameX(7, 1) + nameX(7, 2) + op(Add), "=[1]!Total+'[1]My Data'!Local"},
        {a1 + byte(0x22) + byte(0x81) + u16(4), "=SUM(A1)"}, // the macro prompt's bit
    };
    // The sheet names include a space and an apostrophe, so references to them exercise the
    // quoting.
    expectCases(cases, links, {"S", "Other", "Q1 2024", "it's"});
}

TEST(XlsFormulas, WhatDoesNotReadSaysSoAndTheWorkbookStillOpensWithItsValues)
{
    // Each damaged expression becomes a bracketed message in its formula instead of failing the
    // read. Leftover or missing operands are undecodable, a number token with three of its eight
    // bytes is cut short, index 0x3FF names no function, and a set high bit in the index marks a
    // macro command.
    const std::vector<Case> cases = {
        {byte(0x18) + byte(0x0A) + QByteArray(4, '\0'), "=<unknown token 0x18>"},
        {byte(0x00), "=<unknown token 0x00>"},
        {integer(1) + byte(0xFF), "=<unknown token 0xFF>"},
        {byte(0x1F) + QByteArray(3, '\0'), "=<formula cut short>"},
        {op(Add), "=<undecodable formula>"},
        {integer(1) + integer(2), "=<undecodable formula>"},
        {QByteArray(), "=<undecodable formula>"},
        {fixed(0x3FF), "=<unknown function 1023>"},
        {integer(1) + call(1, 0x3FF), "=<unknown function 1023>"},
        {name(99), "=<unknown name 99>"},
        {call(0, 0x8001), "=<macro command 1>"},
        {ref3d(7, 0, 0), "=<undecodable formula>"},     // no such EXTERNSHEET entry
        {error(0x99), "=<undecodable formula>"},        // no such error
        {byte(0x40) + QByteArray(7, '\0'), "=<formula cut short>", byte(0xFF) + u16(0xFFFF) + byte(1) + f64(1)},
    };
    QByteArray cells;
    for (std::size_t i = 0; i < cases.size(); ++i)
        cells += records({{0x0006, formula(std::uint16_t(i), 0, cases[i].tokens, cases[i].extra)}});
    // A record shorter than the expression it claims.
    const QByteArray cut = formula(std::uint16_t(cases.size()), 0, integer(1));
    // A NUMBER record (0x0203) at B1 after the cut record shows that reading goes on past it.
    cells += records({{0x0006, cut.left(cut.size() - 2)}, {0x0203, cellHead(0, 1) + f64(7)}});
    const Formulas read(workbook({"S"}, {}, {cells}));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read.at(0, std::uint32_t(i) + 1, 1), cases[i].expected) << "case " << i;
    EXPECT_EQ(read.at(0, std::uint32_t(cases.size()) + 1, 1), QStringLiteral("=<formula cut short>"));
    EXPECT_EQ(CompareCellText(read.book.value(read.book.sheet(0), 1, 2), englishTexts()), QStringLiteral("7"));
    // A1's unknown token leaves its cached result, the 0 that formula() writes.
    EXPECT_EQ(CompareCellText(read.book.value(read.book.sheet(0), 1, 1), englishTexts()), QStringLiteral("0"));
}

TEST(XlsFormulas, DeepAndLongExpressionsCostWhatTheirTextsCost)
{
    // Nested 20,000 deep, which a recursive reader would not survive; a text
    // beyond any formula Excel holds, which says so instead.
    const QByteArray negated = integer(1) + QByteArray(20000, char(Uminus));
    // 30,000 parentheses around one integer: 60,001 characters after the equals sign.
    const QByteArray bracketed = integer(1) + QByteArray(30000, char(Paren));
    // 300 space attributes of 255 each put 76,500 spaces before one integer, past the formula
    // length bound.
    QByteArray spaced;
    for (int i = 0; i < 300; ++i)
        spaced += space(0, 255);
    spaced += integer(1);
    // A shared formula whose references name a sheet of 40,000 characters
    // twice is too long in each of its cells.
    const QString longName(40000, QLatin1Char('x'));
    // One external SUPBOOK whose single sheet has the long name, and EXTERNSHEET entry 0 naming
    // that sheet.
    const QByteArray links = records({{0x01AE, u16(1) + u16(4) + byte(0) + "\x01" "B.x" + biff8Text(longName)},
                                      {0x0017, u16(1) + u16(0) + u16(0) + u16(0)}});
    // A4's shared formula over A4:A6 names that sheet twice, some 80,000 characters in each cell.
    QByteArray cells = records({{0x0006, formula(0, 0, negated)},
                                {0x0006, formula(1, 0, bracketed)},
                                {0x0006, formula(2, 0, spaced)},
                                {0x0006, formula(3, 0, pointer(3, 0))},
                                {0x04BC, sharedFormula(range(3, 5, 0, 0), ref3d(0, 0, 1) + ref3d(0, 0, 2) + op(Add))}});
    cells += records({{0x0006, formula(4, 0, pointer(3, 0))}, {0x0006, formula(5, 0, pointer(3, 0))}});
    const Formulas read(workbook({"S"}, links, {cells}));
    // Deep nesting still yields the full text, one minus sign per operator.
    EXPECT_EQ(read.at(0, 1, 1), QLatin1Char('=') + QString(20000, QLatin1Char('-')) + QLatin1Char('1'));
    EXPECT_EQ(read.at(0, 2, 1),
              QLatin1Char('=') + QString(30000, QLatin1Char('(')) + QLatin1Char('1') + QString(30000, QLatin1Char(')')));
    // Rows 3 to 6 are the spaced formula and the three cells that share the long one.
    for (std::uint32_t row = 3; row <= 6; ++row)
        EXPECT_EQ(read.at(0, row, 1), QStringLiteral("=<formula too long>")) << row;
}

TEST(XlsFormulas, Excel95WorkbooksReadTheSameTokensInTheirOwnFormsAndCodePage)
{
    // The CODEPAGE record below says 1251, so every 8-bit name and text here is encoded in
    // windows-1251.
    QStringEncoder cyrillic("windows-1251");
    const QByteArray other = cyrillic.encode(QStringLiteral("Лист2"));
    const QByteArray rate = cyrillic.encode(QStringLiteral("Ставка"));
    const QByteArray hello = cyrillic.encode(QStringLiteral("Привет"));
    BiffBuilder biff;
    // A BIFF5 globals BOF (0x0500, 0x0005), then CODEPAGE (0x0042).
    biff.record(0x0809, bof(0x0500, 0x0005)).record(0x0042, u16(1251));
    for (int i = 0; i < 16; ++i)
        biff.record(0x00E0, QByteArray(16, '\0'));
    // BIFF5 BOUNDSHEET names carry a length byte and no flag byte.
    biff.boundSheet(byte(1) + "S").boundSheet(byte(int(other.size())) + other);
    // A BIFF5 NAME has nameRecord's header, but the name follows with no flag byte.
    biff.record(0x0018, u16(0) + byte(0) + byte(int(rate.size())) + u16(0) + u16(0) + u16(0) + QByteArray(4, '\0')
                            + rate);
    biff.record(0x000A, {});
    // Excel 5/95 references: rows carry the flags, columns take a byte; a
    // 3-D reference names its sheets by number for the workbook's own (a
    // negative EXTERNSHEET index), by its EXTERNSHEET for another's.
    const auto ref5 = [](std::uint16_t row, std::uint8_t column, bool absolute) {
        // The row field carries the relative flags in bits 14 and 15, and the column takes a
        // single byte.
        return byte(0x24) + u16(std::uint16_t(row | (absolute ? 0 : 0xC000))) + byte(column);
    };
    const auto ref3d5 = [](std::int16_t book, std::int16_t sheet, std::uint16_t row, std::uint8_t column) {
        // A signed book index (negative for this workbook), eight zero bytes, the first and last
        // sheet, then a relative row and a column.
        return byte(0x3A) + u16(std::uint16_t(book)) + QByteArray(8, '\0') + u16(std::uint16_t(sheet))
             + u16(std::uint16_t(sheet)) + u16(std::uint16_t(row | 0xC000)) + byte(column);
    };
    // Inside the sheet's substream come EXTERNCOUNT 3 and three EXTERNSHEET records: the second is
    // Data of Book2.xls, and the ISODD EXTERNNAME follows the third. The expected texts show these
    // indexes counting from 1.
    const QByteArray cells = records({
        {0x0016, u16(3)},
        {0x0017, byte(int(other.size()) + 1) + "\x03" + other},
        {0x0017, byte(16) + "\x01[Book2.xls]Data"},
        {0x0017, byte(2) + "\x01:"},
        {0x0023, u16(0) + u32(0) + byte(5) + "ISODD" + u16(0)},
        {0x0006, formula(0, 0, ref3d5(-1, 1, 0, 0) + ref3d5(2, 0, 1, 1) + op(Add))},
        {0x0006, formula(1, 0, byte(0x17) + byte(int(hello.size())) + hello)},
        {0x0006, formula(2, 0, ref5(0, 0, true) + byte(0x24) + u16(0x8004) + byte(2) + op(Add))},
        {0x0006, formula(3, 0, byte(0x25) + u16(0xC000) + u16(0xFFFF) + byte(0) + byte(0) + call(1, 4))},
        {0x0006, formula(4, 0, byte(0x23) + u16(1) + QByteArray(12, '\0'))},
        {0x0006, formula(5, 0, byte(0x39) + u16(3) + QByteArray(8, '\0') + u16(1) + QByteArray(12, '\0') + integer(5)
                                   + call(2, 255))},
        {0x0006, formula(9, 0, pointer(9, 0))},
        {0x04BC, sharedFormula(range(9, 10, 0, 0), byte(0x2C) + u16(0xFFF6) + byte(0))},
        {0x0006, formula(10, 0, pointer(9, 0))},
    });
    biff.sheetStartsHere(0).record(0x0809, bof(0x0500, 0x0010)).raw(cells).record(0x000A, {});
    biff.sheetStartsHere(1).record(0x0809, bof(0x0500, 0x0010)).record(0x000A, {});
    const Formulas read(biff.stream());
    // Book -1 with sheet 1 reads as Лист2 by sheet number; book 2 picks the second EXTERNSHEET
    // record, shown as [1]Data.
    EXPECT_EQ(read.at(0, 1, 1), QStringLiteral("=Лист2!A1+[1]Data!B2"));
    EXPECT_EQ(read.at(0, 2, 1), QStringLiteral("=\"Привет\""));
    // 0x8004 sets only bit 15, giving a relative row 4 and an absolute column 2, hence $C5.
    EXPECT_EQ(read.at(0, 3, 1), QStringLiteral("=$A$1+$C5"));
    // The rows run from 0 to 0x3FFF, the last of BIFF5's 16,384, so the area spans the whole
    // column.
    EXPECT_EQ(read.at(0, 4, 1), QStringLiteral("=SUM(A:A)"));
    EXPECT_EQ(read.at(0, 5, 1), QStringLiteral("=Ставка"));
    EXPECT_EQ(read.at(0, 6, 1), QStringLiteral("=ISODD(5)"));
    // 0xFFF6 keeps both flags and the 14-bit row offset 0x3FF6, which is -10. From A10 (row 9)
    // that wraps to row 16,383, shown as A16384.
    EXPECT_EQ(read.at(0, 10, 1), QStringLiteral("=A16384"));
    // From A11 (row 10), the same offset lands on row 0, A1.
    EXPECT_EQ(read.at(0, 11, 1), QStringLiteral("=A1"));
}

TEST(XlsFormulas, NothingOfFormulasIsReadWhenTheSinkWantsNone)
{
    // A sink that counts what reaches it; even damaged tokens and shared
    // formulas pointing nowhere leave the values as they are.
    class CountingSink final : public WorkbookSink {
    public:
        explicit CountingSink(bool wanted) : wanted_(wanted) {}
        void addSheet(const QString&, SheetKind) override {}
        std::uint32_t addString(QString) override { return 0; }
        void beginSheet(int) override {}
        void setNumber(std::uint32_t, std::uint32_t, double) override { ++values; }
        void setDate(std::uint32_t, std::uint32_t, double) override { ++values; }
        void setText(std::uint32_t, std::uint32_t, std::uint32_t) override { ++values; }
        void setBoolean(std::uint32_t, std::uint32_t, bool) override { ++values; }
        void setError(std::uint32_t, std::uint32_t, ErrorValue) override { ++values; }
        // The reader asks this; the test counts its calls to setFormula and setCopiedFormula.
        bool formulasWanted() const override { return wanted_; }
        void setFormula(std::uint32_t, std::uint32_t, const QString&) override { ++formulas; }
        void setCopiedFormula(std::uint32_t, std::uint32_t, const QString&, std::uint32_t, std::uint32_t) override
        {
            ++formulas;
        }
        void endSheet() override {}
        void markPart() override {}
        void restartPart() override {}
        void addNotice(const QString&) override {}
        int values = 0;
        int formulas = 0;

    private:
        bool wanted_;
    };
    // Three formulas: one with an unknown token, one pointing at a missing shared formula, and one
    // naming Rate. A shared formula holding a bad token starts at A1.
    const QByteArray stream = workbook({"S"}, records({{0x0018, nameRecord("Rate")}}),
                                       {records({{0x0006, formula(0, 0, byte(0x18))},
                                                 {0x0006, formula(1, 0, pointer(5, 5))},
                                                 {0x0006, formula(2, 0, name(1))},
                                                 {0x04BC, sharedFormula(range(0, 0, 0, 0), byte(0x00))}})});
    CountingSink without(false);
    readXls(stream, QStringLiteral("Book"), without);
    CountingSink with(true);
    readXls(stream, QStringLiteral("Book"), with);
    EXPECT_EQ(without.formulas, 0);
    // Each of the three FORMULA records gives one formula, damaged or not.
    EXPECT_EQ(with.formulas, 3);
    // Each formula's cached result reaches the sink as a value whether or not formulas are wanted.
    EXPECT_EQ(without.values, 3);
    EXPECT_EQ(with.values, 3);
}

TEST(XlsFormulas, SheetNamesAreQuotedAndNumbersWrittenAsExcelWritesThem)
{
    // These stay unquoted, including "XFE1" and "ABCD1", whose letters lie beyond the last column
    // and so name no cell.
    for (const char* plain : {"Sheet1", "Données", "a.b", "_x", "Rate", "XFE1", "ABCD1", "RC1x", "Q1_2024"})
        EXPECT_EQ(formulaSheetName(QString::fromUtf8(plain)), QString::fromUtf8(plain));
    // A name is quoted when it holds a space, a hyphen or an apostrophe (which doubles), is all
    // digits, reads as an A1 or R1C1 reference in any letter case, is a lone R or C, or is empty.
    const std::pair<const char*, const char*> quotedNames[] = {
        {"Q1 2024", "'Q1 2024'"}, {"it's", "'it''s'"}, {"2024", "'2024'"}, {"A1", "'A1'"}, {"xfd1048576", "'xfd1048576'"},
        {"R1C1", "'R1C1'"},       {"R", "'R'"},        {"c", "'c'"},       {"rc2", "'rc2'"}, {"a-b", "'a-b'"},
        {"", "''"},
    };
    for (const auto& [name, quoted] : quotedNames)
        EXPECT_EQ(formulaSheetName(QString::fromUtf8(name)), QString::fromUtf8(quoted)) << name;

    // Numbers keep at most 15 significant digits, rounded, and exponents take a sign and at least
    // two digits. So 16 digits switch to exponent form, 0.1 + 0.2 prints as 0.3, and -0 as 0.
    const std::pair<double, const char*> numbers[] = {
        {0.1, "0.1"},           {1e20, "1E+20"},     {1.5e-7, "1.5E-07"},  {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E+15"}, {-2.5, "-2.5"},       {100, "100"},
        {0.0001, "0.0001"},     {0.1 + 0.2, "0.3"},  {-0.0, "0"},
    };
    for (const auto& [value, written] : numbers)
        EXPECT_EQ(formulaNumber(value), QLatin1String(written)) << written;
}

} // namespace
} // namespace duolex
