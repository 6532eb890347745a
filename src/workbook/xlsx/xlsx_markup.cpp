/*
 * Implements the filter by passing each event on to the inner handler or swallowing it. depth_
 * counts the open elements that are not skipped; alternates_ stacks the open mc:AlternateContent
 * elements, branches_ the depths of the taken branches, and skipping_ the nesting inside a branch
 * not taken. The wrapper elements themselves never reach the inner handler. Namespace events are
 * recorded and passed on even while skipping, so a Requires prefix resolves to the URI in scope.
 */
#include "workbook/xlsx/xlsx_markup.h"

namespace duolex {

void AlternateContentFilter::startElement(const XmlName& name, const XmlAttributes& attributes)
{
    // Inside a skipped branch only the nesting is counted, so the matching endElement knows where
    // the skip ends.
    if (skipping_ > 0) {
        ++skipping_;
        return;
    }
    const bool compatibility = name.ns == ooxml::kMarkupCompatibility;
    if (compatibility && name.local == "AlternateContent") {
        alternates_.push_back(Alternates{++depth_, false});
        return;
    }
    // A Choice or Fallback counts only as a direct child of the innermost open AlternateContent,
    // whose depth then equals depth_.
    if (compatibility && !alternates_.empty() && alternates_.back().depth == depth_) {
        Alternates& open = alternates_.back();
        bool take = false;
        if (name.local == "Choice") {
            const char* required = attributes.get({}, "Requires");
            // A Choice is taken only when no earlier branch was taken, it has Requires, and every
            // prefix in Requires is understood; a Fallback is taken whenever no Choice came first.
            take = !open.taken && required && understands(required);
        } else if (name.local == "Fallback") {
            take = !open.taken;
        }
        if (!take) {
            // The count starts at 1 for the branch element itself, so its own endElement brings it
            // back to 0.
            skipping_ = 1;
            return;
        }
        open.taken = true;
        branches_.push_back(++depth_);
        return;
    }
    ++depth_;
    inner_.startElement(name, attributes);
}

void AlternateContentFilter::endElement(const XmlName& name)
{
    if (skipping_ > 0) {
        --skipping_;
        return;
    }
    // At a taken branch's end depth_ is one deeper than its AlternateContent, so that end falls
    // through to the branch test below.
    if (!alternates_.empty() && alternates_.back().depth == depth_) {
        alternates_.pop_back();
        --depth_;
        return;
    }
    if (!branches_.empty() && branches_.back() == depth_) {
        branches_.pop_back();
        --depth_;
        return;
    }
    --depth_;
    inner_.endElement(name);
}

void AlternateContentFilter::characters(std::string_view text)
{
    if (skipping_ == 0)
        inner_.characters(text);
}

void AlternateContentFilter::startNamespace(std::string_view prefix, std::string_view uri)
{
    prefixes_[std::string(prefix)].emplace_back(uri);
    inner_.startNamespace(prefix, uri);
}

void AlternateContentFilter::endNamespace(std::string_view prefix)
{
    const auto found = prefixes_.find(std::string(prefix));
    if (found != prefixes_.end() && !found->second.empty())
        found->second.pop_back();
    inner_.endNamespace(prefix);
}

bool AlternateContentFilter::understands(std::string_view required) const
{
    bool any = false;
    while (!required.empty()) {
        const auto start = required.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            break;
        required.remove_prefix(start);
        // A token runs to the next whitespace or to the end: "x14ac x15" is read as "x14ac", then
        // "x15".
        const auto end = std::min(required.find_first_of(" \t\r\n"), required.size());
        const auto found = prefixes_.find(std::string(required.substr(0, end)));
        // One prefix that is not in scope, or that is bound to anything but a SpreadsheetML main
        // or relationships namespace, fails the whole list.
        if (found == prefixes_.end() || found->second.empty())
            return false;
        const std::string_view uri = found->second.back();
        if (!ooxml::isMain(uri) && !ooxml::isRelationships(uri))
            return false;
        any = true;
        required.remove_prefix(end);
    }
    // A Requires holding only whitespace names nothing and is not understood.
    return any;
}

} // namespace duolex
