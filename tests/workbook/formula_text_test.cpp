// Formulas' references found, moved and written in relative form.
#include "workbook/cell_reference.h"
#include "workbook/formula_text.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace duolex {
namespace {

// The references the scanner finds, each as it writes it back.
QStringList referencesIn(const QString& formula)
{
    QStringList found;
    rewriteReferences(formula, [&](const FormulaReference& reference) {
        found << a1Text(reference);
        return a1Text(reference);
    });
    return found;
}

TEST(FormulaText, FindsEveryReferenceAndNothingElse)
{
    EXPECT_EQ(referencesIn(QStringLiteral("=SUM(B2:B9)*$C$1+D$4-$E5")),
              (QStringList{"B2:B9", "$C$1", "D$4", "$E5"}));
    EXPECT_EQ(referencesIn(QStringLiteral("=SUM(A:C,3:5,$A:$A,$1:$1)")), (QStringList{"A:C", "3:5", "$A:$A", "$1:$1"}));
    EXPECT_EQ(referencesIn(QStringLiteral("=Sheet2!A1+'Q1 2024'!B2:C3+Sheet1:Sheet3!D4+'it''s'!E5+[1]Rates!F6")),
              (QStringList{"Sheet2!A1", "'Q1 2024'!B2:C3", "Sheet1:Sheet3!D4", "'it''s'!E5", "[1]Rates!F6"}));
    // Functions, names, strings, numbers, errors, booleans, arrays and
    // structured references hold no reference of their own.
    EXPECT_TRUE(referencesIn(QStringLiteral("=LOG10(2)+ATAN2(1,2)+TAX2023X+Rate+\"A1\"+1.5E+3+#REF!+TRUE+{1,2;3,4}"))
                    .isEmpty());
    EXPECT_EQ(referencesIn(QStringLiteral("=Table1[A1]+Table1[[#Headers],[B2]]+C3")), QStringList{"C3"});
    EXPECT_EQ(referencesIn(QStringLiteral("{=SUM(A1:A3*B1:B3)}")), (QStringList{"A1:A3", "B1:B3"}));
    EXPECT_EQ(referencesIn(QStringLiteral("=_xlfn.IFS(A1>0,\"a\"\"b\",TRUE,B1)")), (QStringList{"A1", "B1"}));
    // Beyond the grid, or more letters than a column has: names.
    EXPECT_TRUE(referencesIn(QStringLiteral("=XFE1+A1048577+ABCD1")).isEmpty());

    // Written back unchanged, every formula reads as it did.
    for (const QString formula : {QStringLiteral("=SUM( B2 : B9 )"), QStringLiteral("=IF(A1<>\"\",A1 & \"x\",#N/A)"),
                                  QStringLiteral("=A1 B1:C2"), QStringLiteral("=-A1%^2"),
                                  QStringLiteral("{=TABLE(,C4)}"), QStringLiteral("='Q1 2024'!$A$1")})
        EXPECT_EQ(rewriteReferences(formula, a1Text), formula) << formula.toStdString();
}

TEST(FormulaText, SharedFormulasMoveTheirRelativePartsAndWrapAtTheGridsEdge)
{
    EXPECT_EQ(movedFormula(QStringLiteral("=B2*$C$1+D$4-$E5+SUM(F:F)"), 3, 1, kMaxRows, kMaxColumns),
              QStringLiteral("=C5*$C$1+E$4-$E8+SUM(G:G)"));
    EXPECT_EQ(movedFormula(QStringLiteral("=Sheet2!A1:B2"), 1, 0, kMaxRows, kMaxColumns), QStringLiteral("=Sheet2!A2:B3"));
    // Past the last row, a reference comes round to the first, as Excel moves it.
    EXPECT_EQ(movedFormula(QStringLiteral("=A1048576"), 1, 0, kMaxRows, kMaxColumns), QStringLiteral("=A1"));
    EXPECT_EQ(movedFormula(QStringLiteral("=IV1"), 0, 1, 65536, 256), QStringLiteral("=A1"));
    EXPECT_EQ(movedFormula(QStringLiteral("=A2"), -2, 0, kMaxRows, kMaxColumns), QStringLiteral("=A1048576"));
}

TEST(FormulaText, CopiedFormulasReadAlikeInRelativeFormAndMapsMoveTheirTargets)
{
    // =B8*2 in C8 and =B9*2 in C9: one formula, copied.
    EXPECT_EQ(relativeForm(QStringLiteral("=B8*2"), 8, 3), QStringLiteral("=RC[-1]*2"));
    EXPECT_EQ(relativeForm(QStringLiteral("=B9*2"), 9, 3), relativeForm(QStringLiteral("=B8*2"), 8, 3));
    EXPECT_NE(relativeForm(QStringLiteral("=B8+B8"), 8, 3), relativeForm(QStringLiteral("=B8*2"), 8, 3));
    EXPECT_EQ(relativeForm(QStringLiteral("=$B$8+B$8+$B8+SUM(A:A)"), 8, 3),
              QStringLiteral("=R8C2+R8C[-1]+RC2+SUM(C[-2]:C[-2])"));
    // A row inserted at 5: =SUM(B2:B9) in B10 of file 1 is =SUM(B2:B10) in B11 of file 2.
    const auto inserted = [](std::uint32_t row) { return row >= 5 ? row + 1 : row; };
    EXPECT_EQ(relativeForm(QStringLiteral("=SUM(B2:B9)"), 11, 2, inserted),
              relativeForm(QStringLiteral("=SUM(B2:B10)"), 11, 2));
    // Other sheets' references are not moved by this sheet's rows.
    EXPECT_EQ(relativeForm(QStringLiteral("=Sheet2!B9"), 11, 2, inserted), QStringLiteral("=Sheet2!R[-2]C"));
}

} // namespace
} // namespace duolex
