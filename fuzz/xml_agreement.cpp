/*
 * Compares the sheet scanner with the expat-based parser on the same bytes. MemorySource feeds a
 * part in reads whose sizes cycle through a list, so read boundaries fall at many offsets.
 * Recorder turns each handler event into one line of text and joins consecutive text pieces into
 * one line. scannerDisagreement runs expat with large reads and then the scanner with uneven
 * reads. It compares the two line lists and returns the first mismatch as text, or an empty string
 * when they match.
 */
#include "xml_agreement.h"

#include "common/failure.h"
#include "workbook/xml_parser.h"
#include "workbook/xml_scanner.h"

#include <algorithm>
#include <vector>

namespace duolex::fuzz {
namespace {

// The part, in reads of the sizes given in turn.
class MemorySource final : public ByteSource {
public:
    MemorySource(std::string_view data, std::vector<std::size_t> sizes) : data_(data), sizes_(std::move(sizes)) {}

    std::size_t read(char* buffer, std::size_t capacity) override
    {
        // Sizes cycle: with {1, 7} the reads ask for 1, 7, 1, 7 … bytes. The list must hold at
        // least one size.
        const std::size_t size = sizes_[next_++ % sizes_.size()];
        // Clamped to what is left, so once the part is used up every read returns 0.
        const std::size_t count = std::min({capacity, size, data_.size() - position_});
        std::copy_n(data_.data() + position_, count, buffer);
        position_ += count;
        return count;
    }

private:
    std::string_view data_;
    std::vector<std::size_t> sizes_;
    std::size_t position_ = 0;
    std::size_t next_ = 0;
};

// Every event as a line; the pieces of one text joined.
class Recorder final : public XmlHandler {
public:
    void startElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        std::string line = "start {" + std::string(name.ns) + "}" + std::string(name.local);
        attributes.forEach([&](const XmlName& attribute, std::string_view value) {
            line += " {" + std::string(attribute.ns) + "}" + std::string(attribute.local) + "=\"" + std::string(value) + "\"";
            // Records whether a zero byte ends the value right at its size; the flag is part of
            // the line, so the two readers must agree on it too.
            if (std::char_traits<char>::length(value.data()) != value.size())
                line += " (not ended by a zero byte)";
        });
        add(std::move(line));
    }
    void endElement(const XmlName& name) override
    {
        add("end {" + std::string(name.ns) + "}" + std::string(name.local));
    }
    void characters(std::string_view text) override
    {
        // Joining consecutive non-empty pieces makes the scanner's text, split by its uneven
        // reads, compare equal to expat's. An empty piece is recorded on its own line and ends the
        // run.
        if (text.empty())
            add("empty text");
        else if (inText_)
            lines.back().append(text);
        else
            lines.push_back("text " + std::string(text));
        inText_ = !text.empty();
    }
    void startNamespace(std::string_view prefix, std::string_view uri) override
    {
        add("namespace " + std::string(prefix) + "=" + std::string(uri));
    }
    void endNamespace(std::string_view prefix) override { add("namespace end " + std::string(prefix)); }

    std::vector<std::string> lines;

private:
    void add(std::string line)
    {
        lines.push_back(std::move(line));
        // Every event other than text ends a text run, so texts on either side of an element stay
        // on separate lines.
        inText_ = false;
    }
    bool inText_ = false;
};

std::string shown(const std::vector<std::string>& lines, std::size_t index)
{
    if (index >= lines.size())
        return "nothing";
    std::string text(1, '"');
    // At most 200 characters of the line, so a huge text event does not flood the report.
    text.append(lines[index], 0, 200);
    text += '"';
    return text;
}

} // namespace

std::string scannerDisagreement(std::string_view xml)
{
    Recorder byExpat;
    bool expatRead = true;
    std::string refusal;
    try {
        // Expat reads the part in pieces of up to 256 KiB and gives the reference events.
        MemorySource source(xml, {256 * 1024});
        parseXml(source, byExpat, QStringLiteral("part"));
    } catch (const Failure& failure) {
        expatRead = false;
        refusal = failure.description().toStdString();
    }

    Recorder byScanner;
    // Uneven sizes, from 1 byte to 1 MiB, put read boundaries inside names, attributes and text.
    MemorySource source(xml, {1, 7, 4096, 3, 65536, 13, 1 << 20, 2});
    const bool scanned = scanXml(source, byScanner);

    const std::vector<std::string>& expected = byExpat.lines;
    const std::vector<std::string>& given = byScanner.lines;
    // A scanner that returns false has left the part to expat. So only a scanner that read to the
    // end must match expat's acceptance and event count.
    if (scanned && !expatRead)
        return "the scanner read to its end a part that expat refuses (" + refusal + ")";
    if (scanned && given.size() != expected.size())
        return "the scanner gave " + std::to_string(given.size()) + " events, expat " + std::to_string(expected.size());
    // When the scanner stopped early, its events must be a prefix of expat's. Its last event may
    // instead be a text that only begins expat's text: scanner "text ab" against expat "text abc"
    // passes, but only as the scanner's final event.
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (i < expected.size() && given[i] == expected[i])
            continue;
        // Before leaving the part to expat, the scanner may have given a text's beginning.
        const bool textBegun = !scanned && i + 1 == given.size() && i < expected.size()
            && given[i].rfind("text ", 0) == 0 && expected[i].rfind(given[i], 0) == 0;
        if (!textBegun)
            return "event " + std::to_string(i) + ": the scanner gave " + shown(given, i) + ", expat " + shown(expected, i)
                + (expatRead ? std::string() : " before refusing the part (" + refusal + ")");
    }
    return {};
}

} // namespace duolex::fuzz
