#include "ui/scene/FramePacer.h"

#include <algorithm>

namespace {

const qint64 NS_PER_SECOND = 1000000000;
const qint64 NS_PER_MS = 1000000;

} // namespace

FramePacer::FramePacer(int maxFrameRate, int backgroundFrameRate)
    : m_maxFrameRate(std::max(0, maxFrameRate)),
      m_backgroundFrameRate(std::max(0, backgroundFrameRate))
{}

void FramePacer::setMaxFrameRate(int rate)
{
    m_maxFrameRate = std::max(0, rate);
    m_due = -1;
}

void FramePacer::setBackgroundFrameRate(int rate)
{
    m_backgroundFrameRate = std::max(0, rate);
    m_due = -1;
}

void FramePacer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The frame due on the background's grid would make the returning user wait for it.
    m_due = -1;
}

int FramePacer::frameRate() const
{
    if (m_active || m_backgroundFrameRate == 0)
        return m_maxFrameRate;
    return m_maxFrameRate == 0 ? m_backgroundFrameRate
                               : std::min(m_maxFrameRate, m_backgroundFrameRate);
}

void FramePacer::frameStarted(qint64 now)
{
    m_framesStarted++;
    const int rate = frameRate();
    if (rate == 0)
        return;
    const qint64 interval = NS_PER_SECOND / rate;
    if (m_due < 0 || now - m_due >= interval || m_due - now > interval)
        m_due = now;
    m_due += interval;
}

int FramePacer::delayMs(qint64 now) const
{
    if (frameRate() == 0 || m_due < 0 || now >= m_due)
        return 0;
    // Rounded up: a timer that fires early would paint before the frame is due.
    return int((m_due - now + NS_PER_MS - 1) / NS_PER_MS);
}
