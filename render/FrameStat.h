#ifndef TARVANE_RENDER_FRAMESTAT_H
#define TARVANE_RENDER_FRAMESTAT_H

#include <QElapsedTimer>
#include <QString>
#include <QVector>

#include <memory>

// One named statistic: a ring of per-frame samples, walked backwards, averaged for display.
class FrameStat
{
public:
    enum Type
    {
        Counter = 0,
        WallTime = 1,
        CPUTime = 2,
        GPUTime = 3
    };

    // A GPU timer without the timer-query extension falls back to the CPU clock.
    FrameStat(QString name, int samples, Type type);
    virtual ~FrameStat();
    FrameStat(const FrameStat &) = delete;
    FrameStat &operator=(const FrameStat &) = delete;

    QString name() const { return m_name; }
    Type type() const { return m_type; }

    float current() const;
    void setCurrent(float value);

    void beginTime();
    void endTime();
    // Closes the sample in progress and opens the next one.
    void next();
    // Mean of the completed samples; 0 with fewer than two filled.
    float average() const;
    void clear();

private:
    QString m_name;
    QVector<float> m_samples;
    Type m_type;
    bool m_queryActive = false;
    std::unique_ptr<QElapsedTimer> m_timer;
    unsigned m_query = 0;
    int m_current = 0;
    int m_count = 0;
    double m_cpuStart = 0.0;
};

#endif
