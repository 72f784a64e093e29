/*
 * Turns one repeating QTimer into measured steps: tick() reads now() and hands its difference from
 * m_lastTick to the timers made by create(), in creation order, so a late timeout loses no time.
 */
#include "network/time/Clock.h"

#include "network/time/Timer.h"

#include <QTimer>

#include <limits>

Clock::Clock(unsigned int interval, Log *log, QObject *parent)
    : QObject(parent), m_log(log), m_timer(new QTimer(this)), m_interval(interval), m_lastTick(0)
{
    connect(m_timer, &QTimer::timeout, this, &Clock::tick);
    m_timer->start(static_cast<int>(interval));
    m_elapsed.start();
}

Timer *Clock::create(int interval, const char *name)
{
    Timer *timer = new Timer(interval, name, this);
    m_timers.append(timer);
    return timer;
}

int64_t Clock::now() const
{
    if (m_source)
        return m_source();
    return m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
}

void Clock::setTimeSource(TimeSource source)
{
    m_source = std::move(source);
    m_lastTick = now();
    m_timer->stop();
}

void Clock::tick()
{
    int64_t dt = m_interval;
    if (m_source || m_elapsed.isValid()) {
        const int64_t current = now();
        dt = current - m_lastTick;
        m_lastTick = current;
    }
    // A source that steps back must not lengthen the countdowns.
    if (dt < 0)
        dt = 0;
    if (dt > std::numeric_limits<int>::max())
        dt = std::numeric_limits<int>::max();
    // Iterates over a copy because an elapsed() handler may call create(); a timer added that way
    // first advances on the next tick.
    const QVector<Timer *> timers = m_timers;
    for (Timer *timer : timers)
        timer->update(static_cast<int>(dt));
    emit ticked();
}
