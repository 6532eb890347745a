#pragma once

#include <QString>
#include <string_view>

namespace duolex {

// Cell text as xlsx stores it (UTF-8), with the _xHHHH_ escapes that writers
// use for control characters (_x000D_ for a carriage return) decoded.
QString decodeXlsxText(std::string_view utf8);

// "1", "true" and "on" read as true, as the format's boolean attributes allow.
bool xlsxBoolean(const char* value);

} // namespace duolex
