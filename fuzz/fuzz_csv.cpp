// Reads the input as comma-separated values.
#include "fuzz_support.h"
#include "common/failure.h"
#include "workbook/csv/csv_reader.h"
#include "workbook/workbook_data.h"

// Only a Failure is caught, so any other exception escapes to the fuzzer as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        // A fresh WorkbookData for each input, so nothing read from an earlier input carries over.
        duolex::WorkbookData workbook;
        duolex::readCsv(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("Sheet"),
                        workbook);
    } catch (const duolex::Failure&) {
    }
    return 0;
}
