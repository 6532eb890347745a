// The workbook of the differences past the grid of a sheet (here a small one
// stands in for Excel's): the list goes on in further sheets, the drawing
// stops where the grid does and the Summary says so; read back with our reader.
#include "engine/cell_text.h"
#include "report/workbook_report.h"
#include "report/xlsx_output.h"
#include "support/comparison_run.h"
#include "support/test_support.h"
#include "workbook/cell_reference.h"
#include "workbook/workbook_loader.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace duolex {
namespace {

// Each sheet's cells that hold a value: "Sheet!A1" -> text, and the sheets in order.
struct ReadBack {
    QStringList sheets;
    std::map<QString, QString> cells;
    QString at(const QString& sheet, const QString& cell) const
    {
        const auto found = cells.find(sheet + QLatin1Char('!') + cell);
        return found == cells.end() ? QString() : found->second;
    }
};

ReadBack readBack(const QString& path)
{
    const std::shared_ptr<const WorkbookData> book = loadWorkbook(path);
    ReadBack read;
    for (int s = 0; s < book->sheetCount(); ++s) {
        const SheetData& sheet = book->sheet(s);
        read.sheets << sheet.name();
        for (const StoredCell& cell : sheet.rows(1, kMaxRows))
            read.cells[sheet.name() + QLatin1Char('!') + columnLetters(cell.column) + QString::number(cell.row)] =
                CompareCellText(book->valueOf(cell), test::englishTexts());
    }
    return read;
}

TEST(WorkbookReportGrid, TheListGoesOnInFurtherSheetsAndTheDrawingStopsAtTheGridsEnd)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("differences.xlsx"));
    WorkbookReport workbook(path);
    // Four rows a sheet: a header and three differences; the drawings' title,
    // column header and two rows.
    workbook.setGrid(4, 3);
    test::ComparisonRun run;
    SinkFanOut listeners{&run.sink(), &workbook};
    ComparisonRequest request;
    request.FilePath1 = test::fixture(QStringLiteral("compare-a.xlsx"));
    request.FilePath2 = test::fixture(QStringLiteral("compare-b.xlsx"));
    request.Mode = CompareMode::WholeWorkbook;
    ASSERT_TRUE(test::compareFiles(run.context, request, listeners));
    ASSERT_EQ(run.summary.differences(), 7);

    const ReadBack read = readBack(path);
    EXPECT_EQ(read.sheets, (QStringList{QStringLiteral("Summary"), QStringLiteral("Differences"),
                                        QStringLiteral("Main"), QStringLiteral("Differences (2)"),
                                        QStringLiteral("Offset"), QStringLiteral("Markup"),
                                        QStringLiteral("OnlyInA"), QStringLiteral("Differences (3)")}));
    // Each list sheet headed, seven differences in all, in order.
    QStringList kinds;
    for (const QString& sheet : {QStringLiteral("Differences"), QStringLiteral("Differences (2)"),
                                 QStringLiteral("Differences (3)")}) {
        EXPECT_EQ(read.at(sheet, QStringLiteral("D1")), QStringLiteral("Kind"));
        for (int row = 2; row <= 4; ++row)
            if (const QString kind = read.at(sheet, QStringLiteral("D%1").arg(row)); !kind.isEmpty())
                kinds << read.at(sheet, QStringLiteral("B%1").arg(row)) + QLatin1Char(' ') + kind;
    }
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("A1 Different value"), QStringLiteral("B1 Missing in file 2"),
                                  QStringLiteral("C2 Missing in file 1"), QStringLiteral("A3 Missing in file 1"),
                                  QStringLiteral("E5 Missing in file 1"), QStringLiteral("A2 Different value"),
                                  QStringLiteral("A1 Missing in file 2")}));
    // The drawing of Main: its first two rows and columns, no more.
    EXPECT_EQ(read.at(QStringLiteral("Main"), QStringLiteral("B2")), QStringLiteral("A"));
    EXPECT_EQ(read.at(QStringLiteral("Main"), QStringLiteral("B3")), QStringLiteral("y"));
    EXPECT_EQ(read.at(QStringLiteral("Main"), QStringLiteral("A4")), QStringLiteral("2"));
    EXPECT_EQ(read.at(QStringLiteral("Main"), QStringLiteral("A5")), QString());
    EXPECT_EQ(read.at(QStringLiteral("Main"), QStringLiteral("D2")), QString());
    // The Summary names each list sheet with its rows, and says which drawings stop short.
    QStringList listed, notes;
    for (int row = 1; row < 60; ++row) {
        const QString first = read.at(QStringLiteral("Summary"), QStringLiteral("A%1").arg(row));
        if (first.startsWith(QLatin1String("Differences")) &&
            read.at(QStringLiteral("Summary"), QStringLiteral("C%1").arg(row)) == QLatin1String("rows"))
            listed << first + QLatin1Char(' ') + read.at(QStringLiteral("Summary"), QStringLiteral("B%1").arg(row));
        if (first == QLatin1String("Main"))
            notes << read.at(QStringLiteral("Summary"), QStringLiteral("L%1").arg(row));
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Differences 3"), QStringLiteral("Differences (2) 3"),
                                   QStringLiteral("Differences (3) 1")}));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("Drawn down to the last row"))) << notes[0].toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("Drawn up to the last column"))) << notes[0].toStdString();
}

// A run that fails part way publishes no workbook, and leaves no file behind.
TEST(WorkbookReportGrid, ARunThatEndsWithoutItsResultsLeavesNoWorkbook)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("differences.xlsx"));
    {
        WorkbookReport workbook(path);
        ComparisonPlan plan;
        plan.path1 = QStringLiteral("a.xlsx");
        plan.path2 = QStringLiteral("b.xlsx");
        workbook.runStarted(plan);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // the private name
    }
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Texts at and past the longest a cell holds, and texts whose file form needs
// escapes (which count towards that longest, and stand for what UTF-8 cannot
// hold): each is written, cut where it must be, and reads back as it went in
// as far as it goes.
TEST(XlsxOutputTexts, LongTextsAreCutToWhatACellHoldsEscapesIncluded)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("texts.xlsx"));
    const QString plain(40'000, QLatin1Char('a'));
    const QString controls(kExcelTextLength, QChar(0x01));
    QString runs;
    while (runs.size() < kExcelTextLength)
        runs += QStringLiteral("_x0041_");
    // Halves of surrogate pairs standing alone (which UTF-8 has no form for),
    // between whole pairs.
    const QString halves = QString(QChar(0xD801)) + QStringLiteral("a") + QChar(0xDC00) +
                           QString::fromUcs4(U"\U0001F600", 1) + QChar(0xDC01) + QChar(0xD802);
    QString emoji;
    for (int i = 0; i < kExcelTextLength; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1); // two UTF-16 units
    {
        XlsxOutput out(path, folder.path());
        lxw_worksheet* sheet = out.addSheet(QStringLiteral("Texts"));
        out.text(sheet, 0, 0, plain);
        out.text(sheet, 1, 0, controls);
        out.text(sheet, 2, 0, runs);
        out.text(sheet, 3, 0, emoji);
        out.text(sheet, 4, 0, QStringLiteral("=1+1"));
        out.text(sheet, 5, 0, halves);
        ASSERT_NO_THROW(out.close());
    }
    const std::shared_ptr<const WorkbookData> book = loadWorkbook(path);
    const SheetData& sheet = book->sheet(0);
    const auto text = [&](std::uint32_t row) {
        const CellValue value = book->value(sheet, row, 1);
        return value.type == CellType::Text && value.text ? *value.text : QString();
    };
    // Compared whole, shown by their lengths.
    const auto same = [&](std::uint32_t row, const QString& expected) {
        const QString read = text(row);
        EXPECT_TRUE(read == expected) << "row " << row << ": " << read.size() << " read, " << expected.size()
                                      << " expected";
    };
    same(1, plain.left(kExcelTextLength));
    same(2, controls.left(kExcelTextLength / 7));
    // Each run takes 13 characters in the file ("_x005F_x0041_"): 2,520 whole
    // runs, and the escaped "_" of the next fills the cell to the last.
    same(3, runs.left(2520 * 7 + 1));
    // Excel counts UTF-16 units: 16,383 whole pairs.
    same(4, emoji.left(kExcelTextLength - 1));
    EXPECT_EQ(text(5), QStringLiteral("=1+1"));
    same(6, halves);
}

} // namespace
} // namespace duolex
