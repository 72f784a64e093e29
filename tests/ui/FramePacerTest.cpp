/*
 * Feeds a FramePacer clock times made up by the tests, so pacing is checked without sleeping. A
 * caller reports each painted frame with frameStarted() and asks delayMs() how many whole
 * milliseconds to wait from a given time. The rate in force depends on the cap, the background
 * rate and whether the pacer is active.
 */
#include "ui/scene/FramePacer.h"

#include <QVector>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Clock times are in nanoseconds, a million to the millisecond, while delayMs() answers in
// milliseconds.
const qint64 MS = 1000000;

// Paints as the viewport does: each frame at the first millisecond the pacer allows, from a
// stepped clock; returns the frame times.
QVector<qint64> paintFrames(FramePacer &pacer, qint64 start, qint64 end)
{
    QVector<qint64> frames;
    qint64 now = start;
    while (now < end) {
        frames.append(now);
        pacer.frameStarted(now);
        // The paint time below is a minimum step too: with a delay of 0 the clock would otherwise
        // stand still and the loop would not end.
        now += std::max<qint64>(pacer.delayMs(now), 0) * MS;
        // The paint itself takes 2 ms.
        now = std::max(now, frames.last() + 2 * MS);
    }
    return frames;
}

TEST(FramePacerTest, HoldsTheAverageRateToTheCap)
{
    const struct
    {
        int rate;
        int framesInASecond;
    } cases[] = {{60, 60}, {30, 30}, {144, 144}, {1000, 500}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        FramePacer pacer(c.rate);
        const QVector<qint64> frames = paintFrames(pacer, 5 * MS, 5 * MS + 1000 * MS);
        // One frame of tolerance covers the rounding to whole milliseconds: at 144 a second, steps
        // of 7 ms instead of 6.94 give 143 frames.
        EXPECT_NEAR(frames.size(), c.framesInASecond, 1);
        for (int i = 1; i < frames.size(); i++)
            ASSERT_GE(frames[i] - frames[i - 1], 2 * MS);
    }
}

TEST(FramePacerTest, WaitsOnlyForTheRestOfTheInterval)
{
    FramePacer pacer(60);
    EXPECT_EQ(pacer.delayMs(0), 0) << "the first frame is never held back";
    pacer.frameStarted(100 * MS);
    // The interval is 16.67 ms and the rest of it is rounded up, so a frame does not come early:
    // at 110 ms, 6.67 ms remain and the answer is 7; at 117 ms the interval is over.
    const struct
    {
        qint64 now;
        int delay;
    } cases[] = {{100 * MS, 17}, {101 * MS, 16}, {110 * MS, 7},
                 {116 * MS, 1},  {117 * MS, 0},  {500 * MS, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(pacer.delayMs(c.now), c.delay) << c.now / MS;

    // A late frame starts a new grid instead of a burst of catch-up frames.
    pacer.frameStarted(500 * MS);
    EXPECT_EQ(pacer.delayMs(500 * MS), 17);
    // A clock that jumps back does not stall the frames.
    pacer.frameStarted(10 * MS);
    EXPECT_EQ(pacer.delayMs(10 * MS), 17);
}

TEST(FramePacerTest, ZeroOrANegativeRateDoesNotWait)
{
    for (const int rate : {0, -1}) {
        FramePacer pacer(rate);
        // A negative rate reads back as 0, which stands for no cap.
        EXPECT_EQ(pacer.maxFrameRate(), 0);
        pacer.frameStarted(10 * MS);
        EXPECT_EQ(pacer.delayMs(10 * MS), 0);
    }
    FramePacer pacer(60);
    pacer.frameStarted(10 * MS);
    // The new rate also applies to the wait after a frame that has already started.
    pacer.setMaxFrameRate(0);
    EXPECT_EQ(pacer.delayMs(10 * MS), 0);
}

TEST(FramePacerTest, TheBackgroundTakesTheLowerOfTheTwoRates)
{
    // A cap of 0 sets no limit, so the background rate of 15 holds alone. A background rate of -3
    // counts as 0 and pauses the pacer, so that case ends before its frames are counted.
    const struct
    {
        int maxRate;
        int backgroundRate;
        int framesInASecond;
    } cases[] = {{60, 15, 15}, {10, 15, 10}, {0, 15, 15}, {60, -3, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxRate);
        SCOPED_TRACE(c.backgroundRate);
        FramePacer pacer(c.maxRate, c.backgroundRate);
        EXPECT_TRUE(pacer.isActive());
        EXPECT_EQ(pacer.frameRate(), c.maxRate);
        pacer.setActive(false);
        EXPECT_EQ(pacer.backgroundFrameRate(), std::max(0, c.backgroundRate));
        EXPECT_EQ(pacer.paused(), c.backgroundRate <= 0);
        if (pacer.paused())
            continue;
        const QVector<qint64> frames = paintFrames(pacer, 5 * MS, 5 * MS + 1000 * MS);
        EXPECT_NEAR(frames.size(), c.framesInASecond, 1);
    }
}

TEST(FramePacerTest, PausedFramesStillComeAtTheCapAndActivationDoesNotWait)
{
    FramePacer pacer(60, 0);
    pacer.setActive(false);
    EXPECT_TRUE(pacer.paused());
    // What is asked for while paused is paced as in front.
    pacer.frameStarted(100 * MS);
    EXPECT_EQ(pacer.delayMs(100 * MS), 17);

    // Four frames a second make an interval of 250 ms. One millisecond after the frame 249 ms
    // would remain, or 16 at the front rate, yet activation drops the wait altogether.
    FramePacer background(60, 4);
    background.setActive(false);
    background.frameStarted(100 * MS);
    EXPECT_EQ(background.delayMs(100 * MS), 250);
    background.setActive(true);
    EXPECT_FALSE(background.paused());
    EXPECT_EQ(background.delayMs(101 * MS), 0) << "the user who comes back sees a frame at once";
}

} // namespace
