/*
 * Reads and writes the per-user text settings, and builds on them the on/off settings stored as
 * "1" or "0". Every call opens its own QSettings, so nothing is held between calls.
 */
#include "app/settings_store.h"

#include <QSettings>

namespace duolex {
namespace {

// ~/.config/Corvane.conf, section [Duolex].
constexpr auto kApplication = "Corvane";

// The prefix puts each key in the Duolex section: "Align" becomes "Duolex/Align".
QString keyOf(const char* key) { return QStringLiteral("Duolex/") + QLatin1String(key); }

} // namespace

QString GetSetting(const char* key, const QString& defaultValue)
{
    const QSettings settings(QSettings::UserScope, QLatin1String(kApplication));
    const QVariant value = settings.value(keyOf(key));
    // An absent key gives an invalid value and so the default; a stored empty text is valid and
    // comes back empty.
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const char* key, const QString& value)
{
    QSettings settings(QSettings::UserScope, QLatin1String(kApplication));
    settings.setValue(keyOf(key), value);
}

namespace {

// Only "1" is on: absent, "0" or any other text is off.
bool switchSetting(const char* key) { return GetSetting(key, QStringLiteral("0")) == QLatin1String("1"); }

void saveSwitchSetting(const char* key, bool on) { SaveSetting(key, on ? QStringLiteral("1") : QStringLiteral("0")); }

} // namespace

bool alignSetting() { return switchSetting(setting::kAlign); }

void saveAlignSetting(bool on) { saveSwitchSetting(setting::kAlign, on); }

bool formulasSetting() { return switchSetting(setting::kFormulas); }

void saveFormulasSetting(bool on) { saveSwitchSetting(setting::kFormulas, on); }

} // namespace duolex
