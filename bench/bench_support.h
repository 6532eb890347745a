#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace duolex::bench {

// Writes a generated xlsx of `rows` by `columns` cells: every third cell a
// text (all different, through the shared-string table), the others numbers,
// whole and fractional. `differ` (0 for none) changes one cell in that many.
void writeGeneratedXlsx(const QString& path, int rows, int columns, int differ = 0);

// The path of a generated workbook in the benchmark folder, made on first use.
QString generatedXlsx(const QString& name, int rows, int columns, int differ = 0);

// Peak resident memory of this process so far, in MB.
double peakMemoryMb();

// Seconds that `work` takes.
double secondsOf(const std::function<void()>& work);

} // namespace duolex::bench
