#pragma once

#include "workbook/workbook_sink.h"
#include "workbook/xls/biff_stream.h"
#include "workbook/xls/xls_links.h"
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

    bool isDate(std::uint16_t xf) const { return xf < cellFormats_.size() && formatDates_[cellFormats_[xf]]; }
    // BIFF2 cells that come without cell formats carry their number format.
    bool isDateFormat(std::uint16_t format) const
    {
        return formatDates_.empty() ? builtInDate(format) : formatDates_[format] != 0;
    }
    bool hasCellFormats() const { return !cellFormats_.empty(); }

    // isDate() for a reader of many cells: plain arrays, valid until the
    // next format or cell format is added.
    struct Dates {
        const std::uint16_t* cellFormats = nullptr;
        std::size_t count = 0;
        const std::uint8_t* formatDates = nullptr;
        bool isDate(std::uint16_t xf) const { return xf < count && formatDates[cellFormats[xf]]; }
    };
    Dates dates() const { return {cellFormats_.data(), cellFormats_.size(), formatDates_.data()}; }

private:
    bool builtInDate(std::uint16_t format) const;
    void prepare();

    BiffVersion version_;
    // Date or not, for every number format index there can be: one lookup
    // per cell. Made once the first format or cell format is read.
    std::vector<std::uint8_t> formatDates_;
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
    bool decrypted = false;     // the stream was decrypted: its FILEPASS is only a mark
    XlsFormats formats;
};

// The workbook globals substream of BIFF5 and BIFF8: the settings, the shared
// texts and where each sheet starts; the link table when formulas are wanted.
struct XlsGlobals {
    explicit XlsGlobals(BiffVersion version) : settings(version) {}

    XlsSettings settings;
    std::vector<std::uint32_t> sharedStrings; // sink ids by SST index
    std::vector<XlsSheetEntry> sheets;        // in workbook order
    std::size_t end = 0;                      // where the globals end in the stream
    XlsLinks links;                           // read only when the sink wants formulas
};

// Applies a record that changes the settings (CODEPAGE, DATEMODE, FONT,
// FORMAT, XF; FILEPASS refuses the file unless it was decrypted); false for
// any other record.
bool readSettingRecord(const BiffRecord& record, XlsSettings& settings);

// Reads the BIFF5 or BIFF8 globals at the start of the stream, whose BOF the
// caller has read; the sheet names go to the sink as they are listed, the
// shared strings into its text pool.
XlsGlobals readXlsGlobals(const QByteArray& stream, BiffVersion version, WorkbookSink& sink, bool decrypted = false);

} // namespace duolex
