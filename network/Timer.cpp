/*
 * Counts a one-shot interval down by the elapsed time it is handed; a negative remainder means
 * stopped, and that one field holds the whole state.
 */
#include "network/Timer.h"

#include "core/log/Log.h"
#include "network/Clock.h"

Timer::Timer(int interval, const char *name, Clock *clock)
    : QObject(clock), m_clock(clock), m_name(name), m_remaining(-1), m_interval(interval)
{}

void Timer::start()
{
    m_remaining = m_interval;
}

void Timer::clear()
{
    m_remaining = -1;
}

bool Timer::update(int elapsedMs)
{
    if (m_remaining < 0)
        return false;
    // An interval of 100 stepped twice by 60 leaves 40, then -20, which fires.
    m_remaining -= elapsedMs;
    if (m_remaining > 0)
        return false;
    if (m_name && m_clock && m_clock->log())
        m_clock->log()->writeLine("Timer '%s' elapsed.", m_name);
    emit elapsed();
    // Also stops a timer that its own handler restarted.
    m_remaining = -1;
    return true;
}
