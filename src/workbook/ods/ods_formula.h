#pragma once

#include <QString>
#include <QStringView>

namespace duolex {

// A cell's table:formula, written in OpenFormula ("of:=SUM([.A1:.B2];[$Sheet2.C3])"),
// as Excel's formula bar shows it ("=SUM(A1:B2,Sheet2!C3)"): references in
// A1 notation with their sheets as Excel names them, "," between arguments,
// "," and ";" in arrays of constants for ";" and "|", union and intersection
// as Excel writes them, and the names LibreOffice gives Excel's newer
// functions ("COM.MICROSOFT.IFS") as Excel names them. A formula of another
// syntax that says it is Excel's (msoxl:) only loses that prefix.
QString excelFormulaFromOpenFormula(QStringView formula);

} // namespace duolex
