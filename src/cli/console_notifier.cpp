#include "cli/console_notifier.h"

#include <cstdio>

namespace duolex {

void ConsoleNotifier::show(const Notice& notice)
{
    if (notice.icon == NoticeIcon::Warning && notice.title == QLatin1String("Application Error")) {
        // The first line says what failed; the rest (where, and whom to tell)
        // belongs to the windows' report.
        if (!failed_)
            std::fprintf(stderr, "duolex-diff: %s\n", qPrintable(notice.text.section(QLatin1Char('\r'), 0, 0)));
        failed_ = true;
        return;
    }
    std::fprintf(stderr, "duolex-diff: note: %s\n", qPrintable(notice.text));
}

} // namespace duolex
