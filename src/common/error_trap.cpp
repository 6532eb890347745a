#include "common/error_trap.h"

#include "common/notifier.h"

namespace duolex {

QString errorReportText(const QString& description, const QString& location, int line,
                        const QString& detail)
{
    QString text = description;
    text += QLatin1String("\r\nin Duolex11/7/2013.");
    text += location;
    text += QLatin1String(" at line ");
    text += QString::number(line);
    text += QLatin1String("\r\rPlease email screenshot of this message to ");
    text += QLatin1String(kSupportAddress);
    if (!detail.isEmpty()) {
        text += QLatin1String("\r\n");
        text += detail;
    }
    return text;
}

ErrorTrap::ErrorTrap(const char* module, const char* procedure, Reporting reporting)
    : location_(QLatin1String(module) + QLatin1Char('.') + QLatin1String(procedure)), reporting_(reporting)
{
}

void ErrorTrap::report(int line, const QString& description) noexcept
{
    ++failures_;
    if (reporting_ == Reporting::Silent)
        return;
    try {
        notifier().show(Notice{errorReportText(description, location_, line, detail_),
                               QStringLiteral("Application Error"), NoticeIcon::Warning});
    } catch (...) {
        // A report that cannot be shown must not take the procedure down with it.
    }
}

} // namespace duolex
