#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace duolex {

class BiffCursor;

// Text of workbooks before Excel 97: bytes in the workbook's code page, the
// Windows or Macintosh one its CODEPAGE record names.
class XlsCodePage {
public:
    explicit XlsCodePage(std::uint16_t codePage = 1252);
    XlsCodePage(XlsCodePage&&) noexcept = default;
    XlsCodePage& operator=(XlsCodePage&&) noexcept = default;

    std::uint16_t number() const { return codePage_; }
    QString decode(std::string_view bytes) const;

private:
    std::uint16_t codePage_;
    mutable std::unique_ptr<QStringDecoder> decoder_;
};

// The code page that a font's character set (FONT records of Excel 5/95)
// stands for, for files that name no code page of their own; nothing for the
// Western, default, symbol and OEM sets, which say nothing about it.
std::optional<std::uint16_t> codePageOfCharset(std::uint8_t charset);

// A byte string of the given characters in the code page, read from the cursor.
QString readByteString(BiffCursor& cursor, std::uint32_t length, const XlsCodePage& codePage);

// A BIFF8 Unicode string whose character count (`length`) the caller has
// read: its flags, its characters (one or two bytes each, switching where
// the string runs on into a CONTINUE record), then its rich-text runs and
// phonetic block, which are skipped.
QString readBiff8String(BiffCursor& cursor, std::uint32_t length);

} // namespace duolex
