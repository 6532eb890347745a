#pragma once

#include <cstdint>

namespace duolex {

// Bounds that keep a damaged or hostile file from exhausting memory or time.
// Each is far above what a real workbook needs.

// Cells held for one workbook (about 24 bytes each).
inline constexpr std::uint64_t kMaxCellsPerWorkbook = 40'000'000;
// Cells an OpenDocument file may make by repeating one cell or row (its
// number-columns-repeated and number-rows-repeated): a few bytes of markup
// would otherwise fill all memory.
inline constexpr std::uint64_t kMaxRepeatedCells = 4'000'000;
// Characters one cell holds, as in Excel; longer texts are cut there.
inline constexpr std::uint64_t kMaxCellCharacters = 32767;
// Bytes of text one workbook holds (two for each UTF-16 unit): a few bytes
// of markup can ask for a cell of spaces thousands of times over.
inline constexpr std::uint64_t kMaxTextBytes = 1ull << 30;
// Bytes one part of a zip package may unpack to.
inline constexpr std::uint64_t kMaxPartBytes = 1ull << 30;
// A part that unpacks to more than this many times its packed size, once
// past kInflationCheckBytes, is a zip bomb: real parts pack 5 to 50 times.
inline constexpr std::uint64_t kMaxInflationRatio = 200;
inline constexpr std::uint64_t kInflationCheckBytes = 64ull << 20;

} // namespace duolex
