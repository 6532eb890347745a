// Opens the input as an ods workbook. A zip file is read as it is; any other
// input is taken as content.xml and styles.xml of a package, cut at a zero
// byte, so that mutations reach the content handler.
#include "fuzz_support.h"
#include "common/failure.h"
#include "workbook/workbook_loader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace duolex::fuzz;
    try {
        if (size >= 4 && std::memcmp(data, "PK\x03\x04", 4) == 0) {
            duolex::loadWorkbook(inputFile(data, size, "ods"));
            return 0;
        }
        const auto part = pieces(data, size, 2);
        duolex::loadWorkbook(packageFile({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                          {"content.xml", part[0]},
                                          {"styles.xml", part[1]}},
                                         "ods"));
    } catch (const duolex::Failure&) {
    }
    return 0;
}
