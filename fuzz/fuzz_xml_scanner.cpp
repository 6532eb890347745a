// The scanner that reads sheet parts, against expat: every input is read by
// both, and any disagreement (see xml_agreement.h) is a finding.
#include "xml_agreement.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string problem =
        duolex::fuzz::scannerDisagreement(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "scanner and expat disagree: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
