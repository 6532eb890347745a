// Formulas as the readers hand them: Excel's formula bar text, from xlsx
// (shared formulas, arrays, data tables) and from ods (OpenFormula), and
// nothing of them unless they are asked for.
#include "support/package_builder.h"
#include "support/test_support.h"
#include "workbook/cell_reference.h"
#include "workbook/ods/ods_formula.h"
#include "workbook/workbook_loader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// Every formula of the first sheet as "A1 =FORMULA".
QStringList formulasOf(const WorkbookData& workbook)
{
    QStringList found;
    const SheetData& sheet = workbook.sheet(0);
    for (const FormulaCell& cell : sheet.formulas(1, kMaxRows))
        found << columnLetters(cell.column) + QString::number(cell.row) + QLatin1Char(' ') +
                     workbook.formulaText(cell);
    return found;
}

TEST(FormulaReading, XlsxSharedArrayAndTableFormulasFillEveryCellTheyCover)
{
    QTemporaryDir dir;
    // B1 is a shared formula's master, B2:B3 share it; C1:C2 hold one array
    // formula; E2:E3 a data table; D1 a newer function with its prefix, and
    // D2 a formula whose value the file does not hold.
    const QByteArray rows =
        R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><f t="shared" ref="B1:B3" si="0">A1*$A$1+A$1+$A1</f><v>4</v></c>)"
        R"(<c r="C1"><f t="array" ref="C1:C2">A1:A2*2</f><v>2</v></c>)"
        R"(<c r="D1" t="str"><f>_xlfn.CONCAT("_xlfn.",A1)</f><v>_xlfn.1</v></c></row>)"
        R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><f t="shared" si="0"/><v>6</v></c><c r="C2"><v>4</v></c>)"
        R"(<c r="D2"><f>A2&amp;"x"</f></c><c r="E2"><f t="dataTable" ref="E2:E3" dt2D="0" dtr="0" r1="A1"/><v>1</v></c></row>)"
        R"(<row r="3"><c r="B3"><f t="shared" si="0"/><v>8</v></c><c r="E3"><v>2</v></c></row>)";
    const QString path = test::writePackage(dir.path(), QStringLiteral("formulas.xlsx"), test::xlsxParts(rows));
    const auto workbook = loadWorkbook(path, {}, ReadOptions{true});
    EXPECT_EQ(formulasOf(*workbook),
              (QStringList{QStringLiteral("B1 =A1*$A$1+A$1+$A1"), QStringLiteral("C1 {=A1:A2*2}"),
                           QStringLiteral("D1 =CONCAT(\"_xlfn.\",A1)"), QStringLiteral("B2 =A2*$A$1+A$1+$A2"),
                           QStringLiteral("C2 {=A1:A2*2}"), QStringLiteral("D2 =A2&\"x\""),
                           QStringLiteral("E2 {=TABLE(,A1)}"), QStringLiteral("B3 =A3*$A$1+A$1+$A3"),
                           QStringLiteral("E3 {=TABLE(,A1)}")}));
    // Not asked for: nothing of them is held.
    EXPECT_TRUE(formulasOf(*loadWorkbook(path)).isEmpty());
    EXPECT_EQ(loadWorkbook(path)->cellCount(), workbook->cellCount());
}

TEST(FormulaReading, OpenFormulaReadsAsExcelWritesIt)
{
    const auto excel = [](const char16_t* openFormula) { return excelFormulaFromOpenFormula(openFormula); };
    EXPECT_EQ(excel(u"of:=SUM([.A1:.B2];[$Sheet2.C3])"), QStringLiteral("=SUM(A1:B2,Sheet2!C3)"));
    EXPECT_EQ(excel(u"of:=[$'Q1 2024'.$A$1]+['it''s'.B2]"), QStringLiteral("='Q1 2024'!$A$1+'it''s'!B2"));
    EXPECT_EQ(excel(u"of:=SUM([$Sheet1.A1:$Sheet3.B2])"), QStringLiteral("=SUM(Sheet1:Sheet3!A1:B2)"));
    EXPECT_EQ(excel(u"of:=SUM([.C:.C])+SUM([.3:.5])"), QStringLiteral("=SUM(C:C)+SUM(3:5)"));
    EXPECT_EQ(excel(u"of:=IF([.A1]>0;\"a;b\";{1;2|3;4})"), QStringLiteral("=IF(A1>0,\"a;b\",{1,2;3,4})"));
    EXPECT_EQ(excel(u"of:=COM.MICROSOFT.IFS([.A1]>0;TRUE();1;FALSE())"), QStringLiteral("=IFS(A1>0,TRUE,1,FALSE)"));
    EXPECT_EQ(excel(u"of:=SUM([.A1:.B2]~[.D1]) + [.A1:.C3]![.B2:.D4]"),
              QStringLiteral("=SUM(A1:B2,D1) + A1:C3 B2:D4"));
    EXPECT_EQ(excel(u"of:=[#REF!]+[.#REF!]"), QStringLiteral("=#REF!+#REF!"));
    // Error constants keep their marks (not taken for the intersection operator).
    EXPECT_EQ(excel(u"of:=ROW(#REF!)+#NULL!*IF(ISNA(#N/A);#DIV/0!;#name?)"),
              QStringLiteral("=ROW(#REF!)+#NULL!*IF(ISNA(#N/A),#DIV/0!,#NAME?)"));
    // A named expression marked "$$" is named bare, as in Excel.
    EXPECT_EQ(excel(u"of:=$$shared_test/2*($$shared_test+1)"), QStringLiteral("=shared_test/2*(shared_test+1)"));
    EXPECT_EQ(excel(u"of:=LEGACY.CHIDIST(0;1)+legacy.normsinv(0.5)"), QStringLiteral("=CHIDIST(0,1)+NORMSINV(0.5)"));
    EXPECT_EQ(excel(u"of:=FLOOR(37;-1;0)+CEILING(2.5;1)+COM.MICROSOFT.FLOOR(2.5;1)"),
              QStringLiteral("=FLOOR.MATH(37,-1,0)+CEILING.MATH(2.5,1)+FLOOR(2.5,1)"));
    EXPECT_EQ(excel(u"msoxl:=SUM(A1:A3)"), QStringLiteral("=SUM(A1:A3)"));
    // Structured references as Excel writes them: items between "," and
    // special items capitalised; a "'" escapes the character after it.
    EXPECT_EQ(excel(u"of:=SUM(Sales[[#this row];[Q1]:[Q2]])+COUNT(Sales[#data])"),
              QStringLiteral("=SUM(Sales[[#This Row],[Q1]:[Q2]])+COUNT(Sales[#Data])"));
    EXPECT_EQ(excel(u"of:=ROWS(table[[#headers];[#data];[head''2]])"),
              QStringLiteral("=ROWS(table[[#Headers],[#Data],[head''2]])"));
    EXPECT_EQ(excel(u"of:=SUM(table[[#data];['#head3]:[calced]])+IF([.A1];1;2)"),
              QStringLiteral("=SUM(table[[#Data],['#head3]:[calced]])+IF(A1,1,2)"));
    EXPECT_EQ(excel(u"of:=COUNTA(t[['[x']];[#totals]])"), QStringLiteral("=COUNTA(t[['[x']],[#Totals]])"));
}

TEST(FormulaReading, FixturesHoldTheirFormulasInEveryFormatAlike)
{
    // Made by LibreOffice from one source: the same formulas in xlsx, xlsm, ods and xls.
    QStringList first;
    for (const char* format : {"xlsx", "xlsm", "ods", "xls"}) {
        const auto workbook =
            loadWorkbook(test::fixture(QStringLiteral("formula-pair-a.") + QLatin1String(format)), {}, ReadOptions{true});
        const QStringList formulas = formulasOf(*workbook);
        EXPECT_EQ(formulas.size(), 17) << format;
        EXPECT_TRUE(formulas.contains(QStringLiteral("D12 =D10*Rate"))) << format;
        EXPECT_TRUE(formulas.contains(QStringLiteral("D14 {=SUM(B2:B9*C2:C9)}"))) << format;
        EXPECT_TRUE(formulas.contains(QStringLiteral("D17 ='Q1 2024'!B2+SUM('Q1 2024'!B:B)"))) << format;
        EXPECT_TRUE(formulas.contains(QStringLiteral("D18 =COUNTIF(C2:C9,\">2\")"))) << format;
        if (first.isEmpty())
            first = formulas;
        EXPECT_EQ(formulas, first) << format;
    }
}

} // namespace
} // namespace duolex
