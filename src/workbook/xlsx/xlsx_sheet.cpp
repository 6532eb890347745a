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

namespace duolex {
namespace {

enum class XlsxCellType { Number, SharedString, FormulaString, InlineString, Boolean, Error, IsoDate };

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
        if (inlineDepth_ != 0)
            space_.enter(depth_, attributes);
        if (depth_ > kRunText || (depth_ > kCell && !inCell_) || !ooxml::isMain(name.ns))
            return;
        const std::string_view local = name.local;
        switch (depth_) {
        case kSheetData:
            inSheetData_ = local == "sheetData";
            break;
        case kRow:
            if (inSheetData_ && local == "row") {
                const char* r = attributes.get({}, "r");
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
            if (local == "v") {
                value_.clear();
                hasValue_ = true;
                textDepth_ = depth_;
            } else if (local == "is") {
                value_.clear();
                hasValue_ = true;
                inlineDepth_ = depth_;
                space_.enter(depth_, attributes);
            }
            break;
        case kInlineText:
            if (inlineDepth_ != 0 && local == "t")
                startRun();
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
        if (depth_ == textDepth_) {
            if (inlineDepth_ != 0)
                appendXlsxRun(value_, run_, space_.preserve());
            textDepth_ = 0;
        }
        switch (depth_) {
        case kSheetData:
            inSheetData_ = false;
            break;
        case kRow:
            inRow_ = false;
            break;
        case kCell:
            if (inCell_ && hasValue_)
                emitCell();
            inCell_ = false;
            break;
        case kValue:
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
        std::string& into = inlineDepth_ != 0 ? run_ : value_;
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
        type_ = XlsxCellType::Number;
        style_ = 0;
        bool positioned = false;
        attributes.forEach([&](const XmlName& attribute, std::string_view value) {
            if (!attribute.ns.empty())
                return;
            if (attribute.local == "r") {
                CellPosition position;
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
        if (!positioned)
            ++column_;
    }

    XlsxNumberStyle numberStyle() const
    {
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
            sink_.setBoolean(row_, column_, value_ == "1" || value_ == "true");
            break;
        case XlsxCellType::Error:
            if (auto error = errorFromText(value_))
                sink_.setError(row_, column_, *error);
            else
                setText(value_);
            break;
        case XlsxCellType::IsoDate:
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
};

} // namespace

void readXlsxSheet(const ZipArchive& archive, const std::string& partName, const XlsxSheetContext& context,
                   WorkbookSink& sink, int sheetIndex)
{
    const QString name = QString::fromStdString(partName);
    sink.beginSheet(sheetIndex);
    readLargePart(archive, partName, sink, [&](auto&& parse) {
        SheetHandler handler(context, sink, name);
        AlternateContentFilter filter(handler);
        return parse(filter);
    });
    sink.endSheet();
}

} // namespace duolex
