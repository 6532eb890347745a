#include "workbook/xlsx/xlsx_relationships.h"

#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <QString>

namespace duolex {
namespace {

class RelationshipsHandler final : public XmlHandler {
public:
    RelationshipsHandler(std::string_view sourcePart, std::vector<XlsxRelationship>& out)
        : sourcePart_(sourcePart), out_(out) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        if (!name.is("Relationship"))
            return;
        const char* mode = attributes.find("TargetMode");
        if (mode && std::string_view(mode) == "External")
            return;
        const char* id = attributes.find("Id");
        const char* type = attributes.find("Type");
        const char* target = attributes.find("Target");
        if (!id || !type || !target)
            return;
        std::string_view typeUri(type);
        const auto slash = typeUri.rfind('/');
        out_.push_back(XlsxRelationship{id, std::string(slash == std::string_view::npos ? typeUri : typeUri.substr(slash + 1)),
                                        resolvePartName(sourcePart_, target)});
    }
    void endElement(const XmlName&) override {}

private:
    std::string_view sourcePart_;
    std::vector<XlsxRelationship>& out_;
};

} // namespace

std::string resolvePartName(std::string_view sourcePart, std::string_view target)
{
    std::string path;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos)
            path.assign(sourcePart.substr(0, slash + 1));
    }
    std::vector<std::string> segments;
    std::string combined = path + std::string(target);
    std::size_t start = 0;
    while (start <= combined.size()) {
        auto end = combined.find('/', start);
        if (end == std::string::npos)
            end = combined.size();
        const std::string segment = combined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const auto& segment : segments) {
        if (!resolved.empty())
            resolved += '/';
        resolved += segment;
    }
    return resolved;
}

std::vector<XlsxRelationship> readXlsxRelationships(const ZipArchive& archive, std::string_view part)
{
    std::string relsName;
    const auto slash = part.rfind('/');
    if (part.empty())
        relsName = "_rels/.rels";
    else if (slash == std::string_view::npos)
        relsName = "_rels/" + std::string(part) + ".rels";
    else
        relsName = std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";

    std::vector<XlsxRelationship> relationships;
    if (!archive.contains(relsName))
        return relationships;
    auto source = archive.open(relsName);
    RelationshipsHandler handler(part, relationships);
    parseXml(*source, handler, QString::fromStdString(relsName));
    return relationships;
}

const XlsxRelationship* findRelationshipOfType(const std::vector<XlsxRelationship>& relationships,
                                               std::string_view type)
{
    for (const auto& relationship : relationships)
        if (relationship.type == type)
            return &relationship;
    return nullptr;
}

} // namespace duolex
