#include "common/notifier.h"

#include <cstdio>

namespace duolex {
namespace {

class StderrNotifier final : public Notifier {
public:
    void show(const Notice& notice) override
    {
        QString text = notice.text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "%s: %s\n", qPrintable(notice.title), qPrintable(text));
    }
};

StderrNotifier stderrNotifier;
Notifier* current = &stderrNotifier;

} // namespace

Notifier& notifier() { return *current; }

Notifier* setNotifier(Notifier* replacement)
{
    Notifier* previous = current;
    current = replacement ? replacement : &stderrNotifier;
    return previous == &stderrNotifier ? nullptr : previous;
}

void showPlainNotice(const QString& text) { notifier().show(Notice{text}); }

void showWarning(const QString& text, const QString& title)
{
    notifier().show(Notice{text, title, NoticeIcon::Warning});
}

} // namespace duolex
