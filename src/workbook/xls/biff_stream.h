#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace duolex {

// Record ids the reader uses, from Excel 2.x (BIFF2) to Excel 97-2003 (BIFF8).
// Several records changed their id from one version to the next.
namespace biff {
inline constexpr std::uint16_t kBof = 0x0809;
inline constexpr std::uint16_t kBof2 = 0x0009;
inline constexpr std::uint16_t kBof3 = 0x0209;
inline constexpr std::uint16_t kBof4 = 0x0409;
inline constexpr std::uint16_t kEof = 0x000A;
inline constexpr std::uint16_t kContinue = 0x003C;
inline constexpr std::uint16_t kFilePass = 0x002F;
inline constexpr std::uint16_t kCodePage = 0x0042;
inline constexpr std::uint16_t kDateMode = 0x0022;
inline constexpr std::uint16_t kFont = 0x0031;
inline constexpr std::uint16_t kFormat = 0x041E;  // BIFF4 to BIFF8
inline constexpr std::uint16_t kFormat2 = 0x001E; // BIFF2 and BIFF3
inline constexpr std::uint16_t kXf = 0x00E0;
inline constexpr std::uint16_t kXf2 = 0x0043;
inline constexpr std::uint16_t kXf3 = 0x0243;
inline constexpr std::uint16_t kXf4 = 0x0443;
inline constexpr std::uint16_t kIxfe = 0x0044;   // BIFF2: the cell format of the next cell
inline constexpr std::uint16_t kSst = 0x00FC;
inline constexpr std::uint16_t kBoundSheet = 0x0085;
inline constexpr std::uint16_t kSheetHeader = 0x008F; // BIFF4 workbooks: a sheet follows
inline constexpr std::uint16_t kLabelSst = 0x00FD;
inline constexpr std::uint16_t kLabel = 0x0204;
inline constexpr std::uint16_t kLabel2 = 0x0004;
inline constexpr std::uint16_t kRString = 0x00D6;
inline constexpr std::uint16_t kNumber = 0x0203;
inline constexpr std::uint16_t kNumber2 = 0x0003;
inline constexpr std::uint16_t kInteger2 = 0x0002;
inline constexpr std::uint16_t kRk = 0x027E;
inline constexpr std::uint16_t kMulRk = 0x00BD;
inline constexpr std::uint16_t kBoolErr = 0x0205;
inline constexpr std::uint16_t kBoolErr2 = 0x0005;
inline constexpr std::uint16_t kFormula = 0x0006; // BIFF2, and BIFF5 to BIFF8
inline constexpr std::uint16_t kFormula3 = 0x0206;
inline constexpr std::uint16_t kFormula4 = 0x0406;
inline constexpr std::uint16_t kString = 0x0207;
inline constexpr std::uint16_t kString2 = 0x0007;
// Formulas: their shared, array and data-table parts, and what they name.
inline constexpr std::uint16_t kShrFmla = 0x04BC;
inline constexpr std::uint16_t kShrFmlaOld = 0x00BC; // the id some writers of Excel 5/95 files give it
inline constexpr std::uint16_t kArray = 0x0221;
inline constexpr std::uint16_t kArray2 = 0x0021;
inline constexpr std::uint16_t kTable = 0x0236;
inline constexpr std::uint16_t kTable2 = 0x0036;
inline constexpr std::uint16_t kName = 0x0018; // BIFF2, and BIFF5 to BIFF8
inline constexpr std::uint16_t kName3 = 0x0218;
inline constexpr std::uint16_t kExternSheet = 0x0017;
inline constexpr std::uint16_t kExternName = 0x0023; // BIFF2, and BIFF5 to BIFF8
inline constexpr std::uint16_t kExternName3 = 0x0223;
inline constexpr std::uint16_t kSupBook = 0x01AE;

inline constexpr std::uint16_t kBiff8 = 0x0600;
inline constexpr std::uint16_t kBiff5 = 0x0500;
// Substream types of the BOF record.
inline constexpr std::uint16_t kGlobalsSubstream = 0x0005;
inline constexpr std::uint16_t kWorksheetSubstream = 0x0010;
inline constexpr std::uint16_t kChartSubstream = 0x0020;
inline constexpr std::uint16_t kMacroSubstream = 0x0040;
inline constexpr std::uint16_t kWorkbookSubstream4 = 0x0100; // BIFF4 workbook (workspace from BIFF5 on)
} // namespace biff

enum class BiffVersion : std::uint8_t { Biff2, Biff3, Biff4, Biff5, Biff8 };

// What a BOF record says: the version of the stream and what the substream it
// opens holds.
struct BiffBof {
    BiffVersion version;
    std::uint16_t type;
};

// One record with the CONTINUE records that follow it: the data arrives in
// segments, because long texts run on from one record into the next.
struct BiffRecord {
    std::uint16_t id = 0;
    std::size_t offset = 0; // of the record header in the stream
    std::vector<std::string_view> segments;

    std::string_view data() const { return segments.empty() ? std::string_view() : segments.front(); }
};

// Reads records front to back from a stream, never past its end. A record
// whose length runs beyond the stream fails with a clear message.
class BiffRecordReader {
public:
    explicit BiffRecordReader(const QByteArray& stream, std::size_t offset = 0);

    // The next record, or false at the end of the stream.
    bool next(BiffRecord& record);
    std::size_t position() const { return position_; }

private:
    std::string_view stream_;
    std::size_t position_;
};

// Bounds-checked reading of little-endian fields across a record's segments.
// Reading past the end fails with a clear message instead of reading outside
// the record.
class BiffCursor {
public:
    explicit BiffCursor(const BiffRecord& record) : segments_(&record.segments) {}

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    double f64();
    void skip(std::size_t count);
    bool atEnd() const;
    std::size_t remainingInSegment() const;
    // Moves to the start of the next segment; false when there is none.
    bool nextSegment();

private:
    void ensure();

    const std::vector<std::string_view>* segments_;
    std::size_t segment_ = 0;
    std::size_t position_ = 0;
};

// Little-endian reads from a record's first segment at a fixed offset; the
// caller checks the length first.
inline std::uint16_t readU16(std::string_view data, std::size_t offset)
{
    return std::uint16_t(std::uint8_t(data[offset]) | (std::uint8_t(data[offset + 1]) << 8));
}
inline std::uint32_t readU32(std::string_view data, std::size_t offset)
{
    return std::uint32_t(readU16(data, offset)) | (std::uint32_t(readU16(data, offset + 2)) << 16);
}
double readF64(std::string_view data, std::size_t offset);

// The BOF record's reading; nothing when the record is no BOF of a known
// version. BIFF2 to BIFF4 tell their version by the record id, later ones by
// the version field.
std::optional<BiffBof> readBof(const BiffRecord& record);
inline bool isBofId(std::uint16_t id)
{
    // The low byte first: one test for the many records that are none.
    return (id & 0x00FF) == 0x09
        && (id == biff::kBof || id == biff::kBof2 || id == biff::kBof3 || id == biff::kBof4);
}

} // namespace duolex
