#include "workbook/xlsx/xlsx_shared_strings.h"

#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_text.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <algorithm>
#include <cstdlib>

namespace duolex {
namespace {

class SharedStringsHandler final : public XmlHandler {
public:
    SharedStringsHandler(WorkbookSink& sink, std::vector<std::uint32_t>& ids) : sink_(sink), ids_(ids) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (name.is("si")) {
            text_.clear();
            inItem_ = true;
        } else if (name.is("rPh")) {
            ++phoneticDepth_;
        } else if (name.is("t") && inItem_ && phoneticDepth_ == 0) {
            collecting_ = true;
        } else if (name.is("sst")) {
            // The declared count only sizes the table; it is not trusted further.
            if (const char* unique = attributes.find("uniqueCount"))
                ids_.reserve(std::min<std::size_t>(std::strtoull(unique, nullptr, 10), 1u << 20));
        }
    }

    void endElement(const XmlName& name) override
    {
        if (name.is("t")) {
            collecting_ = false;
        } else if (name.is("rPh")) {
            --phoneticDepth_;
        } else if (name.is("si")) {
            ids_.push_back(sink_.addString(decodeXlsxText(text_)));
            inItem_ = false;
        }
    }

    void characters(std::string_view text) override
    {
        if (collecting_)
            text_.append(text);
    }

private:
    WorkbookSink& sink_;
    std::vector<std::uint32_t>& ids_;
    std::string text_;
    bool inItem_ = false;
    bool collecting_ = false;
    int phoneticDepth_ = 0;
};

} // namespace

std::vector<std::uint32_t> readXlsxSharedStrings(const ZipArchive& archive, const std::string& partName,
                                                 WorkbookSink& sink)
{
    std::vector<std::uint32_t> ids;
    auto source = archive.open(partName);
    SharedStringsHandler handler(sink, ids);
    parseXml(*source, handler, QString::fromStdString(partName));
    return ids;
}

} // namespace duolex
