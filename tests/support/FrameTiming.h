#ifndef TARVANE_TESTS_SUPPORT_FRAMETIMING_H
#define TARVANE_TESTS_SUPPORT_FRAMETIMING_H

// Clocks and a paint counter for the benchmarks that time whole frames of a window.

#include <QEvent>
#include <QObject>

#include <ctime>

inline double cpuMs(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The whole process, the driver's rasteriser threads included.
inline double processCpuMs()
{
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}

// The thread of the event loop, which runs the scene and the painter.
inline double mainThreadCpuMs()
{
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// Counts the paint events the viewport receives: each one draws a frame and swaps it.
class PaintCounter : public QObject
{
public:
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_count++;
        return QObject::eventFilter(watched, event);
    }

private:
    int m_count = 0;
};

#endif
