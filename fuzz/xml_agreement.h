#pragma once

#include <string>
#include <string_view>

namespace duolex::fuzz {

// Reads `xml` with expat (parseXml) and with the scanner (scanXml), the
// latter fed in reads of uneven sizes, and says how they disagree; "" when
// they agree: the scanner gave exactly expat's events (text perhaps in other
// pieces), or, before leaving the part to expat, a beginning of them, and it
// never took to its end a part that expat refuses.
std::string scannerDisagreement(std::string_view xml);

} // namespace duolex::fuzz
