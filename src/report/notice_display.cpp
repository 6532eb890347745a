#include "report/notice_display.h"

#include "common/notifier.h"

namespace duolex {

void NoticeDisplay::comparisonEnded()
{
    if (!notices_.isEmpty())
        showPlainNotice(notices_.join(QLatin1Char('\n')));
    notices_.clear();
}

} // namespace duolex
