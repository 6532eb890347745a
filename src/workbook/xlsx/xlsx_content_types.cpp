/*
 * Finds the content type of one package part by streaming [Content_Types].xml through an
 * AlternateContentFilter into a handler that looks only at the root's children. The handler keeps
 * the first Override whose PartName names the part and the first Default whose Extension matches
 * the part's extension, both compared without regard to ASCII case. When both are found, the
 * Override wins. A package without [Content_Types].xml, or a part that neither kind matches, gives
 * an empty string.
 */
#include "workbook/xlsx/xlsx_content_types.h"

#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

namespace duolex {
namespace {

// Part names and extensions match without regard to case.
bool sameName(std::string_view a, std::string_view b)
{
    // Only ASCII letters are folded, so strings of different byte lengths never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

class ContentTypesHandler final : public XmlHandler {
public:
    explicit ContentTypesHandler(std::string_view partName) : partName_(partName)
    {
        // The extension is what follows the last dot, and only when no slash comes after it:
        // "xl/workbook.xml" gives "xml", while "a.b/c" has none, so no Default can match it.
        const auto dot = partName.rfind('.');
        if (dot != std::string_view::npos && partName.find('/', dot) == std::string_view::npos)
            extension_ = partName.substr(dot + 1);
    }

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        // depth_ is raised before the test, so every element, matched or not, is balanced by
        // endElement's decrement; only depth 2, the root's children, is read.
        if (++depth_ != 2 || name.ns != ooxml::kContentTypes)
            return;
        const char* type = attributes.get({}, "ContentType");
        if (!type)
            return;
        if (name.local == "Override") {
            const char* part = attributes.get({}, "PartName");
            std::string_view view = part ? part : "";
            // PartName values start with "/" and the names passed in do not: "/xl/workbook.xml"
            // becomes "xl/workbook.xml" before comparing.
            while (!view.empty() && view.front() == '/')
                view.remove_prefix(1);
            // Only the first matching Override is kept, and likewise only the first matching
            // Default below; later duplicates change nothing.
            if (override_.empty() && part && sameName(view, partName_))
                override_ = type;
        } else if (name.local == "Default") {
            const char* extension = attributes.get({}, "Extension");
            if (default_.empty() && extension && !extension_.empty() && sameName(extension, extension_))
                default_ = type;
        }
    }
    void endElement(const XmlName&) override { --depth_; }

    std::string type() const { return override_.empty() ? default_ : override_; }

private:
    std::string_view partName_;
    std::string_view extension_;
    std::string override_;
    std::string default_;
    int depth_ = 0;
};

} // namespace

std::string readXlsxContentType(const ZipArchive& archive, std::string_view partName)
{
    static constexpr std::string_view kPart = "[Content_Types].xml";
    if (!archive.contains(kPart))
        return {};
    auto source = archive.open(kPart);
    ContentTypesHandler handler(partName);
    AlternateContentFilter filter(handler);
    parseXml(*source, filter, QString::fromUtf8(kPart.data(), qsizetype(kPart.size())));
    return handler.type();
}

} // namespace duolex
