#ifndef TARVANE_NETWORK_CLOCK_H
#define TARVANE_NETWORK_CLOCK_H

#include <QElapsedTimer>
#include <QObject>
#include <QVector>

#include <cstdint>
#include <functional>

class Log;
class QTimer;
class Timer;

// Ticks every interval milliseconds: advances each timer it created by the
// real time since the previous tick, then emits ticked().
class Clock : public QObject
{
    Q_OBJECT

public:
    // Milliseconds on a monotonic scale.
    using TimeSource = std::function<int64_t()>;

    Clock(unsigned int interval, Log *log, QObject *parent = nullptr);

    Timer *create(int interval, const char *name);
    Log *log() const { return m_log; }
    unsigned int interval() const { return m_interval; }
    // Milliseconds since the clock started, from its time source.
    int64_t now() const;
    // Replaces the real time with another source, so that tests can drive
    // time; the next tick measures from the source's current value. Whoever
    // drives the time then drives the ticks too: the clock's own timer stops,
    // so no tick sends packets between two steps of the test.
    void setTimeSource(TimeSource source);

signals:
    void ticked();

private slots:
    void tick();

private:
    Log *m_log;
    QTimer *m_timer;
    QElapsedTimer m_elapsed;
    unsigned int m_interval;
    QVector<Timer *> m_timers;
    TimeSource m_source;
    int64_t m_lastTick;
};

#endif
