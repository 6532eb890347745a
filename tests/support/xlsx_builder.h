#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <utility>

namespace duolex::test {

// Builds a one-sheet xlsx package by hand, for sheets no spreadsheet program
// saves from a source: cells at the far edges of the grid, or thousands
// scattered apart.
class XlsxBuilder {
public:
    explicit XlsxBuilder(QString sheetName = QStringLiteral("Sheet1")) : sheetName_(std::move(sheetName)) {}

    XlsxBuilder& number(std::uint32_t row, std::uint32_t column, double value);
    XlsxBuilder& text(std::uint32_t row, std::uint32_t column, const QString& value);

    // Writes the package into `folder` and returns its path.
    QString write(const QString& folder, const QString& name) const;

private:
    QString sheetName_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, QByteArray> cells_; // by row, then column
};

} // namespace duolex::test
