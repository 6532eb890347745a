/*
 * Reads the row or column numbers of an address's corners through parseAddressCorners. linesText
 * writes those of the first area as $-prefixed row numbers or column letters joined by colons.
 * addressLines fails as a whole: an unreadable address, or any corner that lacks the part asked
 * for, gives a Failure instead of partial lines.
 */
#include "area/area_addresses.h"

#include "common/failure.h"

namespace duolex {
namespace {

QString linesText(const QString& address, LineKind kind)
{
    QString text;
    const std::vector<std::vector<std::uint32_t>> areas = addressLines(address, kind);
    // Only the first area is used; addressLines has already thrown when there are none.
    for (const std::uint32_t line : areas.front()) {
        if (!text.isEmpty())
            text += u':';
        // Column 3 gives $C through columnLetters; row 9 gives $9.
        text += u'$' + (kind == LineKind::Rows ? QString::number(line) : columnLetters(line));
    }
    return text;
}

} // namespace

std::vector<std::vector<std::uint32_t>> addressLines(const QString& address, LineKind kind)
{
    const bool rows = kind == LineKind::Rows;
    const auto areas = parseAddressCorners(address);
    std::vector<std::vector<std::uint32_t>> lines;
    // An unreadable address counts as no areas, which leads to the Failure below.
    for (const std::vector<AddressCorner>& area : areas ? *areas : std::vector<std::vector<AddressCorner>>()) {
        std::vector<std::uint32_t>& corners = lines.emplace_back();
        for (const AddressCorner& corner : area) {
            const std::uint32_t line = rows ? corner.row : corner.column;
            // Zero means the corner lacks that part, as a whole-column corner does when rows are
            // asked for. Everything gathered so far is dropped.
            if (line == 0) {
                lines.clear();
                break;
            }
            corners.push_back(line);
        }
        if (lines.empty())
            break;
    }
    if (lines.empty())
        throw Failure(QStringLiteral("The address \"%1\" has no %2")
                          .arg(quotedText(address), rows ? QStringLiteral("rows") : QStringLiteral("columns")));
    return lines;
}

QString GetAddressRows(const QString& address) { return linesText(address, LineKind::Rows); }

QString GetAddressColumns(const QString& address) { return linesText(address, LineKind::Columns); }

} // namespace duolex
