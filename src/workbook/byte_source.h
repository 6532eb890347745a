#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace duolex {

// A stream of bytes read front to back: one part of a package, or a plain file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; returns how many, 0 at the end. Throws
    // Failure when the data cannot be read.
    virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
    // Starts again from the first byte, for a second reading of the same
    // data; false where the stream cannot.
    virtual bool restart() { return false; }
};

// Bytes held in memory, read as a stream; they must outlive the source.
class BufferSource final : public ByteSource {
public:
    explicit BufferSource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t count = std::min(capacity, bytes_.size());
        std::memcpy(buffer, bytes_.data(), count);
        bytes_.remove_prefix(count);
        return count;
    }

private:
    std::string_view bytes_;
};

} // namespace duolex
