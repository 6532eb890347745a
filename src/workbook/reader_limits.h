#pragma once

#include <cstdint>

namespace duolex {

// Bounds that keep a damaged or hostile file from exhausting memory or time.
// Each is far above what a real workbook needs.

// Cells held for one workbook (about 24 bytes each).
inline constexpr std::uint64_t kMaxCellsPerWorkbook = 40'000'000;
// Bytes one part of a zip package may unpack to.
inline constexpr std::uint64_t kMaxPartBytes = 1ull << 30;

} // namespace duolex
