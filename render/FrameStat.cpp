/*
 * Keeps one value per frame in a ring of samples. Timers run from beginTime() to endTime() and
 * store milliseconds, while counters are set directly. next() ends the frame by stepping to the
 * preceding slot, so average() finds completed samples in the slots after the current one. A GPU
 * timer gets its value only in next(), which fetches the query result.
 */
#include "render/FrameStat.h"

#include <GL/glew.h>

#include <algorithm>
#include <ctime>

namespace {

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

FrameStat::FrameStat(QString name, int samples, Type type)
    : m_name(std::move(name)), m_samples(std::max(samples, 1), 0.0f), m_type(type)
{
    m_current = m_samples.size() - 1;
    if (m_type == GPUTime) {
        if (GLEW_ARB_timer_query && glGenQueries)
            glGenQueries(1, &m_query);
        else
            m_type = CPUTime;
    } else if (m_type == WallTime) {
        m_timer = std::make_unique<QElapsedTimer>();
    }
}

FrameStat::~FrameStat()
{
    if (m_type == GPUTime && m_query != 0)
        glDeleteQueries(1, &m_query);
}

float FrameStat::current() const
{
    return m_samples[m_current];
}

void FrameStat::setCurrent(float value)
{
    m_samples[m_current] = value;
}

void FrameStat::beginTime()
{
    switch (m_type) {
    case GPUTime:
        if (!m_queryActive) {
            glBeginQuery(GL_TIME_ELAPSED, m_query);
            m_queryActive = true;
        }
        break;
    case CPUTime:
        m_cpuStart = cpuSeconds();
        break;
    case WallTime:
        m_timer->start();
        break;
    case Counter:
        break;
    }
}

void FrameStat::endTime()
{
    switch (m_type) {
    case GPUTime:
        if (m_queryActive)
            glEndQuery(GL_TIME_ELAPSED);
        break;
    case CPUTime:
        // A second begin and end pair within one frame replaces this value rather than adding to
        // it.
        m_samples[m_current] = float((cpuSeconds() - m_cpuStart) * 1000.0);
        break;
    case WallTime:
        m_samples[m_current] = float(m_timer->nsecsElapsed() * 1e-6);
        break;
    case Counter:
        break;
    }
}

void FrameStat::next()
{
    if (m_type == GPUTime && m_queryActive) {
        GLuint64 result = 0;
        // Asking for the result waits until the GPU has it, so this call can stall; it arrives in
        // nanoseconds.
        glGetQueryObjectui64v(m_query, GL_QUERY_RESULT, &result);
        m_samples[m_current] = float(double(result) / 1e6);
        m_queryActive = false;
    }
    const int length = m_samples.size();
    m_current = (m_current == 0) ? length - 1 : m_current - 1;
    m_count = std::min(m_count + 1, length);
    m_samples[m_current] = 0.0f;
}

float FrameStat::average() const
{
    if (m_count < 2)
        return 0.0f;
    const int length = m_samples.size();
    float sum = 0.0f;
    // Slot k = 0 is still in progress and is left out. With 4 slots, m_count 4 and m_current 1,
    // slots 2, 3 and 0 are summed and divided by 3.
    for (int k = 1; k < m_count; k++)
        sum += m_samples[(m_current + k) % length];
    return sum / float(m_count - 1);
}

void FrameStat::clear()
{
    m_samples.fill(0.0f);
    m_current = m_samples.size() - 1;
    m_count = 0;
}
