#pragma once

#include <QString>

namespace duolex {

// The per-user settings: text values under application "Corvane", section
// "Duolex". An empty text is a stored value, not an absent one.
namespace setting {
inline constexpr auto kExcelFile = "Excel File";
inline constexpr auto kCompareWith = "Compare With";
inline constexpr auto kOutputFolder = "Output Folder";
inline constexpr auto kShowAgain = "ShowAgain";
} // namespace setting

QString GetSetting(const char* key, const QString& defaultValue);
void SaveSetting(const char* key, const QString& value);

} // namespace duolex
