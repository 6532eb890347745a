#include "cli/console_notifier.h"

#include <cstdio>

namespace duolex {

void ConsoleNotifier::show(const Notice& notice)
{
    const QStringList lines = terminalLines(notice.text);
    if (notice.icon == NoticeIcon::Warning && notice.title == QLatin1String("Application Error")) {
        // The first line says what failed; the rest (where, and whom to tell)
        // belongs to the windows' report.
        if (!reported_)
            std::fprintf(stderr, "duolex-diff: %s\n", lines.value(0).toUtf8().constData());
        reported_ = true;
        return;
    }
    for (const QString& line : lines)
        std::fprintf(stderr, "duolex-diff: note: %s\n", line.toUtf8().constData());
}

} // namespace duolex
