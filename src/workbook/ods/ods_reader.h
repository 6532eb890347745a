#pragma once

namespace duolex {

class ByteSource;
class WorkbookSink;
class ZipArchive;

// Reads an OpenDocument spreadsheet (ods, ots) from its package.
void readOds(const ZipArchive& archive, WorkbookSink& sink);

// Reads a flat OpenDocument spreadsheet (fods): the same content as one XML file.
void readFlatOds(ByteSource& source, WorkbookSink& sink);

} // namespace duolex
