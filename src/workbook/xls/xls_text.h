#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <string_view>

namespace duolex {

class BiffCursor;

// Text of BIFF5 workbooks: bytes in the workbook's code page (CODEPAGE).
class XlsCodePage {
public:
    explicit XlsCodePage(std::uint16_t codePage = 1252);
    QString decode(std::string_view bytes) const;

private:
    std::uint16_t codePage_;
    mutable std::unique_ptr<QStringDecoder> decoder_;
};

// A BIFF8 Unicode string whose character count (`length`) the caller has
// read: its flags, its characters (one or two bytes each, switching where
// the string runs on into a CONTINUE record), then its rich-text runs and
// phonetic block, which are skipped.
QString readBiff8String(BiffCursor& cursor, std::uint32_t length);

} // namespace duolex
