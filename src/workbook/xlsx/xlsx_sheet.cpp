/*
 * Streams one worksheet part into the sink: its cells, and their formulas when the sink wants
 * them. SheetHandler follows worksheet / sheetData / row / c by depth, collects a cell's v or
 * inline string and its f, and when the c closes it emits the value through emitCell and then the
 * formula through emitFormula. Rows and columns come from r attributes where present and otherwise
 * count on from the previous ones. Shared-formula masters are kept in shared_ for the whole part,
 * so a later cell that names the same si gets a copy tied to its master.
 */
#include "workbook/xlsx/xlsx_sheet.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/date_serial.h"
#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xlsx/xlsx_text.h"
#include "workbook/xlsx/xlsx_values.h"
#include "workbook/xml_parser.h"
#include "workbook/xml_scanner.h"
#include "workbook/zip_archive.h"

#include <charconv>
#include <optional>
#include <unordered_map>

namespace duolex {
namespace {

enum class XlsxCellType { Number, SharedString, FormulaString, InlineString, Boolean, Error, IsoDate };

// A missing or unlisted t counts as a number, the default cell type.
XlsxCellType cellTypeOf(std::string_view t)
{
    if (t == "s")
        return XlsxCellType::SharedString;
    if (t == "str")
        return XlsxCellType::FormulaString;
    if (t == "inlineStr")
        return XlsxCellType::InlineString;
    if (t == "b")
        return XlsxCellType::Boolean;
    if (t == "e")
        return XlsxCellType::Error;
    if (t == "d")
        return XlsxCellType::IsoDate;
    return XlsxCellType::Number;
}

// Text that from_chars rejects, or a value out of range, gives the fallback; trailing text after
// the digits is accepted, so "12x" reads as 12.
std::uint32_t readUnsigned(std::string_view text, std::uint32_t fallback)
{
    std::uint32_t value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

// The elements read, by depth: worksheet / sheetData / row / c, and in a cell
// its value (c / v) or inline string (c / is / t, c / is / r / t; the t of a
// phonetic guide, c / is / rPh / t, is not the cell's text).
enum Depth { kSheetData = 2, kRow = 3, kCell = 4, kValue = 5, kInlineText = 6, kRunText = 7 };

class SheetHandler final : public XmlHandler {
public:
    SheetHandler(const XlsxSheetContext& context, WorkbookSink& sink, QString partName)
        : context_(context), sink_(sink), partName_(std::move(partName))
    {
        value_.reserve(256);
    }

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        ++depth_;
        // Inside an inline string every element's xml:space is tracked, so each t sees the nearest
        // setting.
        if (inlineDepth_ != 0)
            space_.enter(depth_, attributes);
        // Elements deeper than a run's t, elements below cell depth outside a c being read, and
        // elements outside SpreadsheetML are ignored, though depth_ still counts them.
        if (depth_ > kRunText || (depth_ > kCell && !inCell_) || !ooxml::isMain(name.ns))
            return;
        const std::string_view local = name.local;
        switch (depth_) {
        case kSheetData:
            // sheetData counts only directly under the root; its end clears the flag again.
            inSheetData_ = local == "sheetData";
            break;
        case kRow:
            if (inSheetData_ && local == "row") {
                const char* r = attributes.get({}, "r");
                // A row with no r, or an unreadable one, is the row after the last: the first such
                // row in a part is row 1. column_ restarts so that cells without r begin at column
                // 1.
                row_ = r ? readUnsigned(r, row_ + 1) : row_ + 1;
                column_ = 0;
                inRow_ = true;
            }
            break;
        case kCell:
            if (inRow_ && local == "c")
                startCell(attributes);
            break;
        case kValue:
            // When formulas are not wanted, f is ignored and its text is never stored.
            if (local == "f" && sink_.formulasWanted()) {
                startFormula(attributes);
            } else if (local == "v") {
                // Both v and is start the value afresh and mark the cell as having one, even when
                // they turn out empty.
                value_.clear();
                hasValue_ = true;
                textDepth_ = depth_;
            } else if (local == "is") {
                value_.clear();
                hasValue_ = true;
                inlineDepth_ = depth_;
                // The is element's own xml:space is entered here, because inlineDepth_ was still 0
                // when the check at the top ran.
                space_.enter(depth_, attributes);
            }
            break;
        case kInlineText:
            if (inlineDepth_ != 0 && local == "t")
                startRun();
            // Every depth-6 element resets inRun_: it is true only for an r inside is.
            inRun_ = inlineDepth_ != 0 && local == "r";
            break;
        case kRunText:
            if (inRun_ && local == "t")
                startRun();
            break;
        }
    }

    void endElement(const XmlName&) override
    {
        // This is the end of a v, an inline t or an f. Only an inline t's run is appended to
        // value_, since v text already went there directly, and the f's text routing ends here
        // too.
        if (depth_ == textDepth_) {
            if (inlineDepth_ != 0)
                appendXlsxRun(value_, run_, space_.preserve());
            textDepth_ = 0;
            inFormula_ = false;
        }
        switch (depth_) {
        case kSheetData:
            inSheetData_ = false;
            break;
        case kRow:
            inRow_ = false;
            break;
        case kCell:
            // A cell's value is emitted before its formula.
            if (inCell_ && hasValue_)
                emitCell();
            if (inCell_ && hasFormula_)
                emitFormula();
            inCell_ = false;
            break;
        case kValue:
            // The end of is (or of v or f) ends the inline string.
            inlineDepth_ = 0;
            break;
        case kInlineText:
            inRun_ = false;
            break;
        }
        space_.leave(depth_);
        --depth_;
    }

    void characters(std::string_view text) override
    {
        if (textDepth_ == 0)
            return;
        // Characters go to the formula, the current inline run or the v text, each capped at
        // kMaxXlsxItemBytes.
        std::string& into = inFormula_ ? formula_ : inlineDepth_ != 0 ? run_ : value_;
        if (into.size() < kMaxXlsxItemBytes)
            into.append(text.substr(0, kMaxXlsxItemBytes - into.size()));
    }

private:
    void startRun()
    {
        run_.clear();
        textDepth_ = depth_;
    }

    void startCell(const XmlAttributes& attributes)
    {
        inCell_ = true;
        hasValue_ = false;
        hasFormula_ = false;
        type_ = XlsxCellType::Number;
        style_ = 0;
        bool positioned = false;
        // Namespaced attributes are skipped; only r, t and s without a namespace count.
        attributes.forEach([&](const XmlName& attribute, std::string_view value) {
            if (!attribute.ns.empty())
                return;
            if (attribute.local == "r") {
                CellPosition position;
                // A reference whose parsed column is 0 ends the whole read with a Failure; a
                // parsed row of 0 keeps the row taken from the row element.
                if (!parseCellPosition(value, position) || position.column == 0)
                    throw Failure(QStringLiteral("the part %1 has a cell with the reference \"%2\", which is not a cell in a sheet")
                                      .arg(partName_, QString::fromUtf8(value.data(), qsizetype(value.size()))));
                if (position.row != 0)
                    row_ = position.row;
                column_ = position.column;
                positioned = true;
            } else if (attribute.local == "t") {
                type_ = cellTypeOf(value);
            } else if (attribute.local == "s") {
                style_ = readUnsigned(value, 0);
            }
        });
        // A cell without r follows the previous cell: the first such cell in a row is column 1.
        if (!positioned)
            ++column_;
    }

    // <f t=".." ref=".." si=".." r1=".." r2=".." dt2D=".." dtr="..">text</f>
    void startFormula(const XmlAttributes& attributes)
    {
        hasFormula_ = true;
        inFormula_ = true;
        formula_.clear();
        formulaKind_ = FormulaKind::Normal;
        formulaRef_.clear();
        // UINT32_MAX marks "no si", and an unreadable si reads as that too.
        sharedIndex_ = UINT32_MAX;
        tableInputs_[0].clear();
        tableInputs_[1].clear();
        tableTwoWay_ = tableRowInput_ = false;
        attributes.forEach([&](const XmlName& attribute, std::string_view value) {
            if (!attribute.ns.empty())
                return;
            if (attribute.local == "t")
                formulaKind_ = value == "shared"      ? FormulaKind::Shared
                               : value == "array"     ? FormulaKind::Array
                               : value == "dataTable" ? FormulaKind::DataTable
                                                      : FormulaKind::Normal;
            else if (attribute.local == "ref")
                formulaRef_.assign(value);
            else if (attribute.local == "si")
                sharedIndex_ = readUnsigned(value, UINT32_MAX);
            else if (attribute.local == "r1")
                tableInputs_[0].assign(value);
            else if (attribute.local == "r2")
                tableInputs_[1].assign(value);
            else if (attribute.local == "dt2D")
                tableTwoWay_ = value == "1" || value == "true";
            else if (attribute.local == "dtr")
                tableRowInput_ = value == "1" || value == "true";
        });
        // Setting textDepth_ to the f's depth sends its characters into formula_ until the f
        // closes.
        textDepth_ = depth_;
    }

    // The formula of the cell read, or of the cells of its array or data
    // table; a shared formula's master kept for the cells that share it.
    void emitFormula()
    {
        // The f text is converted once; normal and shared kinds put "=" in front of it, and arrays
        // wrap it in "{=" and "}".
        const QString text = xlsxFormulaText(formula_);
        switch (formulaKind_) {
        case FormulaKind::Normal:
            // A normal formula with empty text sets nothing.
            if (!text.isEmpty())
                sink_.setFormula(row_, column_, QLatin1Char('=') + text);
            break;
        case FormulaKind::Shared: {
            // A shared formula with text is a master. One without text borrows the master stored
            // under its si, if this part has already shown one.
            if (!text.isEmpty()) {
                // The master: its own formula, kept for the cells that share it.
                const QString formula = QLatin1Char('=') + text;
                // A master that has no readable si still gets its formula, but it is not stored
                // for sharing.
                if (sharedIndex_ != UINT32_MAX)
                    shared_[sharedIndex_] = SharedFormula{formula, row_, column_};
                sink_.setFormula(row_, column_, formula);
                break;
            }
            const auto master = shared_.find(sharedIndex_);
            // A sharing cell whose si has no earlier master in the part gets no formula.
            if (master != shared_.end())
                sink_.setCopiedFormula(row_, column_, master->second.text, master->second.row, master->second.column);
            break;
        }
        case FormulaKind::Array:
            setOverRange(QStringLiteral("{=") + text + QLatin1Char('}'));
            break;
        case FormulaKind::DataTable: {
            // One input: a row input (dtr) or a column input; two: both.
            const QString first = QString::fromUtf8(tableInputs_[0].data(), qsizetype(tableInputs_[0].size()));
            const QString second = QString::fromUtf8(tableInputs_[1].data(), qsizetype(tableInputs_[1].size()));
            // With r1="B1" and r2="C1", two-way gives "{=TABLE(B1,C1)}", a row input gives
            // "{=TABLE(B1,)}", and a column input gives "{=TABLE(,B1)}".
            const QString inputs = tableTwoWay_     ? first + QLatin1Char(',') + second
                                   : tableRowInput_ ? first + QLatin1Char(',')
                                                    : QLatin1Char(',') + first;
            setOverRange(QStringLiteral("{=TABLE(") + inputs + QStringLiteral(")}"));
            break;
        }
        }
    }

    // A formula of every cell of the range the formula names (its own cell
    // when it names none).
    void setOverRange(const QString& text)
    {
        const std::optional<std::vector<RangeArea>> areas =
            parseRangeAddress(QString::fromUtf8(formulaRef_.data(), qsizetype(formulaRef_.size())), kLargestGrid);
        // A missing or unreadable ref, or one with several areas, puts the formula on the cell
        // alone.
        if (!areas || areas->size() != 1) {
            sink_.setFormula(row_, column_, text);
            return;
        }
        const RangeArea& area = areas->front();
        // Each cell of the single area gets the same text, so a ref of "A1:B2" sets four cells.
        for (std::uint32_t r = area.firstRow; r <= area.lastRow; ++r)
            for (std::uint32_t c = area.firstColumn; c <= area.lastColumn; ++c)
                sink_.setFormula(r, c, text);
    }

    XlsxNumberStyle numberStyle() const
    {
        // A style index beyond the styles that were read counts as a plain number style.
        return style_ < context_.numberStyles.size() ? context_.numberStyles[style_] : XlsxNumberStyle::Number;
    }

    void setText(std::string_view text) { sink_.setText(row_, column_, sink_.addString(decodeXlsxText(text))); }

    void emitCell()
    {
        // An empty value holds nothing, except where it is an empty text.
        if (value_.empty() && type_ != XlsxCellType::FormulaString && type_ != XlsxCellType::InlineString)
            return;
        switch (type_) {
        case XlsxCellType::SharedString: {
            const std::uint32_t index = readUnsigned(value_, UINT32_MAX);
            // An index beyond the table, or an unreadable one (read as UINT32_MAX), fails the
            // whole read rather than dropping the cell.
            if (index >= context_.sharedStrings.size())
                throw Failure(QStringLiteral("the part %1 refers to shared text %2, but the workbook holds only %3")
                                  .arg(partName_, decodeXlsxText(value_))
                                  .arg(context_.sharedStrings.size()));
            sink_.setText(row_, column_, context_.sharedStrings[index]);
            break;
        }
        case XlsxCellType::FormulaString:
        case XlsxCellType::InlineString:
            setText(value_);
            break;
        case XlsxCellType::Boolean:
            // Only "1" and "true" are true; "0" and any other text are false.
            sink_.setBoolean(row_, column_, value_ == "1" || value_ == "true");
            break;
        case XlsxCellType::Error:
            // Error text that errorFromText does not recognise is kept as text.
            if (auto error = errorFromText(value_))
                sink_.setError(row_, column_, *error);
            else
                setText(value_);
            break;
        case XlsxCellType::IsoDate:
            // An unreadable date is kept as text. With a date style the serial is set as a date
            // unchanged; otherwise it is set as a number, less kDate1904Offset in a 1904 workbook.
            if (auto serial = xlsxDateSerial(value_)) {
                // Excel holds the serial; only a date format makes it a date.
                // The only negative ones are durations: no time Excel shows,
                // but the number of days.
                if (*serial < 0.0)
                    sink_.setNumber(row_, column_, *serial);
                else if (numberStyle() == XlsxNumberStyle::Date)
                    sink_.setDate(row_, column_, *serial);
                else
                    sink_.setNumber(row_, column_, context_.date1904 ? *serial - kDate1904Offset : *serial);
            } else {
                setText(value_);
            }
            break;
        case XlsxCellType::Number:
            if (const auto number = readXlsxNumber(value_)) {
                // dayZero is kDate1904Offset in a 1904 workbook and 0 otherwise. A date-styled
                // number that isShownAsDate accepts at that offset is set as a date with dayZero
                // added, and any other number is set unchanged.
                const double dayZero = context_.date1904 ? kDate1904Offset : 0.0;
                if (numberStyle() == XlsxNumberStyle::Date && isShownAsDate(*number, dayZero))
                    sink_.setDate(row_, column_, *number + dayZero);
                else
                    sink_.setNumber(row_, column_, *number);
            } else {
                // Not a number after all: keep what the file says rather than lose it.
                setText(value_);
            }
            break;
        }
    }

    const XlsxSheetContext& context_;
    WorkbookSink& sink_;
    QString partName_;
    std::string value_; // the cell's <v>, or its inline string so far
    std::string run_;   // the inline string's <t> being read
    XmlSpaceScope space_;
    // row_ and column_ carry over from cell to cell and from row to row, to number cells that have
    // no r.
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    std::uint32_t style_ = 0;
    XlsxCellType type_ = XlsxCellType::Number;
    int depth_ = 0;
    int textDepth_ = 0;   // depth of the v or t element being read, 0 for none
    int inlineDepth_ = 0; // depth of the is element being read, 0 for none
    bool inSheetData_ = false;
    bool inRow_ = false;
    bool inCell_ = false;
    bool inRun_ = false;
    bool hasValue_ = false;
    // The cell's formula, when formulas are wanted.
    enum class FormulaKind { Normal, Shared, Array, DataTable };
    struct SharedFormula {
        QString text;
        std::uint32_t row;
        std::uint32_t column;
    };
    bool hasFormula_ = false;
    bool inFormula_ = false;
    std::string formula_;
    FormulaKind formulaKind_ = FormulaKind::Normal;
    std::string formulaRef_;
    std::uint32_t sharedIndex_ = UINT32_MAX;
    std::string tableInputs_[2];
    bool tableTwoWay_ = false;
    bool tableRowInput_ = false;
    // Kept for the whole part, so any later cell in the sheet finds its master; a new master with
    // the same si replaces the older one.
    std::unordered_map<std::uint32_t, SharedFormula> shared_; // masters by shared index
};

} // namespace

void readXlsxSheet(const ZipArchive& archive, const std::string& partName, const XlsxSheetContext& context,
                   WorkbookSink& sink, int sheetIndex)
{
    const QString name = QString::fromStdString(partName);
    // The parse is framed by beginSheet and endSheet, so every cell set during it belongs to sheet
    // sheetIndex.
    sink.beginSheet(sheetIndex);
    readLargePart(archive, partName, sink, [&](auto&& parse) {
        // Each call of the callback builds a fresh handler, so no row, column or shared-formula
        // state carries over from an earlier parse.
        SheetHandler handler(context, sink, name);
        AlternateContentFilter filter(handler);
        return parse(filter);
    });
    sink.endSheet();
}

} // namespace duolex
