#pragma once

#include "workbook/workbook_sink.h"
#include "workbook/xls/biff_stream.h"
#include "workbook/xls/xls_text.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace duolex {

// Whether cells' numbers are dates, by their cell format: a cell's XF record
// names a number format, whose code (FORMAT) shows a date or not. Excel hands
// a number out as it is under any other format, "TRUE";"TRUE";"FALSE"
// included.
class XlsFormats {
public:
    explicit XlsFormats(BiffVersion version) : version_(version) {}

    // FORMAT and XF records of the formats' version.
    void addFormat(const BiffRecord& record, const XlsCodePage& codePage);
    void addCellFormat(const BiffRecord& record);

    bool isDate(std::uint16_t xf) const { return xf < cellFormats_.size() && isDateFormat(cellFormats_[xf]); }
    // BIFF2 cells that come without cell formats carry their number format.
    bool isDateFormat(std::uint16_t format) const
    {
        if (format < formatDates_.size() && formatDates_[format] >= 0)
            return formatDates_[format] != 0;
        return builtInDate(format);
    }
    bool hasCellFormats() const { return !cellFormats_.empty(); }

private:
    bool builtInDate(std::uint16_t format) const;

    BiffVersion version_;
    std::vector<std::int8_t> formatDates_;   // by number format index: 1 a date, 0 not, -1 not in the file
    std::uint16_t formatCount_ = 0;          // BIFF2 to BIFF4 number their formats in order
    std::vector<std::uint16_t> cellFormats_; // number format index, by XF index
};

struct XlsSheetEntry {
    QString name;
    std::uint32_t offset = 0; // of the sheet's BOF record in the stream
    SheetKind kind = SheetKind::Worksheet;
};

// What the whole workbook's cells share: its version, code page, date system
// and cell formats.
struct XlsSettings {
    explicit XlsSettings(BiffVersion version) : version(version), formats(version) {}

    BiffVersion version;
    bool date1904 = false;
    XlsCodePage codePage;
    bool codePageNamed = false; // by a CODEPAGE record, rather than guessed from the fonts
    XlsFormats formats;
};

// The workbook globals substream of BIFF5 and BIFF8: the settings, the shared
// texts and where each sheet starts.
struct XlsGlobals {
    explicit XlsGlobals(BiffVersion version) : settings(version) {}

    XlsSettings settings;
    std::vector<std::uint32_t> sharedStrings; // sink ids by SST index
    std::vector<XlsSheetEntry> sheets;        // in workbook order
    std::size_t end = 0;                      // where the globals end in the stream
};

// Applies a record that changes the settings (CODEPAGE, DATEMODE, FONT,
// FORMAT, XF; FILEPASS refuses the file); false for any other record.
bool readSettingRecord(const BiffRecord& record, XlsSettings& settings);

// Reads the BIFF5 or BIFF8 globals at the start of the stream, whose BOF the
// caller has read; the sheet names go to the sink as they are listed, the
// shared strings into its text pool.
XlsGlobals readXlsGlobals(const QByteArray& stream, BiffVersion version, WorkbookSink& sink);

} // namespace duolex
