#pragma once

#include "workbook/byte_source.h"
#include "workbook/reader_limits.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct zip;

namespace duolex {

// What the parts read from one package may unpack to (see reader_limits.h).
struct ZipLimits {
    std::uint64_t packageBytes = kMaxPackageBytes;
    std::uint64_t inflationCheckBytes = kInflationCheckBytes;
    std::uint64_t inflationRatio = kMaxInflationRatio;
};

// A zip package opened read-only. Parts are found by name: exactly, else
// without regard to case and with '\' taken as '/' (part names are not case
// sensitive, and some writers use Windows separators). A package that holds
// two parts under one such name is refused as ambiguous. Parts are read as
// streams; what all of them unpack to together is bounded, and a part that
// unpacks far beyond any real one at a zip bomb's ratio is refused.
class ZipArchive {
public:
    // Throws Failure describing the problem (not a zip file, damaged, ...).
    explicit ZipArchive(const QString& path, const ZipLimits& limits = {});
    // A package held in memory (a decrypted one), which must outlive the archive.
    ZipArchive(const void* bytes, std::size_t size, const ZipLimits& limits = {});
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(std::string_view name) const;
    // The part as a stream; throws Failure when it is missing or unreadable.
    // The archive must outlive the stream.
    std::unique_ptr<ByteSource> open(std::string_view name) const;
    // A small part read whole (at most `limit` bytes are kept).
    std::string readAll(std::string_view name, std::size_t limit = 1 << 20) const;

    // Counts bytes unpacked from the part `name` (`unpacked` so far of its
    // `packed` bytes) and refuses the package once it unpacks too far; used by
    // the part streams.
    void countUnpacked(const QString& name, std::uint64_t bytes, std::uint64_t unpacked, std::uint64_t packed) const;

private:
    void index();
    std::optional<std::uint64_t> locate(std::string_view name) const;

    zip* archive_ = nullptr;
    ZipLimits limits_;
    std::unordered_map<std::string, std::uint64_t> exact_;  // part name to entry index
    std::unordered_map<std::string, std::uint64_t> folded_; // the same, lower-case with '/' separators
    mutable std::uint64_t unpacked_ = 0; // by all the parts read so far
};

} // namespace duolex
