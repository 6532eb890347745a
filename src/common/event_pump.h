#pragma once

namespace duolex {

// Lets pending window events run once, so that windows repaint and stay usable
// during a long run. Does nothing without an event loop (command-line runs).
void letPendingEventsRun();

} // namespace duolex
