/*
 * Checks what a zone load does while it is under way: that the view keeps painting with progress,
 * that the terrain starts uploading early, and that a load can be cancelled or ended by closing
 * the window. A generated stress world, written once for the suite, gives a load long enough to be
 * caught in the middle. The tests start it through the scene, let the event loop run, and gather
 * stages, frame counts and signals in handlers to compare afterwards.
 */
#include "ModalAnswer.h"
#include "UiTestSupport.h"
#include "ZoneAssets.h"
#include "ZoneViewerRig.h"
#include "game/actors/CharacterActor.h"
#include "game/model/AssetLoadState.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneLoader.h"
#include "game/zone/ZoneTerrain.h"
#include "tools/stress-world/StressWorld.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/GotoZoneDialog.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QEvent>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The stress world's zone at its smallest: large enough that reading it takes many frames.
class ZoneLoadingTest : public ZoneViewerRig
{
protected:
    static void SetUpTestSuite()
    {
        // Written once and shared, as the tests only read it. The outcome is kept in s_written for
        // SetUp() to assert, so that a failed write fails each test.
        s_stress = new QTemporaryDir();
        StressWorld world(s_stress->path(), StressWorld::sizeAt(1));
        s_written = s_stress->isValid() && world.write();
    }

    static void TearDownTestSuite()
    {
        delete s_stress;
        s_stress = nullptr;
    }

    void SetUp() override
    {
        ZoneViewerRig::SetUp();
        ASSERT_TRUE(s_written);
        // Frames as fast as they come, so that every pause of the load gets one.
        m_window->viewport()->setMaxFrameRate(0);
    }

    void loadStressZone()
    {
        m_window->viewport()->makeCurrent();
        scene()->loadZone(s_stress->path(), StressWorld::zoneName());
    }

    static QTemporaryDir *s_stress;
    static bool s_written;
};

QTemporaryDir *ZoneLoadingTest::s_stress = nullptr;
bool ZoneLoadingTest::s_written = false;

struct PaintedFrame
{
    ZoneLoader::Stage stage;
    QString progressText;
    float fraction;
};

// Records, as each paint of the viewport ends, the loader's stage and the progress that the
// scene built for that frame.
class FrameRecorder : public QObject
{
public:
    FrameRecorder(ZoneScene *scene, ZoneLoader *loader) : m_scene(scene), m_loader(loader) {}

    std::vector<PaintedFrame> frames;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // sendEvent() below comes back through this filter. m_inside lets that second pass go on
        // to the viewport; without it the filter would call itself without end.
        if (event->type() != QEvent::Paint || m_inside)
            return QObject::eventFilter(watched, event);
        m_inside = true;
        QCoreApplication::sendEvent(watched, event);
        m_inside = false;
        const ProgressElement &progress = m_scene->progress();
        // The paint is over by now, so the progress is that of the frame just drawn. The event has
        // been delivered, and returning true keeps Qt from painting a second time.
        frames.push_back({m_loader->stage(), progress.text, progress.fraction});
        return true;
    }

private:
    ZoneScene *m_scene;
    ZoneLoader *m_loader;
    bool m_inside = false;
};

TEST_F(ZoneLoadingTest, TheViewPaintsEveryStageWithItsProgressWhileAZoneLoads)
{
    FrameRecorder recorder(scene(), zone()->loader());
    m_window->viewport()->installEventFilter(&recorder);
    const std::vector<PaintedFrame> &frames = recorder.frames;
    std::vector<ZoneLoader::Stage> stages;
    std::vector<size_t> framesAtStage;
    // Each stage change notes how many frames were painted so far. If reading starts at 0 frames
    // and terrain at 12, the 12 in between belong to reading, so a count that does not grow
    // betrays a stage without a frame.
    QObject::connect(zone()->loader(), &ZoneLoader::stageChanged, [&](ZoneLoader::Stage stage) {
        stages.push_back(stage);
        framesAtStage.push_back(frames.size());
    });

    loadStressZone();
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(zone()->isLoaded());
    ASSERT_TRUE(player()->isInZone());

    const std::vector<ZoneLoader::Stage> expected = {
        ZoneLoader::ReadingArchives, ZoneLoader::BuildingTerrain, ZoneLoader::PlacingObjects,
        ZoneLoader::Characters, ZoneLoader::Idle};
    ASSERT_EQ(stages, expected);
    // Stops one short of the end, since Idle has no later stage to compare with.
    for (size_t i = 0; i + 1 < framesAtStage.size(); i++) {
        SCOPED_TRACE(ZoneLoader::stageText(stages[i]).toStdString());
        EXPECT_GT(framesAtStage[i + 1], framesAtStage[i]) << "no frame was painted in the stage";
    }
    // Carried over from stage to stage, so the bar may not fall back at a stage boundary either.
    float lastFraction = 0.0f;
    for (ZoneLoader::Stage stage : {ZoneLoader::ReadingArchives, ZoneLoader::BuildingTerrain,
                                    ZoneLoader::PlacingObjects, ZoneLoader::Characters}) {
        SCOPED_TRACE(ZoneLoader::stageText(stage).toStdString());
        int shown = 0;
        for (const PaintedFrame &frame : frames) {
            if (frame.stage != stage)
                continue;
            shown++;
            EXPECT_EQ(frame.progressText, ZoneLoader::stageText(stage));
            EXPECT_GE(frame.fraction, lastFraction);
            EXPECT_LE(frame.fraction, 1.0f);
            lastFraction = frame.fraction;
        }
        EXPECT_GT(shown, 0);
    }
    // Once loaded, the bar is gone.
    ASSERT_TRUE(paintFrame(m_window->viewport()));
    EXPECT_FALSE(scene()->progress().isShown());
}

// The terrain is built while the objects and characters are still to come, and the frames
// that show the rest of the load already send it to the GPU.
TEST_F(ZoneLoadingTest, TheTerrainGoesUpWhileTheRestOfTheZoneLoads)
{
    qint64 loadingFramesAfterTerrain = 0;
    AssetLoadState terrainWhenLoaded = Unloaded;
    QObject::connect(zone()->loader(), &ZoneLoader::stageChanged, [&](ZoneLoader::Stage stage) {
        // Holds the viewport's frame total at first; the loaded handler turns it into the
        // difference. With 40 frames at this point and 55 at the end, 15 were painted in between.
        if (stage == ZoneLoader::PlacingObjects)
            loadingFramesAfterTerrain = m_window->viewport()->framesPainted();
    });
    QObject::connect(zone(), &Zone::loaded, [&] {
        loadingFramesAfterTerrain =
            m_window->viewport()->framesPainted() - loadingFramesAfterTerrain;
        // Read at the signal itself, because frames painted afterwards may finish the upload.
        // Neither Loaded nor Unloaded means that it was caught part way.
        terrainWhenLoaded = zone()->terrain()->state();
    });
    loadStressZone();
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(zone()->isLoaded());
    ASSERT_GT(loadingFramesAfterTerrain, 0);
    EXPECT_NE(terrainWhenLoaded, Loaded);
    EXPECT_NE(terrainWhenLoaded, Unloaded);
}

TEST_F(ZoneLoadingTest, AGoToDuringALoadCancelsIt)
{
    const ZoneInfo second = ZoneAssets::zone(1);
    QStringList loaded;
    // The cancelled load must report neither success nor failure, so the list holds the second
    // zone alone and the failure spy stays empty.
    QObject::connect(zone(), &Zone::loaded, [&] { loaded << zone()->info().shortName; });
    QSignalSpy failed(zone(), &Zone::loadFailed);
    ModalAnswer<GotoZoneDialog> answer([&](GotoZoneDialog *d) {
        d->setDestZoneID(second.zoneID);
        d->accept();
    });
    loadStressZone();
    // Returns once the dialog is closed, which ModalAnswer's timer brings about from within the
    // dialog's own event loop.
    m_window->gotoZone();
    ASSERT_EQ(answer.count(), 1);
    ASSERT_TRUE(zone()->isLoading());
    ASSERT_TRUE(waitForLoad());

    EXPECT_EQ(loaded, QStringList({second.shortName}));
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(zone()->id(), second.zoneID);
    EXPECT_TRUE(player()->isInZone());
    EXPECT_TRUE(m_window->viewport()->animation());
}

TEST_F(ZoneLoadingTest, QuittingDuringALoadEndsCleanly)
{
    QSignalSpy loaded(zone(), &Zone::loaded);
    loadStressZone();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->viewport()->animation(); }, 30000));
    ASSERT_TRUE(zone()->isLoading());
    ASSERT_TRUE(m_window->close());
    // The window clears the game as it goes: the worker is told to stop, and the game waits
    // for it when it goes at the end of the test.
    m_window.reset();
    EXPECT_FALSE(zone()->isLoading());
    // Gives anything already queued by the stopped load its chance to arrive; it must not bring up
    // the loaded signal after all.
    QCoreApplication::processEvents();
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_FALSE(zone()->isLoaded());
}

} // namespace
