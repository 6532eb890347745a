// The decryption headers and what they decrypt: the input's first byte picks
// the scheme, the next two give the header's length (little-endian), then
// come the header and the data. 0: an OOXML EncryptionInfo stream and its EncryptedPackage; 1 and 2:
// an Excel 97-2003 or 5/95 FILEPASS record and the workbook stream; 3: an
// OpenDocument manifest. Passwords tried: Excel's default and "secret".
#include "fuzz_support.h"
#include "common/failure.h"
#include "workbook/crypto/biff_decryption.h"
#include "workbook/crypto/ods_decryption.h"
#include "workbook/crypto/ooxml_decryption.h"
#include "workbook/crypto/password.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace duolex;
    if (size < 3)
        return 0;
    const std::size_t length = std::min<std::size_t>(data[1] | data[2] << 8, size - 3);
    const QByteArray header(reinterpret_cast<const char*>(data + 3), qsizetype(length));
    const QByteArray rest(reinterpret_cast<const char*>(data + 3 + length), qsizetype(size - 3 - length));
    const QString passwords[] = {QString::fromLatin1(crypto::kExcelDefaultPassword), QStringLiteral("secret")};
    try {
        switch (data[0] % 4) {
        case 0: {
            const crypto::OoxmlDecryption decryption(header);
            // Spin counts up to the bound are each seconds of honest work:
            // the harness looks at the rest of the header instead.
            if (decryption.spinCount() > 100'000)
                break;
            for (const QString& password : passwords)
                if (const auto key = decryption.keyFor(password))
                    decryption.decryptPackage(*key, rest);
            break;
        }
        case 1:
        case 2: {
            crypto::BiffDecryption decryption(
                crypto::BiffFilePass{0, std::string_view(header.constData(), std::size_t(header.size()))},
                data[0] % 4 == 1);
            for (const QString& password : passwords)
                if (decryption.tryPassword(password))
                    decryption.decryptStream(rest);
            break;
        }
        default: {
            const crypto::OdsDecryption decryption{std::string(header.constData(), std::size_t(header.size()))};
            (void)decryption.encrypted();
            break;
        }
        }
    } catch (const Failure&) {
    }
    return 0;
}
