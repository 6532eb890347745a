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
// The results window as the user left it: its size ("width,height" in
// pixels, the size before maximising when maximised), whether maximised
// ("1" or "0"), and the heights of its two panes ("report,drawing").
inline constexpr auto kResultsWindowSize = "Results Window Size";
inline constexpr auto kResultsWindowMaximized = "Results Window Maximized";
inline constexpr auto kResultsPanesSplit = "Results Panes Split";
// "1" when inserted and deleted rows and columns are aligned, "0" otherwise.
inline constexpr auto kAlign = "Align";
// "1" when formulas are compared as well as values, "0" otherwise.
inline constexpr auto kFormulas = "Formulas";
} // namespace setting

QString GetSetting(const char* key, const QString& defaultValue);
void SaveSetting(const char* key, const QString& value);

// The caption of the windows' alignment check box, and its saved state (off
// unless saved on).
inline constexpr auto kAlignCaption = "Align inserted and deleted rows and columns";
bool alignSetting();
void saveAlignSetting(bool on);

// The same for the check box that has formulas compared.
inline constexpr auto kFormulasCaption = "Compare formulas";
bool formulasSetting();
void saveFormulasSetting(bool on);

} // namespace duolex
