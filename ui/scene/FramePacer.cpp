/*
 * Keeps the time at which the next frame is due: frameStarted() moves it on and delayMs() turns it
 * into a wait.
 */
#include "ui/scene/FramePacer.h"

#include <algorithm>

namespace {

const qint64 NS_PER_SECOND = 1000000000;
const qint64 NS_PER_MS = 1000000;

} // namespace

FramePacer::FramePacer(int maxFrameRate) : m_maxFrameRate(std::max(0, maxFrameRate)) {}

void FramePacer::setMaxFrameRate(int rate)
{
    m_maxFrameRate = std::max(0, rate);
    m_due = -1;
}

void FramePacer::frameStarted(qint64 now)
{
    if (m_maxFrameRate == 0)
        return;
    const qint64 interval = NS_PER_SECOND / m_maxFrameRate;
    // At 60 frames a second the interval is 16666666 ns: a frame 2 ms late keeps the grid, one 20
    // ms late restarts it.
    if (m_due < 0 || now - m_due >= interval || m_due - now > interval)
        m_due = now;
    m_due += interval;
}

int FramePacer::delayMs(qint64 now) const
{
    if (m_maxFrameRate == 0 || m_due < 0 || now >= m_due)
        return 0;
    // Rounded up: a timer that fires early would paint before the frame is due.
    return int((m_due - now + NS_PER_MS - 1) / NS_PER_MS);
}
