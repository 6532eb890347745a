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

namespace {

bool switchSetting(const char* key) { return GetSetting(key, QStringLiteral("0")) == QLatin1String("1"); }

void saveSwitchSetting(const char* key, bool on) { SaveSetting(key, on ? QStringLiteral("1") : QStringLiteral("0")); }

} // namespace

bool alignSetting() { return switchSetting(setting::kAlign); }

void saveAlignSetting(bool on) { saveSwitchSetting(setting::kAlign, on); }

bool formulasSetting() { return switchSetting(setting::kFormulas); }

void saveFormulasSetting(bool on) { saveSwitchSetting(setting::kFormulas, on); }

RuleTexts rulesSetting()
{
    RuleTexts rules;
    rules.Tolerance = GetSetting(setting::kTolerance, QString());
    rules.RelativeTolerance = GetSetting(setting::kRelativeTolerance, QString());
    rules.IgnoreCase = switchSetting(setting::kIgnoreCase);
    rules.IgnoreBlanks = switchSetting(setting::kIgnoreBlanks);
    rules.SkipSheets = GetSetting(setting::kSkipSheets, QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rules.SkipColumns = GetSetting(setting::kSkipColumns, QString());
    rules.SkipRows = GetSetting(setting::kSkipRows, QString());
    return rules;
}

void saveRulesSetting(const RuleTexts& rules)
{
    SaveSetting(setting::kTolerance, rules.Tolerance);
    SaveSetting(setting::kRelativeTolerance, rules.RelativeTolerance);
    saveSwitchSetting(setting::kIgnoreCase, rules.IgnoreCase);
    saveSwitchSetting(setting::kIgnoreBlanks, rules.IgnoreBlanks);
    SaveSetting(setting::kSkipSheets, rules.SkipSheets.join(QLatin1Char('\n')));
    SaveSetting(setting::kSkipColumns, rules.SkipColumns);
    SaveSetting(setting::kSkipRows, rules.SkipRows);
}

} // namespace duolex
