/*
 * Splits a BIFF workbook stream into records and reads their fields. BiffRecordReader walks the
 * stream header by header, gathering each record together with the CONTINUE records right after it
 * as segments. readBof tells a stream's version and substream type from a BOF record. BiffCursor
 * then reads a record's fields across those segments, moving into the next segment when the
 * current one is used up, and throws Failure rather than read past the last one.
 */
#include "workbook/xls/biff_stream.h"

#include "common/failure.h"

#include <cstring>

namespace duolex {

double readF64(std::string_view data, std::size_t offset)
{
    double value;
    std::memcpy(&value, data.data() + offset, sizeof value); // the format is little-endian, like the machines we run on
    return value;
}

std::optional<BiffBof> readBof(const BiffRecord& record)
{
    // Only the first segment is looked at; a record shorter than four bytes gives nothing rather
    // than a read outside it.
    const std::string_view data = record.data();
    if (data.size() < 4)
        return std::nullopt;
    const std::uint16_t type = readU16(data, 2);
    switch (record.id) {
    case biff::kBof2: return BiffBof{BiffVersion::Biff2, type};
    case biff::kBof3: return BiffBof{BiffVersion::Biff3, type};
    case biff::kBof4: return BiffBof{BiffVersion::Biff4, type};
    case biff::kBof:
        // Only kBof carries a version field in its first two bytes; the older BOF ids are matched
        // above without reading it.
        switch (readU16(data, 0)) {
        case biff::kBiff8: return BiffBof{BiffVersion::Biff8, type};
        case biff::kBiff5: return BiffBof{BiffVersion::Biff5, type};
        default: return std::nullopt;
        }
    default: return std::nullopt;
    }
}

BiffRecordReader::BiffRecordReader(const QByteArray& stream, std::size_t offset)
    : stream_(stream.constData(), std::size_t(stream.size())), position_(offset)
{
}

bool BiffRecordReader::next(BiffRecord& record)
{
    record.segments.clear();
    // Fewer than four bytes left cannot hold a header, so a short tail ends the stream without an
    // error.
    if (position_ + 4 > stream_.size())
        return false;
    // The length field is 16 bits, so one segment holds at most 65535 bytes; a length that runs
    // past the stream throws with the header's offset.
    const auto header = [&](std::size_t at, std::uint16_t& id, std::size_t& length) {
        id = readU16(stream_, at);
        length = readU16(stream_, at + 2);
        if (at + 4 + length > stream_.size())
            throw Failure(QStringLiteral("the workbook stream is truncated: a record at byte %1 runs past its end").arg(at));
    };
    std::size_t length;
    record.offset = position_;
    header(position_, record.id, length);
    record.segments.push_back(stream_.substr(position_ + 4, length));
    position_ += 4 + length;
    // The id is peeked before the header is checked; every directly following CONTINUE record
    // joins as a further segment, and the first record with any other id stops the loop and is
    // left for the next call.
    while (position_ + 4 <= stream_.size() && readU16(stream_, position_) == biff::kContinue) {
        std::uint16_t id;
        header(position_, id, length);
        record.segments.push_back(stream_.substr(position_ + 4, length));
        position_ += 4 + length;
    }
    return true;
}

void BiffCursor::ensure()
{
    // Passes over used-up segments, empty ones included, so the next byte comes from the first
    // segment that still has data.
    while (segment_ < segments_->size() && position_ >= (*segments_)[segment_].size()) {
        ++segment_;
        position_ = 0;
    }
    if (segment_ >= segments_->size())
        throw Failure(QStringLiteral("a record of the workbook stream is shorter than its contents claim"));
}

std::uint8_t BiffCursor::u8()
{
    ensure();
    return std::uint8_t((*segments_)[segment_][position_++]);
}

std::uint16_t BiffCursor::u16()
{
    // Built from single bytes, so a field split between two segments is still read in order, low
    // byte first.
    const std::uint16_t low = u8();
    return std::uint16_t(low | (u8() << 8));
}

std::uint32_t BiffCursor::u32()
{
    const std::uint32_t low = u16();
    return low | (std::uint32_t(u16()) << 16);
}

double BiffCursor::f64()
{
    // The low word comes first; the bits are copied into the double, not converted.
    std::uint64_t bits = u32();
    bits |= std::uint64_t(u32()) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void BiffCursor::skip(std::size_t count)
{
    while (count > 0) {
        ensure();
        // Steps at most to the end of the current segment each time, so a skip across segments
        // passes through each one; ensure() throws if the record ends first, and a count of 0
        // reads nothing.
        const std::size_t step = std::min(count, (*segments_)[segment_].size() - position_);
        position_ += step;
        count -= step;
    }
}

bool BiffCursor::atEnd() const
{
    // True only when every byte of this and all later segments is consumed, so trailing empty
    // segments do not count.
    for (std::size_t s = segment_; s < segments_->size(); ++s)
        if ((s == segment_ ? position_ : 0) < (*segments_)[s].size())
            return false;
    return true;
}

std::size_t BiffCursor::remainingInSegment() const
{
    // 0 once the cursor has moved past the last segment.
    return segment_ < segments_->size() ? (*segments_)[segment_].size() - position_ : 0;
}

bool BiffCursor::nextSegment()
{
    // Stays where it is when there is no next segment, so the cursor is unchanged on false.
    if (segment_ + 1 >= segments_->size())
        return false;
    ++segment_;
    position_ = 0;
    return true;
}

} // namespace duolex
