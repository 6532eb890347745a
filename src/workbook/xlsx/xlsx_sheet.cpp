#include "workbook/xlsx/xlsx_sheet.h"

#include "common/failure.h"
#include "workbook/cell_reference.h"
#include "workbook/date_serial.h"
#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_text.h"
#include "workbook/xml_parser.h"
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

bool readNumber(std::string_view text, double& value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '+'))
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return false;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

class SheetHandler final : public XmlHandler {
public:
    SheetHandler(const XlsxSheetContext& context, WorkbookSink& sink, QString partName)
        : context_(context), sink_(sink), partName_(std::move(partName))
    {
        value_.reserve(256);
    }

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (!inSheetData_) {
            inSheetData_ = name.is("sheetData");
            return;
        }
        const std::string_view local = name.local;
        if (local == "c") {
            startCell(attributes);
        } else if (local == "v") {
            if (inCell_) {
                value_.clear();
                hasValue_ = true;
                collecting_ = true;
            }
        } else if (local == "row") {
            const char* r = attributes.find("r");
            row_ = r ? readUnsigned(r, row_ + 1) : row_ + 1;
            column_ = 0;
        } else if (local == "is") {
            if (inCell_) {
                value_.clear();
                hasValue_ = true;
                inInline_ = true;
            }
        } else if (local == "t") {
            collecting_ = inInline_ && phoneticDepth_ == 0;
        } else if (local == "rPh") {
            ++phoneticDepth_;
        }
    }

    void endElement(const XmlName& name) override
    {
        if (!inSheetData_)
            return;
        const std::string_view local = name.local;
        if (local == "c") {
            if (inCell_ && hasValue_)
                emitCell();
            inCell_ = false;
        } else if (local == "v" || local == "t") {
            collecting_ = false;
        } else if (local == "is") {
            inInline_ = false;
        } else if (local == "rPh") {
            --phoneticDepth_;
        } else if (local == "sheetData") {
            inSheetData_ = false;
        }
    }

    void characters(std::string_view text) override
    {
        if (collecting_)
            value_.append(text);
    }

private:
    void startCell(const XmlAttributes& attributes)
    {
        inCell_ = true;
        hasValue_ = false;
        collecting_ = false;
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

    void emitCell()
    {
        switch (type_) {
        case XlsxCellType::SharedString: {
            const std::uint32_t index = readUnsigned(value_, UINT32_MAX);
            if (index >= context_.sharedStrings.size())
                throw Failure(QStringLiteral("the part %1 refers to shared text %2, but the workbook holds only %3")
                                  .arg(partName_, QString::fromStdString(value_))
                                  .arg(context_.sharedStrings.size()));
            sink_.setText(row_, column_, context_.sharedStrings[index]);
            break;
        }
        case XlsxCellType::FormulaString:
        case XlsxCellType::InlineString:
            sink_.setText(row_, column_, sink_.addString(decodeXlsxText(value_)));
            break;
        case XlsxCellType::Boolean:
            sink_.setBoolean(row_, column_, value_ == "1" || value_ == "true");
            break;
        case XlsxCellType::Error:
            if (auto error = errorFromText(value_))
                sink_.setError(row_, column_, *error);
            else
                sink_.setText(row_, column_, sink_.addString(decodeXlsxText(value_)));
            break;
        case XlsxCellType::IsoDate:
            if (auto serial = serialFromIsoDateTime(value_))
                sink_.setDate(row_, column_, *serial);
            else
                sink_.setText(row_, column_, sink_.addString(decodeXlsxText(value_)));
            break;
        case XlsxCellType::Number: {
            if (value_.empty())
                break;
            double number;
            if (!readNumber(value_, number)) {
                // Not a number after all: keep what the file says rather than lose it.
                sink_.setText(row_, column_, sink_.addString(decodeXlsxText(value_)));
                break;
            }
            const auto style = style_ < context_.numberStyles.size() ? context_.numberStyles[style_]
                                                                      : XlsxNumberStyle::Number;
            if (style == XlsxNumberStyle::Date)
                sink_.setDate(row_, column_, context_.date1904 ? number + kDate1904Offset : number);
            else if (style == XlsxNumberStyle::Boolean)
                sink_.setBoolean(row_, column_, number != 0.0);
            else
                sink_.setNumber(row_, column_, number);
            break;
        }
        }
    }

    const XlsxSheetContext& context_;
    WorkbookSink& sink_;
    QString partName_;
    std::string value_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    std::uint32_t style_ = 0;
    XlsxCellType type_ = XlsxCellType::Number;
    int phoneticDepth_ = 0;
    bool inSheetData_ = false;
    bool inCell_ = false;
    bool inInline_ = false;
    bool hasValue_ = false;
    bool collecting_ = false;
};

} // namespace

void readXlsxSheet(const ZipArchive& archive, const std::string& partName, const XlsxSheetContext& context,
                   WorkbookSink& sink, int sheetIndex)
{
    const QString name = QString::fromStdString(partName);
    auto source = archive.open(partName);
    sink.beginSheet(sheetIndex);
    SheetHandler handler(context, sink, name);
    parseXml(*source, handler, name);
    sink.endSheet();
}

} // namespace duolex
