#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace duolex::fuzz {

// Makes the process fit for fuzzing (run by LLVMFuzzerInitialize, before
// the first input): a QCoreApplication for the Qt parts,
// no LibreOffice (PATH emptied, so that no input starts a conversion).
void initialize();

// Writes the input to a file of the given extension in memory-backed
// storage and returns its path (the same path every call).
QString inputFile(const std::uint8_t* data, std::size_t size, const char* extension);

// The input cut at each zero byte into at most `count` pieces; missing
// pieces are empty.
std::vector<std::string_view> pieces(const std::uint8_t* data, std::size_t size, std::size_t count);

// A zip package of the named parts (stored, uncompressed), written to the
// same path every call: mutations of a part's XML then reach the reader
// instead of breaking the compression.
struct Part {
    const char* name;
    std::string_view bytes;
};
QString packageFile(const std::vector<Part>& parts, const char* extension);

} // namespace duolex::fuzz
