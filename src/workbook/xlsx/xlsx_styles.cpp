#include "workbook/xlsx/xlsx_styles.h"

#include "workbook/number_format.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <cstdlib>
#include <unordered_map>

namespace duolex {
namespace {

class StylesHandler final : public XmlHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.is("numFmt")) {
            const char* id = attributes.find("numFmtId");
            const char* code = attributes.find("formatCode");
            if (id && code)
                customFormats_[std::atoi(id)] = isBooleanFormatCode(code) ? XlsxNumberStyle::Boolean
                                                : isDateTimeFormatCode(code) ? XlsxNumberStyle::Date
                                                                             : XlsxNumberStyle::Number;
        } else if (name.is("cellXfs")) {
            inCellFormats_ = true;
        } else if (name.is("xf") && inCellFormats_) {
            const char* id = attributes.find("numFmtId");
            formatIds_.push_back(id ? std::atoi(id) : 0);
        }
    }

    void endElement(const XmlName& name) override
    {
        if (name.is("cellXfs"))
            inCellFormats_ = false;
    }

    std::vector<XlsxNumberStyle> numberStyles() const
    {
        std::vector<XlsxNumberStyle> result;
        result.reserve(formatIds_.size());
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
    std::unordered_map<int, XlsxNumberStyle> customFormats_;
    std::vector<int> formatIds_;
    bool inCellFormats_ = false;
};

} // namespace

std::vector<XlsxNumberStyle> readXlsxNumberStyles(const ZipArchive& archive, const std::string& partName)
{
    auto source = archive.open(partName);
    StylesHandler handler;
    parseXml(*source, handler, QString::fromStdString(partName));
    return handler.numberStyles();
}

} // namespace duolex
