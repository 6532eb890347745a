/*
 * Classifies a pair of compared cell texts and appends its report pieces.
 * ComparedCellWriter::write takes the outcome from cellOutcome and, except for equal cells, adds a
 * report row as well as the cell in VisualizedBody. The writer keeps references to the caller's
 * ReportTexts and file paths, which must outlive it, and holds its own QStrings for the sheet
 * names and anchor prefix.
 */
#include "engine/compared_cell.h"

#include "report/report_pieces.h"
#include "workbook/cell_reference.h"

namespace duolex {

CellOutcome cellOutcome(const QString& text1, const QString& text2)
{
    // Equality is tested first, so two empty texts are Equal; ("", "5") gives MissingInFile1 and
    // ("5", "") gives MissingInFile2.
    if (text1 == text2)
        return CellOutcome::Equal;
    if (text2.isEmpty())
        return CellOutcome::MissingInFile2;
    if (text1.isEmpty())
        return CellOutcome::MissingInFile1;
    return CellOutcome::Different;
}

QString cellName(std::uint32_t row, std::uint32_t column)
{
    // For example, row 3, column 2 gives B3.
    return columnLetters(column) + QString::number(row);
}

ComparedCellWriter::ComparedCellWriter(ReportTexts& texts, const QString& filePath1, const QString& filePath2,
                                       const QString& sheet1, const QString& sheet2)
    : texts_(texts), filePath1_(filePath1), filePath2_(filePath2), sheet1_(sheet1), sheet2_(sheet2),
      anchorPrefix_(sheet1 + QLatin1Char('!'))
{
}

QString ComparedCellWriter::anchor(std::uint32_t row, std::uint32_t column) const
{
    return anchorPrefix_ + cellName(row, column);
}

void ComparedCellWriter::writeMissing(const QString& lackingPath, const QString& lackingSheet,
                                      const QString& lackingCell, const QString& presentText, const CellPlace& place,
                                      bool spacer)
{
    // The anchor names file 1's cell even when file 1 is the side lacking the value.
    const QString name = anchor(place.row1, place.column1);
    pieces::missingValueRow(texts_, lackingPath, name);
    QString& body = texts_.VisualizedBody;
    spacer ? pieces::missingValueCellWithSpacer(body, lackingPath, lackingSheet, lackingCell, name, presentText)
           : pieces::missingValueCell(body, lackingPath, lackingSheet, lackingCell, name, presentText);
}

CellOutcome ComparedCellWriter::write(const QString& text1, const QString& text2, const CellPlace& place,
                                      CellForm form)
{
    const CellOutcome outcome = cellOutcome(text1, text2);
    QString& body = texts_.VisualizedBody;
    const bool spacer = form == CellForm::SpacerAndSplitChange;
    switch (outcome) {
    case CellOutcome::Equal:
        spacer ? pieces::equalCellWithSpacer(body, text1) : pieces::equalCell(body, text1);
        break;
    case CellOutcome::MissingInFile2:
        // The title names file 2's cell, the side lacking the value, while the text shown is file
        // 1's.
        writeMissing(filePath2_, sheet2_, cellName(place.row2, place.column2), text1, place, spacer);
        break;
    case CellOutcome::MissingInFile1:
        writeMissing(filePath1_, sheet1_, cellName(place.row1, place.column1), text2, place, spacer);
        break;
    case CellOutcome::Different: {
        const QString name = anchor(place.row1, place.column1);
        pieces::differentValueRow(texts_, name, text1, text2);
        // Both split forms draw a change the same way; the spacer form matters only for equal and
        // missing cells.
        form == CellForm::Plain ? pieces::changedCell(body, name, text1, text2)
                                : pieces::splitChangedCell(body, name, text1, text2);
        break;
    }
    }
    return outcome;
}

} // namespace duolex
