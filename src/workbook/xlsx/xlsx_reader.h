#pragma once

namespace duolex {

class WorkbookSink;
class ZipArchive;

// Reads an Office Open XML workbook (xlsx, xlsm, xltx, xltm) into the sink:
// the package relationships lead to the workbook part, and from there to the
// shared strings, the styles and each sheet, in workbook order.
void readXlsx(const ZipArchive& archive, WorkbookSink& sink);

} // namespace duolex
