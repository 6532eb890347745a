/*
 * Until a notifier is set, messages go to the stderr notifier; both kinds of notice show through
 * notifier().
 */
#include "common/reporting.h"

namespace duolex {

Notifier& Reporting::notifier() const { return notifier_ ? *notifier_ : standardErrorNotifier(); }

void Reporting::showPlainNotice(const QString& text) const { notifier().show(Notice{text}); }

void Reporting::showWarning(const QString& text, const QString& title) const
{
    notifier().show(Notice{text, title, NoticeIcon::Warning});
}

} // namespace duolex
