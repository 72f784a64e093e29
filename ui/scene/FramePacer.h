#ifndef TARVANE_UI_SCENE_FRAMEPACER_H
#define TARVANE_UI_SCENE_FRAMEPACER_H

#include <QtGlobal>

// Decides when the next frame may be painted so that repaints stay at or below a rate. Times
// are nanoseconds of a steady clock; the caller supplies them, so the decision does not
// depend on a real clock. Frames are due on a fixed grid, so the average rate is the cap even
// though timers only wait whole milliseconds; a frame that comes more than one interval late
// starts a new grid instead of letting a burst catch up. A window in the background is paced
// to the lower of its two rates.
class FramePacer
{
public:
    static constexpr int DEFAULT_MAX_FRAME_RATE = 60;
    static constexpr int DEFAULT_BACKGROUND_FRAME_RATE = 15;

    explicit FramePacer(int maxFrameRate = DEFAULT_MAX_FRAME_RATE,
                        int backgroundFrameRate = DEFAULT_BACKGROUND_FRAME_RATE);

    // Frames per second; 0 paints as fast as frames are asked for.
    int maxFrameRate() const { return m_maxFrameRate; }
    // A negative rate counts as 0.
    void setMaxFrameRate(int rate);
    // Frames per second while the window is not the active one; 0 paints only the frames that
    // something asks for, no continuous ones. A negative rate counts as 0.
    int backgroundFrameRate() const { return m_backgroundFrameRate; }
    void setBackgroundFrameRate(int rate);
    // Active until told otherwise; becoming active again lets the next frame come at once.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // The cap in force, 0 for none.
    int frameRate() const;
    // In the background with a background rate of 0: continuous frames stop.
    bool paused() const { return !m_active && m_backgroundFrameRate == 0; }

    // A frame starts painting at now.
    void frameStarted(qint64 now);
    // How many frames have started.
    qint64 framesStarted() const { return m_framesStarted; }
    // Milliseconds from now until the next frame is due; 0 when it may be painted at once.
    int delayMs(qint64 now) const;

private:
    int m_maxFrameRate;
    int m_backgroundFrameRate;
    bool m_active = true;
    // When the next frame is due; negative before the first frame.
    qint64 m_due = -1;
    qint64 m_framesStarted = 0;
};

#endif
