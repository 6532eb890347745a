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
inline constexpr std::uint64_t kMaxRepeatedCells = 16'000'000;
// Bytes one stream of a compound document (.xls) may hold.
inline constexpr std::uint64_t kMaxPartBytes = 1ull << 30;
// Bytes the parts read from one zip package may unpack to, all together: a
// workbook of kMaxCellsPerWorkbook cells takes some 2 GB of markup. Parts are
// streamed, so this bounds time, not memory.
inline constexpr std::uint64_t kMaxPackageBytes = 4ull << 30;
// A package whose parts, once past kInflationCheckBytes unpacked, unpack to
// more than this many times their packed size is a zip bomb. Real parts pack
// 5 to 250 times (LibreOffice's content.xml of a sparse sheet some 220
// times); a run of one repeated byte packs about 1,000 times.
inline constexpr std::uint64_t kMaxInflationRatio = 500;
inline constexpr std::uint64_t kInflationCheckBytes = 256ull << 20;
// Memory for the texts of one workbook, counted as their UTF-16 bytes and
// some 64 bytes of bookkeeping per text (a million texts of a few characters
// take some 80 MB).
inline constexpr std::uint64_t kMaxTextBytes = 1ull << 30;
// The longest text a cell holds: Excel keeps no more, and cuts longer texts
// to this length when it opens a file that has them.
inline constexpr std::uint32_t kMaxCellTextLength = 32'767;
// Elements open inside one another in an XML part; workbooks nest a few
// dozen deep.
inline constexpr int kMaxXmlDepth = 256;
// Bytes an XML parser may hold for one tag, comment or other single piece of
// markup: it cannot report it before its end.
inline constexpr std::uint64_t kMaxXmlTokenBytes = 64ull << 20;

} // namespace duolex
