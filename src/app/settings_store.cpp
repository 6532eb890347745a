#include "app/settings_store.h"

#include <QSettings>

namespace duolex {
namespace {

// ~/.config/Corvane.conf, section [Duolex].
constexpr auto kApplication = "Corvane";

QString keyOf(const char* key) { return QStringLiteral("Duolex/") + QLatin1String(key); }

} // namespace

QString GetSetting(const char* key, const QString& defaultValue)
{
    const QSettings settings(QSettings::UserScope, QLatin1String(kApplication));
    const QVariant value = settings.value(keyOf(key));
    return value.isValid() ? value.toString() : defaultValue;
}

void SaveSetting(const char* key, const QString& value)
{
    QSettings settings(QSettings::UserScope, QLatin1String(kApplication));
    settings.setValue(keyOf(key), value);
}

bool alignSetting() { return GetSetting(setting::kAlign, QStringLiteral("0")) == QLatin1String("1"); }

void saveAlignSetting(bool on) { SaveSetting(setting::kAlign, on ? QStringLiteral("1") : QStringLiteral("0")); }

} // namespace duolex
