#include "network/time/Clock.h"

#include "tests/network/QtPrinters.h"

#include "core/log/Log.h"
#include "network/time/Timer.h"
#include "tests/network/DebugCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A clock whose own QTimer never fires during a test; ticks and time are
// driven by hand.
class ClockTest : public ::testing::Test
{
protected:
    ClockTest() : clock(3600 * 1000, &log)
    {
        clock.setTimeSource([this] { return now; });
    }

    void tick(int ms)
    {
        now += ms;
        QMetaObject::invokeMethod(&clock, "tick", Qt::DirectConnection);
    }

    int64_t now = 1000;
    Log log;
    Clock clock;
};

} // namespace

TEST_F(ClockTest, TimerFiresOnceWhenTheMeasuredTimeReachesItsInterval)
{
    Timer *timer = clock.create(5000, "Login timeout");
    QSignalSpy fired(timer, &Timer::elapsed);
    DebugCapture capture;
    timer->start();
    for (int i = 0; i < 499; ++i)
        tick(10);
    EXPECT_EQ(fired.count(), 0);
    EXPECT_TRUE(timer->active());
    tick(10);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(timer->active());
    // Which timer ran out is for the debug output, not the player's log.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_EQ(DebugCapture::messages(), QStringList{"Timer 'Login timeout' elapsed."});
    for (int i = 0; i < 1000; ++i)
        tick(10);
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(ClockTest, LateTicksAdvanceByTheRealTimeNotTheInterval)
{
    const struct
    {
        std::vector<int> ticks;
        int firedAt; // index of the tick that fires, -1 for none
    } cases[] = {
        {{4990, 9}, -1}, {{4990, 10}, 1}, {{6000}, 0}, {{0, 0, 0, 0}, -1}, {{2500, 2499, 1, 1}, 2},
    };
    for (const auto &c : cases) {
        Timer *timer = clock.create(5000, nullptr);
        QSignalSpy fired(timer, &Timer::elapsed);
        timer->start();
        int firedAt = -1;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            tick(c.ticks[i]);
            if (fired.count() == 1 && firedAt < 0)
                firedAt = int(i);
        }
        EXPECT_EQ(firedAt, c.firedAt) << c.ticks.size();
        EXPECT_LE(fired.count(), 1);
    }
}

TEST_F(ClockTest, UnnamedTimerFiresSilently)
{
    Timer *timer = clock.create(100, nullptr);
    QSignalSpy fired(timer, &Timer::elapsed);
    timer->start();
    tick(100);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ClockTest, RestartInsideTheHandlerStopsOnlyTheFiringTimer)
{
    Timer *self = clock.create(50, "self");
    Timer *other = clock.create(80, "other");
    QObject::connect(self, &Timer::elapsed, [self, other] {
        self->start();
        other->start();
    });
    self->start();
    tick(50);
    EXPECT_FALSE(self->active());
    EXPECT_TRUE(other->active());
    tick(29);
    EXPECT_TRUE(other->active());
    tick(1);
    EXPECT_FALSE(other->active());
}

TEST_F(ClockTest, StoppedTimersStayStoppedAndTimersCreatedInATickWaitForTheNext)
{
    Timer *stopped = clock.create(10, "stopped");
    QSignalSpy stoppedFired(stopped, &Timer::elapsed);
    Timer *created = nullptr;
    QObject::connect(&clock, &Clock::ticked, [this, &created] {
        if (!created) {
            created = clock.create(30, "created");
            created->start();
        }
    });
    tick(100);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->remaining(), 30);
    tick(20);
    EXPECT_EQ(created->remaining(), 10);
    for (int i = 0; i < 10; ++i)
        tick(100);
    EXPECT_FALSE(stopped->active());
    EXPECT_EQ(stoppedFired.count(), 0);
    EXPECT_EQ(stopped->remaining(), -1);
}

TEST_F(ClockTest, TickedFollowsTheTimers)
{
    Timer *timer = clock.create(10, nullptr);
    timer->start();
    QStringList order;
    QObject::connect(timer, &Timer::elapsed, [&order] { order << "elapsed"; });
    QObject::connect(&clock, &Clock::ticked, [&order] { order << "ticked"; });
    tick(10);
    EXPECT_EQ(order, QStringList({"elapsed", "ticked"}));
}

TEST_F(ClockTest, TimerMadeDirectlyIsNeverAdvanced)
{
    Timer timer(10, "direct", &clock);
    timer.start();
    tick(1000);
    EXPECT_TRUE(timer.active());
    EXPECT_TRUE(timer.update(10));
    EXPECT_FALSE(timer.active());
}

TEST(RealClockTest, QtTimerDrivesTicks)
{
    Clock clock(1, nullptr);
    QSignalSpy ticked(&clock, &Clock::ticked);
    EXPECT_TRUE(ticked.wait(5000));
}

TEST(RealClockTest, TimeSourceTakesTheTicksOverFromTheQtTimer)
{
    Clock clock(1, nullptr);
    int64_t now = 0;
    clock.setTimeSource([&now] { return now; });
    QSignalSpy ticked(&clock, &Clock::ticked);
    EXPECT_FALSE(ticked.wait(50));
}
