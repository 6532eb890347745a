/*
 * Makes one pass of QCoreApplication::processEvents, skipped when no application object exists.
 */
#include "common/event_pump.h"

#include <QCoreApplication>

namespace duolex {

void letPendingEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace duolex
