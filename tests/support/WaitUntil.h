#ifndef TARVANE_TESTS_SUPPORT_WAITUNTIL_H
#define TARVANE_TESTS_SUPPORT_WAITUNTIL_H

#include <functional>

// Processes the thread's events until the condition holds or timeoutMs has passed, looking
// again at least every millisecond; whether it held. The condition is checked once before
// any event is processed.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000);

#endif
