/*
 * Joins a run's collected notices, one per line, into one plain message.
 */
#include "report/notice_display.h"

namespace duolex {

void NoticeDisplay::comparisonEnded()
{
    if (!notices_.isEmpty())
        reporting_.showPlainNotice(notices_.join(QLatin1Char('\n')));
    notices_.clear();
}

} // namespace duolex
