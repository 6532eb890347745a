// Reads the input as an Excel 97-2003 or 5/95 workbook, its formulas with
// its cells: a compound document goes through the whole loader; anything
// else is taken as the Workbook stream itself, so that mutations reach the
// record reader and the formula tokens directly.
#include "fuzz_support.h"
#include "common/failure.h"
#include "workbook/workbook_data.h"
#include "workbook/workbook_loader.h"
#include "workbook/xls/xls_reader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const unsigned char kOleMagic[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    try {
        if (size >= 8 && std::memcmp(data, kOleMagic, 8) == 0) {
            duolex::loadWorkbook(duolex::fuzz::inputFile(data, size, "xls"), {}, duolex::ReadOptions{true});
        } else {
            duolex::WorkbookData workbook(true);
            duolex::readXls(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("Book"), workbook);
        }
    } catch (const duolex::Failure&) {
    }
    return 0;
}
