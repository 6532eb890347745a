/*
 * Reads the styles part to learn, for each cell format, whether its number format shows a date or
 * a number. StylesHandler counts element depth and records only main-namespace elements. It keeps
 * the numFmt entries under styleSheet/numFmts in a map from id to style, and the numFmtId of each
 * xf under cellXfs in order. After the parse, numberStyles joins the two, so each index of the
 * result is the cell format index that a cell's s attribute names.
 */
#include "workbook/xlsx/xlsx_styles.h"

#include "workbook/number_format.h"
#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <cstdlib>
#include <unordered_map>

namespace duolex {
namespace {

// Excel keeps some 64,000 cell formats; formats beyond these many are not
// held (their cells read as General), so a styles part of millions of empty
// formats costs nothing.
constexpr std::size_t kMaxCellFormats = 1 << 20;

class StylesHandler final : public XmlHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        ++depth_;
        if (!ooxml::isMain(name.ns))
            return;
        // Depth 1 is the root, and inStyleSheet_ gates depth 2: any root other than a
        // main-namespace styleSheet turns off everything below it.
        if (depth_ == 1) {
            inStyleSheet_ = name.local == "styleSheet";
        } else if (depth_ == 2 && inStyleSheet_) {
            section_ = name.local == "numFmts" ? Section::NumberFormats
                     : name.local == "cellXfs" ? Section::CellFormats
                                               : Section::Other;
        } else if (depth_ == 3 && section_ == Section::NumberFormats && name.local == "numFmt") {
            const char* id = attributes.get({}, "numFmtId");
            const char* code = attributes.get({}, "formatCode");
            // A repeated numFmtId overwrites the earlier entry, and atoi reads a non-numeric id as
            // 0. The size check stops the map at kMaxCellFormats entries.
            if (id && code && customFormats_.size() < kMaxCellFormats)
                customFormats_[std::atoi(id)] = isDateTimeFormatCode(code) ? XlsxNumberStyle::Date : XlsxNumberStyle::Number;
        } else if (depth_ == 3 && section_ == Section::CellFormats && name.local == "xf"
                   && formatIds_.size() < kMaxCellFormats) {
            const char* id = attributes.get({}, "numFmtId");
            // There is one entry per xf, in document order, so its position is the cell format
            // index. An xf without numFmtId counts as format 0.
            formatIds_.push_back(id ? std::atoi(id) : 0);
        }
    }

    void endElement(const XmlName&) override
    {
        // Leaving a depth-2 element ends its section, so numFmt or xf elements under a later
        // sibling are not taken for these.
        if (depth_-- == 2)
            section_ = Section::Other;
    }

    std::vector<XlsxNumberStyle> numberStyles() const
    {
        std::vector<XlsxNumberStyle> result;
        result.reserve(formatIds_.size());
        // A numFmts entry with the same id wins over the built-in meaning of that id. For example,
        // an xf naming 164, where numFmt 164 has a code read as a date, gives Date.
        for (int id : formatIds_) {
            const auto custom = customFormats_.find(id);
            if (custom != customFormats_.end())
                result.push_back(custom->second);
            else
                result.push_back(isDateTimeFormatId(id) ? XlsxNumberStyle::Date : XlsxNumberStyle::Number);
        }
        return result;
    }

private:
    enum class Section { Other, NumberFormats, CellFormats };

    std::unordered_map<int, XlsxNumberStyle> customFormats_;
    std::vector<int> formatIds_;
    int depth_ = 0;
    bool inStyleSheet_ = false;
    Section section_ = Section::Other;
};

} // namespace

std::vector<XlsxNumberStyle> readXlsxNumberStyles(const ZipArchive& archive, const std::string& partName)
{
    auto source = archive.open(partName);
    StylesHandler handler;
    AlternateContentFilter filter(handler);
    parseXml(*source, filter, QString::fromStdString(partName));
    return handler.numberStyles();
}

} // namespace duolex
