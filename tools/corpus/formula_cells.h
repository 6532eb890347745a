#pragma once

#include <QSet>
#include <QString>
#include <vector>

namespace duolex::corpus {

// The cells that hold a formula, per sheet of an xlsx workbook in workbook
// order ("B7"). A sheet part that cannot be read gives an empty set; a package
// that cannot be opened throws Failure.
std::vector<QSet<QString>> formulaCells(const QString& xlsxPath);

} // namespace duolex::corpus
