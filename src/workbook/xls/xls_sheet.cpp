#include "workbook/xls/xls_sheet.h"

#include "common/failure.h"
#include "workbook/date_serial.h"
#include "workbook/workbook_sink.h"
#include "workbook/xls/biff_stream.h"
#include "workbook/xls/xls_globals.h"

#include <cstring>

namespace duolex {
namespace {

std::optional<ErrorValue> errorFromCode(std::uint8_t code)
{
    switch (code) {
    case 0x00: return ErrorValue::Null;
    case 0x07: return ErrorValue::Div0;
    case 0x0F: return ErrorValue::Value;
    case 0x17: return ErrorValue::Ref;
    case 0x1D: return ErrorValue::Name;
    case 0x24: return ErrorValue::Num;
    case 0x2A: return ErrorValue::NA;
    case 0x2B: return ErrorValue::GettingData;
    default: return std::nullopt;
    }
}

double decodeRk(std::uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        value = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

class SheetCells {
public:
    SheetCells(const XlsGlobals& globals, WorkbookSink& sink) : globals_(globals), sink_(sink) {}

    void record(const BiffRecord& record)
    {
        const std::string_view data = record.data();
        switch (record.id) {
        case biff::kNumber:
            require(record, 14);
            number(readU16(data, 0), readU16(data, 2), readU16(data, 4), readF64(data, 6));
            break;
        case biff::kRk:
            require(record, 10);
            number(readU16(data, 0), readU16(data, 2), readU16(data, 4), decodeRk(readU32(data, 6)));
            break;
        case biff::kMulRk: {
            require(record, 6);
            const std::uint16_t row = readU16(data, 0);
            const std::uint16_t first = readU16(data, 2);
            const std::size_t count = (data.size() - 6) / 6;
            for (std::size_t i = 0; i < count; ++i)
                number(row, std::uint32_t(first + i), readU16(data, 4 + 6 * i), decodeRk(readU32(data, 6 + 6 * i)));
            break;
        }
        case biff::kLabelSst: {
            require(record, 10);
            const std::uint32_t index = readU32(data, 6);
            if (index >= globals_.sharedStrings.size())
                throw Failure(QStringLiteral("a cell refers to shared text %1, but the workbook holds only %2")
                                  .arg(index)
                                  .arg(globals_.sharedStrings.size()));
            sink_.setText(row(data), column(data), globals_.sharedStrings[index]);
            break;
        }
        case biff::kLabel:
        case biff::kRString: {
            require(record, 8);
            BiffCursor cursor(record);
            cursor.skip(6);
            sink_.setText(row(data), column(data), sink_.addString(readText(cursor)));
            break;
        }
        case biff::kBoolErr:
            require(record, 8);
            if (data[7] == 0) {
                sink_.setBoolean(row(data), column(data), data[6] != 0);
            } else if (auto error = errorFromCode(std::uint8_t(data[6]))) {
                sink_.setError(row(data), column(data), *error);
            }
            break;
        case biff::kFormula:
            require(record, 20);
            formula(data);
            break;
        case biff::kString:
            if (pendingString_) {
                BiffCursor cursor(record);
                sink_.setText(pendingRow_, pendingColumn_, sink_.addString(readText(cursor)));
                pendingString_ = false;
            }
            break;
        default:
            break;
        }
    }

private:
    static void require(const BiffRecord& record, std::size_t length)
    {
        if (record.data().size() < length)
            throw Failure(QStringLiteral("a cell record at byte %1 of the workbook stream is too short").arg(record.offset));
    }
    static std::uint32_t row(std::string_view data) { return std::uint32_t(readU16(data, 0)) + 1; }
    static std::uint32_t column(std::string_view data) { return std::uint32_t(readU16(data, 2)) + 1; }

    QString readText(BiffCursor& cursor) const
    {
        const std::uint16_t length = cursor.u16();
        if (globals_.biff8)
            return readBiff8String(cursor, length);
        std::string bytes;
        bytes.reserve(length);
        for (std::uint16_t i = 0; i < length; ++i)
            bytes += char(cursor.u8());
        return globals_.codePage.decode(bytes);
    }

    void number(std::uint32_t zeroRow, std::uint32_t zeroColumn, std::uint16_t xf, double value)
    {
        const std::uint32_t r = zeroRow + 1;
        const std::uint32_t c = zeroColumn + 1;
        const XlsNumberStyle style = xf < globals_.cellStyles.size() ? globals_.cellStyles[xf] : XlsNumberStyle::Number;
        if (style == XlsNumberStyle::Date)
            sink_.setDate(r, c, globals_.date1904 ? value + kDate1904Offset : value);
        else if (style == XlsNumberStyle::Boolean)
            sink_.setBoolean(r, c, value != 0.0);
        else
            sink_.setNumber(r, c, value);
    }

    void formula(std::string_view data)
    {
        pendingString_ = false;
        // The cached result: a number, or a marker (0xFFFF in its top bytes)
        // whose first byte says string, boolean, error or empty text.
        if (std::uint8_t(data[12]) != 0xFF || std::uint8_t(data[13]) != 0xFF) {
            number(readU16(data, 0), readU16(data, 2), readU16(data, 4), readF64(data, 6));
            return;
        }
        switch (std::uint8_t(data[6])) {
        case 0: // the text follows in a STRING record
            pendingString_ = true;
            pendingRow_ = row(data);
            pendingColumn_ = column(data);
            break;
        case 1:
            sink_.setBoolean(row(data), column(data), data[8] != 0);
            break;
        case 2:
            if (auto error = errorFromCode(std::uint8_t(data[8])))
                sink_.setError(row(data), column(data), *error);
            break;
        case 3:
            sink_.setText(row(data), column(data), 0);
            break;
        default:
            break;
        }
    }

    const XlsGlobals& globals_;
    WorkbookSink& sink_;
    bool pendingString_ = false;
    std::uint32_t pendingRow_ = 0;
    std::uint32_t pendingColumn_ = 0;
};

} // namespace

std::size_t readXlsSheet(const QByteArray& stream, const XlsGlobals& globals, int index, WorkbookSink& sink)
{
    const XlsSheetEntry& entry = globals.sheets[std::size_t(index)];
    BiffRecordReader reader(stream, entry.offset);
    BiffRecord record;
    if (!reader.next(record) || record.id != biff::kBof)
        throw Failure(QStringLiteral("its sheet \"%1\" does not start where the workbook says").arg(entry.name));
    sink.beginSheet(index);
    SheetCells cells(globals, sink);
    // Charts embedded in the sheet are substreams of their own, BOF to EOF.
    int depth = 1;
    while (depth > 0 && reader.next(record)) {
        if (record.id == biff::kBof)
            ++depth;
        else if (record.id == biff::kEof)
            --depth;
        else if (depth == 1)
            cells.record(record);
    }
    sink.endSheet();
    return reader.position();
}

} // namespace duolex
