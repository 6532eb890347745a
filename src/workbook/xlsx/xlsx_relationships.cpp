/*
 * Reads a part's .rels file into an XlsxRelationships and resolves relationship targets into
 * package part names. readXlsxRelationships derives the .rels name from the part and parses that
 * file through an AlternateContentFilter. The handler adds each internal Relationship child of the
 * root, with its type cut to the last segment of the URI and its target resolved against the
 * source part. XlsxRelationships keeps the entries in file order in list_, with an index by id in
 * byId_.
 */
#include "workbook/xlsx/xlsx_relationships.h"

#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xml_parser.h"
#include "workbook/zip_archive.h"

#include <QString>
#include <algorithm>

namespace duolex {
namespace {

class RelationshipsHandler final : public XmlHandler {
public:
    RelationshipsHandler(std::string_view sourcePart, XlsxRelationships& out) : sourcePart_(sourcePart), out_(out) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        ++depth_;
        // depth_ is raised first so that every endElement balances it; only children of the root
        // are taken.
        if (depth_ != 2 || !name.is(ooxml::kPackageRelationships, "Relationship"))
            return;
        const char* mode = attributes.get({}, "TargetMode");
        // External targets point outside the package, so they are dropped, and no lookup ever
        // returns one.
        if (mode && std::string_view(mode) == "External")
            return;
        const char* id = attributes.get({}, "Id");
        const char* type = attributes.get({}, "Type");
        const char* target = attributes.get({}, "Target");
        // An entry that lacks any one of the three attributes is skipped.
        if (!id || !type || !target)
            return;
        std::string_view typeUri(type);
        // Only what follows the last slash is kept: ".../relationships/worksheet" gives
        // "worksheet"; a type with no slash is kept whole.
        const auto slash = typeUri.rfind('/');
        out_.add(XlsxRelationship{id, std::string(slash == std::string_view::npos ? typeUri : typeUri.substr(slash + 1)),
                                  resolvePartName(sourcePart_, target)});
    }
    void endElement(const XmlName&) override { --depth_; }

private:
    std::string_view sourcePart_;
    XlsxRelationships& out_;
    int depth_ = 0;
};

} // namespace

std::string resolvePartName(std::string_view sourcePart, std::string_view target)
{
    std::string path;
    // A leading slash or backslash means the package root, so the source part's folder is not put
    // in front.
    if (!target.empty() && (target.front() == '/' || target.front() == '\\')) {
        target.remove_prefix(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos)
            path.assign(sourcePart.substr(0, slash + 1));
    }
    std::vector<std::string> segments;
    std::string combined = path + std::string(target);
    std::replace(combined.begin(), combined.end(), '\\', '/');
    std::size_t start = 0;
    // The loop runs while start <= size so that the last segment is handled too; empty segments,
    // as in "xl//a", are dropped.
    while (start <= combined.size()) {
        auto end = combined.find('/', start);
        if (end == std::string::npos)
            end = combined.size();
        const std::string segment = combined.substr(start, end - start);
        // A ".." with nothing left to remove is dropped: "xl/../../a" resolves to "a".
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

void XlsxRelationships::add(XlsxRelationship relationship)
{
    // For a repeated id emplace keeps the first index, so byId returns the first entry while list_
    // still holds them all.
    byId_.emplace(relationship.id, list_.size());
    list_.push_back(std::move(relationship));
}

const XlsxRelationship* XlsxRelationships::byId(std::string_view id) const
{
    const auto found = byId_.find(std::string(id));
    // The pointer points into list_ and can be left dangling by a later add that makes the vector
    // grow.
    return found == byId_.end() ? nullptr : &list_[found->second];
}

const XlsxRelationship* XlsxRelationships::firstOfType(std::string_view type) const
{
    for (const auto& relationship : list_)
        if (relationship.type == type)
            return &relationship;
    return nullptr;
}

XlsxRelationships readXlsxRelationships(const ZipArchive& archive, std::string_view part)
{
    std::string relsName;
    const auto slash = part.rfind('/');
    // Examples: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", "book.xml" gives
    // "_rels/book.xml.rels", and "" gives the package's "_rels/.rels".
    if (part.empty())
        relsName = "_rels/.rels";
    else if (slash == std::string_view::npos)
        relsName = "_rels/" + std::string(part) + ".rels";
    else
        relsName = std::string(part.substr(0, slash)) + "/_rels/" + std::string(part.substr(slash + 1)) + ".rels";

    XlsxRelationships relationships;
    if (!archive.contains(relsName))
        return relationships;
    auto source = archive.open(relsName);
    RelationshipsHandler handler(part, relationships);
    AlternateContentFilter filter(handler);
    parseXml(*source, filter, QString::fromStdString(relsName));
    return relationships;
}

} // namespace duolex
