#pragma once

#include <cstddef>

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

} // namespace duolex
