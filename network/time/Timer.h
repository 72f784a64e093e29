#ifndef TARVANE_NETWORK_TIMER_H
#define TARVANE_NETWORK_TIMER_H

#include <QObject>

class Clock;

// A one-shot countdown advanced by the clock that created it.
class Timer : public QObject
{
    Q_OBJECT

public:
    // A timer made here directly is never advanced; use Clock::create.
    Timer(int interval, const char *name, Clock *clock);

    Clock *clock() const { return m_clock; }
    const char *name() const { return m_name; }
    int interval() const { return m_interval; }
    int remaining() const { return m_remaining; }

    void start();
    void clear();
    bool active() const { return m_remaining >= 0; }
    // Advances the timer by elapsedMs; true when it ran out and fired.
    bool update(int elapsedMs);

signals:
    void elapsed();

private:
    Clock *m_clock;
    const char *m_name;
    int m_remaining;
    int m_interval;
};

#endif
