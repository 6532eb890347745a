#pragma once

#include "workbook/byte_source.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace duolex {

// A zip package opened read-only. Parts are found by name (exact case first,
// then without regard to case, as some writers differ) and read as streams.
class ZipArchive {
public:
    // Throws Failure describing the problem (not a zip file, damaged, ...).
    explicit ZipArchive(const QString& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(std::string_view name) const;
    // The part as a stream; throws Failure when it is missing or unreadable.
    std::unique_ptr<ByteSource> open(std::string_view name) const;
    // A small part read whole (at most `limit` bytes are kept).
    std::string readAll(std::string_view name, std::size_t limit = 1 << 20) const;

private:
    std::optional<unsigned long long> locate(std::string_view name) const;

    zip* archive_ = nullptr;
};

} // namespace duolex
