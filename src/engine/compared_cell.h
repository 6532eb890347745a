#pragma once

#include "report/report_texts.h"

#include <QString>
#include <cstdint>

namespace duolex {

// The four outcomes of a compared cell pair, in the order they are tested.
enum class CellOutcome { Equal, MissingInFile2, MissingInFile1, Different };

CellOutcome cellOutcome(const QString& text1, const QString& text2);

// Where a compared cell lies in each file (1-based). Anchors and links name
// file 1's cell; a missing-value cell's title names the cell of the file that
// lacks the value.
struct CellPlace {
    std::uint32_t row1;
    std::uint32_t column1;
    std::uint32_t row2;
    std::uint32_t column2;
};

// How a cell is drawn: plainly, or in the split table columns of the
// column-keyed drawing (a different value always takes the split form there;
// equal and missing values take the spacer form once the column is split).
enum class CellForm { Plain, SplitChange, SpacerAndSplitChange };

// Appends compared cells to a run's report rows and drawing.
class ComparedCellWriter {
public:
    ComparedCellWriter(ReportTexts& texts, const QString& filePath1, const QString& filePath2, const QString& sheet1,
                       const QString& sheet2);

    CellOutcome write(const QString& text1, const QString& text2, const CellPlace& place,
                      CellForm form = CellForm::Plain);

    // The anchor name of file 1's cell: Sheet!B3.
    QString anchor(std::uint32_t row, std::uint32_t column) const;

private:
    void writeMissing(const QString& lackingPath, const QString& lackingSheet, const QString& lackingCell,
                      const QString& presentText, const CellPlace& place, bool spacer);

    ReportTexts& texts_;
    const QString& filePath1_;
    const QString& filePath2_;
    QString sheet1_;
    QString sheet2_;
    QString anchorPrefix_;
};

// Column letters and row number of a cell: B3.
QString cellName(std::uint32_t row, std::uint32_t column);

} // namespace duolex
