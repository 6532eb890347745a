/*
 * Streams the shared-string table and adds each si entry to the sink as one decoded string,
 * returning the sink's ids in table order. The handler gathers a t element's characters into run_,
 * appends that run to item_ when the t ends, using the xml:space setting in force there, and
 * decodes item_ when the si closes. Only a t directly under si, or under an r directly under si,
 * is read, so the t inside an rPh is left out.
 */
#include "workbook/xlsx/xlsx_shared_strings.h"

#include "workbook/workbook_sink.h"
#include "workbook/xlsx/xlsx_markup.h"
#include "workbook/xlsx/xlsx_text.h"
#include "workbook/xml_parser.h"
#include "workbook/xml_scanner.h"
#include "workbook/zip_archive.h"

namespace duolex {
namespace {

// sst / si / t, and sst / si / r / t for rich text; the t of a phonetic guide
// (si / rPh / t) is not the cell's text.
class SharedStringsHandler final : public XmlHandler {
public:
    SharedStringsHandler(WorkbookSink& sink, std::vector<std::uint32_t>& ids) : sink_(sink), ids_(ids) {}

    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        ++depth_;
        space_.enter(depth_, attributes);
        if (!ooxml::isMain(name.ns))
            return;
        // The root must be sst in a SpreadsheetML namespace; otherwise no si is read.
        if (depth_ == 1) {
            inTable_ = name.local == "sst";
        } else if (depth_ == 2 && inTable_ && name.local == "si") {
            item_.clear();
            inItem_ = true;
        } else if ((depth_ == 3 && inItem_) || (depth_ == 4 && inRun_)) {
            inRun_ = inRun_ || name.local == "r";
            if (name.local == "t") {
                run_.clear();
                textDepth_ = depth_;
            }
        }
    }

    void endElement(const XmlName&) override
    {
        if (depth_ == textDepth_) {
            // Each run is appended with the xml:space setting in force at its own t.
            appendXlsxRun(item_, run_, space_.preserve());
            textDepth_ = 0;
        }
        if (depth_ == 2 && inItem_) {
            // Every si closed adds exactly one id, even when it is empty, so table indexes stay
            // aligned with ids_.
            ids_.push_back(sink_.addString(decodeXlsxText(item_)));
            inItem_ = false;
        } else if (depth_ == 3) {
            // Closing any depth-3 element ends a run, so an rPh that follows an r does not inherit
            // inRun_.
            inRun_ = false;
        }
        space_.leave(depth_);
        --depth_;
    }

    void characters(std::string_view text) override
    {
        // Each run is capped at kMaxXlsxItemBytes; any text past that is cut off rather than
        // refused.
        if (textDepth_ != 0 && run_.size() < kMaxXlsxItemBytes)
            run_.append(text.substr(0, kMaxXlsxItemBytes - run_.size()));
    }

private:
    WorkbookSink& sink_;
    std::vector<std::uint32_t>& ids_;
    std::string item_;
    std::string run_;
    XmlSpaceScope space_;
    int depth_ = 0;
    bool inTable_ = false;
    bool inItem_ = false;
    bool inRun_ = false;
    int textDepth_ = 0; // depth of the t element being read, 0 for none
};

} // namespace

std::vector<std::uint32_t> readXlsxSharedStrings(const ZipArchive& archive, const std::string& partName,
                                                 WorkbookSink& sink)
{
    std::vector<std::uint32_t> ids;
    readLargePart(archive, partName, sink, [&](auto&& parse) {
        // ids is cleared on each call of the callback, so a repeated parse starts the list afresh
        // instead of appending to it.
        ids.clear();
        SharedStringsHandler handler(sink, ids);
        AlternateContentFilter filter(handler);
        return parse(filter);
    });
    return ids;
}

} // namespace duolex
