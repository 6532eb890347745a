#include "workbook/xls/xls_sheet.h"

#include "common/failure.h"
#include "workbook/date_serial.h"
#include "workbook/workbook_sink.h"
#include "workbook/cell_reference.h"
#include "workbook/xls/biff_stream.h"
#include "workbook/xls/xls_formula.h"
#include "workbook/xls/xls_globals.h"
#include "workbook/xls/xls_links.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace duolex {
namespace {

std::optional<ErrorValue> errorFromCode(std::uint8_t code)
{
    switch (code) {
    case 0x00: return ErrorValue::Null;
    case 0x07: return ErrorValue::Div0;
    case 0x0F: return ErrorValue::Value;
    case 0x17: return ErrorValue::Ref;
    case 0x1D: return ErrorValue::Name;
    case 0x24: return ErrorValue::Num;
    case 0x2A: return ErrorValue::NA;
    case 0x2B: return ErrorValue::GettingData;
    default: return std::nullopt;
    }
}

double decodeRk(std::uint32_t rk)
{
    double value;
    if (rk & 0x02) {
        value = double(std::int32_t(rk) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// The formulas of a sheet, read only when the sink wants them. A cell whose
// formula is shared, an array formula or a data table holds a token that
// names the first cell of its range (ptgExp, ptgTbl); the record that holds
// the formula (SHRFMLA, ARRAY, TABLE) comes after that first cell's, so those
// cells are written when the sheet ends.
class SheetFormulas {
public:
    // `settings` are the sheet's own, whose code page its records may change.
    SheetFormulas(const XlsSettings& settings, const XlsLinks* links, int sheet, const QString& name,
                  WorkbookSink& sink)
        : version_(settings.version), codePage_(&settings.codePage), sheet_(sheet), sink_(sink)
    {
        if (links)
            links_ = *links;
        // Excel 5/95 sheets bring the links of their own formulas; before
        // Excel 5 a file is its one sheet, with its names.
        links_.localSpans = false;
        if (links_.sheets.empty())
            links_.sheets.push_back(name);
    }

    bool link(const BiffRecord& record)
    {
        if (version_ == BiffVersion::Biff8) // the globals hold them all
            return false;
        return links_.read(record, version_, *codePage_);
    }

    void cell(const BiffRecord& record)
    {
        const std::string_view data = whole(record);
        std::size_t at;
        std::size_t length;
        switch (version_) {
        case BiffVersion::Biff2:
            if (data.size() < 17)
                return;
            length = std::uint8_t(data[16]);
            at = 17;
            break;
        case BiffVersion::Biff3:
        case BiffVersion::Biff4:
            if (data.size() < 18)
                return;
            length = readU16(data, 16);
            at = 18;
            break;
        default:
            if (data.size() < 22)
                return;
            length = readU16(data, 20);
            at = 22;
            break;
        }
        const std::uint16_t row = readU16(data, 0);
        const std::uint16_t column = readU16(data, 2);
        if (at + length > data.size()) {
            set(row, column, xlsFormulaProblem(XlsFormulaProblem::CutShort));
            return;
        }
        const std::string_view tokens = data.substr(at, length);
        // A token naming the first cell of a shared or array formula or data table.
        const std::size_t pointer = version_ == BiffVersion::Biff2 ? 4 : 5;
        if (tokens.size() == pointer && (tokens[0] == 0x01 || tokens[0] == 0x02)) {
            const std::uint16_t first = readU16(tokens, 1);
            const std::uint16_t left = version_ == BiffVersion::Biff2 ? std::uint8_t(tokens[3]) : readU16(tokens, 3);
            waiting_.push_back({row, column, key(first, left), tokens[0] == 0x02});
            return;
        }
        set(row, column, XlsFormula(tokens, data.substr(at + length), context(), false).text(row, column));
    }

    void shared(const BiffRecord& record)
    {
        if (version_ < BiffVersion::Biff5)
            return;
        const std::string_view data = whole(record);
        if (data.size() < 10)
            return;
        const std::size_t length = readU16(data, 8);
        if (10 + length > data.size())
            return;
        keep(key(readU16(data, 0), std::uint8_t(data[4])), data.substr(10, length), data.substr(10 + length), false);
    }

    void array(const BiffRecord& record)
    {
        const std::string_view data = whole(record);
        std::size_t at;
        std::size_t length;
        switch (version_) {
        case BiffVersion::Biff2:
            if (data.size() < 8)
                return;
            length = std::uint8_t(data[7]);
            at = 8;
            break;
        case BiffVersion::Biff3:
        case BiffVersion::Biff4:
            if (data.size() < 10)
                return;
            length = readU16(data, 8);
            at = 10;
            break;
        default:
            if (data.size() < 14)
                return;
            length = readU16(data, 12);
            at = 14;
            break;
        }
        if (at + length > data.size())
            return;
        keep(key(readU16(data, 0), std::uint8_t(data[4])), data.substr(at, length), data.substr(at + length), true);
    }

    void table(const BiffRecord& record)
    {
        const QString text = xlsDataTableFormula(record, version_);
        const std::string_view data = record.data();
        if (!text.isEmpty())
            tables_[key(readU16(data, 0), std::uint8_t(data[4]))] = text;
    }

    // The cells that named a shared formula, array formula or data table,
    // those of one formula together: each formula is read once, and only
    // while its cells are written, so that what a sheet holds of them is
    // its records' bytes.
    void finish()
    {
        std::stable_sort(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
            return a.table != b.table ? a.table < b.table : a.first < b.first;
        });
        for (std::size_t begin = 0, end; begin < waiting_.size(); begin = end) {
            const Waiting& head = waiting_[begin];
            end = begin + 1;
            while (end < waiting_.size() && waiting_[end].first == head.first && waiting_[end].table == head.table)
                ++end;
            const auto each = [&](const auto& textOf) {
                for (std::size_t k = begin; k < end; ++k)
                    set(waiting_[k].row, waiting_[k].column, textOf(waiting_[k]));
            };
            if (head.table) {
                const auto found = tables_.find(head.first);
                const QString text =
                    found != tables_.end() ? found->second : xlsFormulaProblem(XlsFormulaProblem::TableNotFound);
                each([&](const Waiting&) { return text; });
                continue;
            }
            const auto found = masters_.find(head.first);
            if (found == masters_.end()) {
                const QString text = xlsFormulaProblem(XlsFormulaProblem::SharedNotFound);
                each([&](const Waiting&) { return text; });
                continue;
            }
            const Master& master = found->second;
            const XlsFormula formula(master.tokens, master.extra, context(), !master.array);
            if (master.array || !formula.movesWithCell()) {
                QString text = formula.text(head.first >> 16, head.first & 0xFFFF);
                if (master.array)
                    text = QLatin1Char('{') + text + QLatin1Char('}');
                each([&](const Waiting&) { return text; });
            } else {
                each([&](const Waiting& cell) { return formula.text(cell.row, cell.column); });
            }
        }
        waiting_.clear();
    }

private:
    struct Waiting {
        std::uint16_t row;
        std::uint16_t column;
        std::uint32_t first; // key() of the range's first cell
        bool table;
    };
    // A shared formula's or array formula's expression, as its record holds it.
    struct Master {
        std::string tokens;
        std::string extra;
        bool array = false;
    };

    void keep(std::uint32_t first, std::string_view tokens, std::string_view extra, bool array)
    {
        Master& master = masters_[first];
        master.tokens.assign(tokens);
        master.extra.assign(extra);
        master.array = array;
    }

    static std::uint32_t key(std::uint16_t row, std::uint16_t column) { return (std::uint32_t(row) << 16) | column; }

    XlsFormulaContext context() const { return {version_, codePage_, &links_, sheet_}; }

    void set(std::uint16_t row, std::uint16_t column, const QString& text)
    {
        // A cell beyond the grid holds nothing, and its formula goes with it.
        if (std::uint32_t(row) + 1 <= kMaxRows && std::uint32_t(column) + 1 <= kMaxColumns)
            sink_.setFormula(std::uint32_t(row) + 1, std::uint32_t(column) + 1, text);
    }

    // The record's data in one piece, CONTINUE records joined on.
    std::string_view whole(const BiffRecord& record)
    {
        if (record.segments.size() <= 1)
            return record.data();
        joined_.clear();
        for (const std::string_view segment : record.segments)
            joined_.append(segment);
        return joined_;
    }

    BiffVersion version_;
    const XlsCodePage* codePage_;
    XlsLinks links_;
    int sheet_;
    WorkbookSink& sink_;
    std::vector<Waiting> waiting_;
    std::unordered_map<std::uint32_t, Master> masters_; // shared and array formulas by their first cell
    std::unordered_map<std::uint32_t, QString> tables_;
    std::string joined_;
};

class SheetCells {
public:
    // With `formulas`, the cells' formulas are read against `links` too.
    SheetCells(const XlsSettings& book, const std::vector<std::uint32_t>& sharedStrings, WorkbookSink& sink,
               bool formulas, const XlsLinks* links, int index, const QString& name)
        : local_(book.version), formats_(&book.formats), dates_(book.formats.dates()), sharedStrings_(sharedStrings),
          sink_(sink)
    {
        local_.codePage = XlsCodePage(book.codePage.number());
        local_.codePageNamed = book.codePageNamed;
        local_.date1904 = book.date1904;
        if (formulas)
            formulas_ = std::make_unique<SheetFormulas>(local_, links, index, name, sink);
    }

    // Writes the formulas that wait for the sheet's end.
    void finish()
    {
        if (formulas_)
            formulas_->finish();
    }

    void record(const BiffRecord& record)
    {
        const std::string_view data = record.data();
        switch (record.id) {
        case biff::kNumber:
            require(record, 14);
            number(data, dateByXf(data), readF64(data, 6));
            break;
        case biff::kRk:
            require(record, 10);
            number(data, dateByXf(data), decodeRk(readU32(data, 6)));
            break;
        case biff::kMulRk: {
            require(record, 6);
            const std::uint16_t row = readU16(data, 0);
            const std::uint16_t first = readU16(data, 2);
            const std::size_t count = (data.size() - 6) / 6;
            for (std::size_t i = 0; i < count; ++i)
                number(row + 1u, std::uint32_t(first + i) + 1, dates_.isDate(readU16(data, 4 + 6 * i)),
                       decodeRk(readU32(data, 6 + 6 * i)));
            break;
        }
        case biff::kLabelSst: {
            require(record, 10);
            const std::uint32_t index = readU32(data, 6);
            if (index >= sharedStrings_.size())
                throw Failure(QStringLiteral("a cell refers to shared text %1, but the workbook holds only %2")
                                  .arg(index)
                                  .arg(sharedStrings_.size()));
            sink_.setText(row(data), column(data), sharedStrings_[index]);
            break;
        }
        case biff::kLabel:
        case biff::kRString: {
            require(record, 8);
            BiffCursor cursor(record);
            cursor.skip(6);
            sink_.setText(row(data), column(data), sink_.addString(readText(cursor, 2)));
            break;
        }
        case biff::kBoolErr:
            require(record, 8);
            boolErr(data, 6);
            break;
        case biff::kFormula:
            if (local_.version == BiffVersion::Biff2) {
                require(record, 17);
                formula(data, 7);
            } else {
                require(record, 20);
                formula(data, 6);
            }
            if (formulas_)
                formulas_->cell(record);
            break;
        case biff::kFormula3:
        case biff::kFormula4:
            require(record, 18);
            formula(data, 6);
            if (formulas_)
                formulas_->cell(record);
            break;
        case biff::kShrFmla:
        case biff::kShrFmlaOld:
            if (formulas_)
                formulas_->shared(record);
            break;
        case biff::kArray:
        case biff::kArray2:
            if (formulas_ && (record.id == biff::kArray) == (local_.version != BiffVersion::Biff2))
                formulas_->array(record);
            break;
        case biff::kTable:
        case biff::kTable2:
            if (formulas_ && (record.id == biff::kTable) == (local_.version != BiffVersion::Biff2))
                formulas_->table(record);
            break;
        case biff::kString:
        case biff::kString2:
            if (pendingString_) {
                BiffCursor cursor(record);
                sink_.setText(pendingRow_, pendingColumn_,
                              sink_.addString(readText(cursor, record.id == biff::kString2 ? 1 : 2)));
                pendingString_ = false;
            }
            break;
        // Excel 2.x cells: three bytes of cell attributes instead of a cell format index.
        case biff::kNumber2:
            require(record, 15);
            number(data, biff2Date(data), readF64(data, 7));
            break;
        case biff::kInteger2:
            require(record, 9);
            number(data, biff2Date(data), readU16(data, 7));
            break;
        case biff::kLabel2: {
            require(record, 8);
            BiffCursor cursor(record);
            cursor.skip(7);
            sink_.setText(row(data), column(data), sink_.addString(readText(cursor, 1)));
            break;
        }
        case biff::kBoolErr2:
            require(record, 9);
            boolErr(data, 7);
            break;
        case biff::kIxfe:
            require(record, 2);
            ixfe_ = readU16(data, 0);
            break;
        default:
            if (formulas_ && formulas_->link(record))
                break;
            // Sheets before Excel 5 carry their own settings: a BIFF2 to BIFF4
            // file is one sheet, and so is each sheet of a BIFF4 workbook.
            if (local_.version <= BiffVersion::Biff4 && readSettingRecord(record, local_)) {
                const bool format = record.id == biff::kFormat || record.id == biff::kFormat2 || record.id == biff::kXf2
                                 || record.id == biff::kXf3 || record.id == biff::kXf4;
                if (format) { // the sheet brings its formats, numbered afresh
                    formats_ = &local_.formats;
                    dates_ = formats_->dates();
                }
            }
            break;
        }
    }

private:
    static void require(const BiffRecord& record, std::size_t length)
    {
        if (record.data().size() < length)
            throw Failure(QStringLiteral("a cell record at byte %1 of the workbook stream is too short").arg(record.offset));
    }
    static std::uint32_t row(std::string_view data) { return std::uint32_t(readU16(data, 0)) + 1; }
    static std::uint32_t column(std::string_view data) { return std::uint32_t(readU16(data, 2)) + 1; }
    bool dateByXf(std::string_view data) const { return dates_.isDate(readU16(data, 4)); }

    // A BIFF2 cell's attributes name its cell format (63: the one of the IXFE
    // record before it); files without cell formats give the number format.
    bool biff2Date(std::string_view data) const
    {
        if (formats_->hasCellFormats()) {
            const std::uint16_t index = std::uint8_t(data[4]) & 0x3F;
            return formats_->isDate(index == 63 ? ixfe_ : index);
        }
        return formats_->isDateFormat(std::uint8_t(data[5]) & 0x3F);
    }

    // A text whose character count is `lengthBytes` wide.
    QString readText(BiffCursor& cursor, int lengthBytes) const
    {
        const std::uint32_t length = lengthBytes == 1 ? cursor.u8() : cursor.u16();
        if (local_.version == BiffVersion::Biff8)
            return readBiff8String(cursor, length);
        return readByteString(cursor, length, local_.codePage);
    }

    void number(std::string_view data, bool date, double value) { number(row(data), column(data), date, value); }
    void number(std::uint32_t row, std::uint32_t column, bool date, double value)
    {
        const double dayZero = local_.date1904 ? kDate1904Offset : 0.0;
        if (date && isShownAsDate(value, dayZero))
            sink_.setDate(row, column, value + dayZero);
        else
            sink_.setNumber(row, column, value);
    }

    // A logical value or an error, its byte at `at` and its kind after it.
    void boolErr(std::string_view data, std::size_t at)
    {
        if (data[at + 1] == 0) {
            sink_.setBoolean(row(data), column(data), data[at] != 0);
        } else if (auto error = errorFromCode(std::uint8_t(data[at]))) {
            sink_.setError(row(data), column(data), *error);
        }
    }

    // A formula's cached result, eight bytes at `at`: a number, or a marker
    // (0xFFFF in its top bytes) whose first byte says string, logical value,
    // error or empty text.
    void formula(std::string_view data, std::size_t at)
    {
        pendingString_ = false;
        if (std::uint8_t(data[at + 6]) != 0xFF || std::uint8_t(data[at + 7]) != 0xFF) {
            const bool date = local_.version == BiffVersion::Biff2 ? biff2Date(data) : dateByXf(data);
            number(data, date, readF64(data, at));
            return;
        }
        switch (std::uint8_t(data[at])) {
        case 0: // the text follows in a STRING record
            pendingString_ = true;
            pendingRow_ = row(data);
            pendingColumn_ = column(data);
            break;
        case 1:
            sink_.setBoolean(row(data), column(data), data[at + 2] != 0);
            break;
        case 2:
            if (auto error = errorFromCode(std::uint8_t(data[at + 2])))
                sink_.setError(row(data), column(data), *error);
            break;
        case 3:
            sink_.setText(row(data), column(data), 0);
            break;
        default:
            break;
        }
    }

    XlsSettings local_;           // the code page and date system, changed by the sheet's own records
    const XlsFormats* formats_;   // the workbook's, or the sheet's own once it brings any
    XlsFormats::Dates dates_;     // of formats_
    const std::vector<std::uint32_t>& sharedStrings_;
    WorkbookSink& sink_;
    std::unique_ptr<SheetFormulas> formulas_; // only when the sink wants formulas
    std::uint16_t ixfe_ = 0;
    bool pendingString_ = false;
    std::uint32_t pendingRow_ = 0;
    std::uint32_t pendingColumn_ = 0;
};

} // namespace

std::size_t readXlsSheet(const QByteArray& stream, std::size_t offset, const XlsSettings& settings,
                         const std::vector<std::uint32_t>& sharedStrings, int index, const QString& name,
                         bool readCells, WorkbookSink& sink, const XlsLinks* links)
{
    BiffRecordReader reader(stream, offset);
    BiffRecord record;
    if (!reader.next(record) || !isBofId(record.id))
        throw Failure(QStringLiteral("its sheet \"%1\" does not start where the workbook says").arg(name));
    sink.beginSheet(index);
    SheetCells cells(settings, sharedStrings, sink, readCells && sink.formulasWanted(), links, index, name);
    // Charts embedded in the sheet are substreams of their own, BOF to EOF.
    int depth = 1;
    while (depth > 0 && reader.next(record)) {
        if (isBofId(record.id))
            ++depth;
        else if (record.id == biff::kEof)
            --depth;
        else if (depth == 1 && readCells)
            cells.record(record);
    }
    cells.finish();
    sink.endSheet();
    return reader.position();
}

} // namespace duolex
