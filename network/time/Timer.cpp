#include "network/time/Timer.h"

#include "network/time/Clock.h"

#include <QtDebug>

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
    m_remaining -= elapsedMs;
    if (m_remaining > 0)
        return false;
    // The player's log says why the launcher went back; which timer ran out is for debugging.
    if (m_name)
        qDebug("Timer '%s' elapsed.", m_name);
    emit elapsed();
    // Also stops a timer that its own handler restarted.
    m_remaining = -1;
    return true;
}
