#pragma once

namespace duolex {

class WorkbookSink;
class ZipArchive;

// Reads an Office Open XML workbook (xlsx, xlsm, xltx, xltm; transitional or
// strict) into the sink: the package relationships lead to the workbook part,
// whose content type tells a workbook from another Office document (and an
// Excel binary workbook, which is handed to LibreOffice), and from there to the
// shared strings, the styles and each sheet, in workbook order.
void readXlsx(const ZipArchive& archive, WorkbookSink& sink);

} // namespace duolex
