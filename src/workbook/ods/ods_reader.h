#pragma once

namespace duolex {

class ByteSource;
class WorkbookSink;
class ZipArchive;
namespace crypto {
class OdsDecryption;
}

// Reads an OpenDocument spreadsheet (ods, ots) from its package; the entries
// its manifest encrypts through `decryption`, unlocked with their password.
void readOds(const ZipArchive& archive, WorkbookSink& sink, const crypto::OdsDecryption* decryption = nullptr);

// Reads a flat OpenDocument spreadsheet (fods): the same content as one XML file.
void readFlatOds(ByteSource& source, WorkbookSink& sink);

} // namespace duolex
