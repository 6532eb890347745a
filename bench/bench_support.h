#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

namespace duolex::bench {

// Writes a generated xlsx of `rows` by `columns` cells: every third cell a
// text (all different, through the shared-string table), the others numbers,
// whole and fractional. `differ` (0 for none) changes one cell in that many.
void writeGeneratedXlsx(const QString& path, int rows, int columns, int differ = 0);

// The same, row r holding the values that row sourceRows[r - 1] of the
// generated workbook holds (a number beyond its rows: values of its own), so
// that rows can be inserted, deleted, moved or repeated.
//
// With `formulas`, every cell holds a formula beside its value, as Excel
// writes a sheet of formulas filled down: each column one shared formula
// (=A1*2+c, naming the column to its left) over all its rows, the texts the
// results of formulas; `formulaDiffer` (0 for none) writes one formula in
// that many as one of its own (=A1*3+c).
void writeRowsXlsx(const QString& path, const std::vector<long long>& sourceRows, int columns, int differ = 0,
                   bool formulas = false, int formulaDiffer = 0);

// The same cells as an Excel 97-2003 workbook, written as Excel writes one:
// the texts in the shared-string table (run on in CONTINUE records), whole
// numbers as RK records, the others as NUMBER records. With more than one
// sheet, each holds `rows` by `columns`, the cells counted on across them.
void writeGeneratedXls(const QString& path, int rows, int columns, int differ = 0, int sheets = 1);

// The same cells as an OpenDocument spreadsheet, written as LibreOffice
// writes one: each value in its attributes, its text in a paragraph.
void writeGeneratedOds(const QString& path, int rows, int columns, int differ = 0);

// The path of a generated workbook in the benchmark folder, made on first use.
QString generatedXlsx(const QString& name, int rows, int columns, int differ = 0);
QString generatedXls(const QString& name, int rows, int columns, int differ = 0, int sheets = 1);
QString generatedOds(const QString& name, int rows, int columns, int differ = 0);
QString generatedRowsXlsx(const QString& name, const std::vector<long long>& sourceRows, int columns, int differ = 0);
QString generatedFormulaXlsx(const QString& name, int rows, int columns, int differ = 0, int formulaDiffer = 0);

// Seconds that unpacking the parts that hold the cells (of an xlsx, its
// worksheets and shared strings; of an ods, its content; of an xls, its
// workbook stream) and parsing them with expat without any handler take,
// every workbook on a thread of its own: the floor a reader stands on.
double unpackAndParseSeconds(const QStringList& workbooks);

// Peak resident memory of this process so far, in MB.
double peakMemoryMb();

// Seconds that `work` takes.
double secondsOf(const std::function<void()>& work);

} // namespace duolex::bench
