/*
 * Checks that loading a zone in the background behaves as loading it inline: the same stages and
 * signals in the same order, the same failures, and no trace of a load that was cancelled. The
 * fixture records every zone signal and loader stage as text in one list, and the tests compare
 * that list. Background results arrive through the event loop, so a test must wait with
 * waitForLoad or qWaitFor before it looks at them. The remaining tests interrupt a load by another
 * load, by unloading, or by destroying the game.
 */
#include "IsolatedSettings.h"
#include "TestZone.h"

#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneLoader.h"
#include "game/zone/ZoneTerrain.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An upper bound for a load that hangs; the waits end as soon as their condition holds.
const int LOAD_TIMEOUT_MS = 30000;

// The zone's signals and the loader's stages in one list, in the order they came.
class ZoneLoaderTest : public testing::Test
{
protected:
    // Also called by the test that destroys its game, to make a new one, so it must set zone again
    // and connect to the new objects.
    void SetUp() override
    {
        ASSERT_TRUE(assets.isValid());
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        zone = game->zone();
        QObject::connect(zone, &Zone::loading, [this] { events << "loading"; });
        QObject::connect(zone, &Zone::loaded,
                         [this] { events << "loaded " + zone->info().shortName; });
        QObject::connect(zone, &Zone::loadFailed,
                         [this](QString name) { events << "loadFailed " + name; });
        QObject::connect(
            zone->loader(), &ZoneLoader::stageChanged,
            [this](ZoneLoader::Stage stage) { events << "stage " + ZoneLoader::stageText(stage); });
    }

    // Runs the event loop until the load has ended, well or badly, and returns false only on
    // timeout. A true result does not mean that the zone was loaded; callers check that
    // separately.
    bool waitForLoad()
    {
        return QTest::qWaitFor([this] { return !zone->isLoading(); }, LOAD_TIMEOUT_MS);
    }

    // The events without the stages, for tests in which the stages passed depend on where a load
    // was stopped. The space in the prefix also catches the last stage, whose text is empty.
    QStringList zoneSignals() const
    {
        QStringList result;
        for (const QString &event : events) {
            if (!event.startsWith("stage "))
                result << event;
        }
        return result;
    }

    IsolatedSettings settings;
    QTemporaryDir assets;
    // Before the game, which still signals while it is destroyed.
    QStringList events;
    std::unique_ptr<Game> game;
    Zone *zone = nullptr;
};

TEST_F(ZoneLoaderTest, TheStagesComeInOrderInTheBackgroundAsInline)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
    // The last entry is the stage after the work, with an empty text; it comes only after loaded
    // has been signalled.
    const QStringList expected = {"stage Reading archives",
                                  "loading",
                                  "stage Building terrain",
                                  "stage Placing objects",
                                  "stage Characters",
                                  "loaded qeynos",
                                  "stage "};
    for (bool inBackground : {false, true}) {
        SCOPED_TRACE(inBackground ? "in the background" : "inline");
        events.clear();
        if (inBackground) {
            zone->startLoad(assets.path(), QString("qeynos"));
            // Only the reading has begun when the call returns.
            EXPECT_TRUE(zone->isLoading());
            // The zone counts as loading and not as loaded until the event loop has delivered the
            // results.
            EXPECT_FALSE(zone->isLoaded());
            EXPECT_EQ(zone->loader()->stage(), ZoneLoader::ReadingArchives);
            ASSERT_TRUE(waitForLoad());
        } else {
            ASSERT_TRUE(zone->load(assets.path(), QString("qeynos")));
        }
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(zone->isLoaded());
        EXPECT_FALSE(zone->isLoading());
        EXPECT_EQ(zone->terrain()->regionCount(), 3u);
        EXPECT_EQ(zone->lights().size(), 3);
        EXPECT_EQ(zone->soundTriggers().size(), 2);
        // The zone is reused for the second round, which must start from an unloaded one to give
        // the same events. The list is cleared at the top of each round, so signals from here are
        // not counted.
        zone->unload();
    }
}

TEST_F(ZoneLoaderTest, EveryFailureOfTheReadingIsReportedAsInline)
{
    struct Case
    {
        const char *name;
        std::function<void(ZoneArchiveWriter &)> damage;
        // Whether the loading signal comes before the failure. Without an archive the load fails
        // before that signal; in the other cases the archive opens and something in it is wrong.
        bool started;
    };
    const Case cases[] = {
        {"missing archive", nullptr, false},
        {"missing main file", [](ZoneArchiveWriter &w) { w.setWriteMainWld(false); }, true},
        {"two region trees", [](ZoneArchiveWriter &w) { w.setRegionTreeCount(2); }, true},
        {"missing lights", [](ZoneArchiveWriter &w) { w.setWriteLightsWld(false); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so that no file of an earlier case can make up for a missing
        // one.
        QTemporaryDir caseDir;
        ASSERT_TRUE(writeDamagedStripZone(caseDir.path(), "qeynos", c.damage));
        events.clear();
        zone->startLoad(caseDir.path(), QString("qeynos"));
        ASSERT_TRUE(waitForLoad());
        QStringList expected;
        if (c.started)
            expected << "loading";
        expected << "loadFailed qeynos";
        EXPECT_EQ(zoneSignals(), expected);
        // A failed load, too, must end in the empty stage.
        EXPECT_EQ(events.last(), "stage ");
        EXPECT_FALSE(zone->isLoaded());
        zone->unload();
    }
}

// The objects and the characters are read beside the zone's own files, but a zone that fails
// still fails at the same stage, once, as when everything is read in turn.
TEST_F(ZoneLoaderTest, AFailureBesideTheZonesOwnFilesIsReportedAsInline)
{
    struct Case
    {
        const char *name;
        std::function<void(ZoneArchiveWriter &)> damage;
    };
    const Case cases[] = {
        {"missing object archive", [](ZoneArchiveWriter &w) { w.setWriteObjectArchive(false); }},
        {"missing objects file", [](ZoneArchiveWriter &w) { w.setWriteObjectsWld(false); }},
        {"terrain and objects both broken",
         [](ZoneArchiveWriter &w) {
             w.setRegionTreeCount(2);
             w.setWriteObjectArchive(false);
         }},
        {"objects and lights both missing",
         [](ZoneArchiveWriter &w) {
             w.setWriteObjectsWld(false);
             w.setWriteLightsWld(false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        ASSERT_TRUE(writeDamagedStripZone(caseDir.path(), "harbour", c.damage));
        events.clear();
        EXPECT_FALSE(zone->load(caseDir.path(), QString("harbour")));
        // The inline load serves as the model: its whole list, stages included, is kept and
        // compared with that of the background load.
        const QStringList inlineEvents = events;
        EXPECT_EQ(zoneSignals().filter("loadFailed"), QStringList({"loadFailed harbour"}));
        // Unloading comes before the list is cleared, so that nothing it signals gets into the
        // comparison.
        zone->unload();
        events.clear();
        zone->startLoad(caseDir.path(), QString("harbour"));
        ASSERT_TRUE(waitForLoad());
        EXPECT_EQ(events, inlineEvents);
        EXPECT_FALSE(zone->isLoaded());
        zone->unload();
    }
}

// A load dropped at any point, even while the files beside the zone's own are still read, is
// waited for whole by the inline load that follows, and signals nothing after it.
TEST_F(ZoneLoaderTest, AnInlineLoadWaitsForEveryWorkerOfTheLoadItCancels)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "harbour"));
    ASSERT_TRUE(writeStripZone(assets.path(), "harbour2"));
    for (ZoneLoader::Stage stage : {ZoneLoader::ReadingArchives, ZoneLoader::BuildingTerrain,
                                    ZoneLoader::PlacingObjects, ZoneLoader::Characters}) {
        SCOPED_TRACE(ZoneLoader::stageText(stage).toStdString());
        // Set before the inline load starts. That load passes through the same stages and calls
        // the handler again, which would otherwise start loads within loads without end.
        bool loadedInline = false;
        // The inline load runs inside the stage signal of the load it cancels, the hardest place
        // to drop one. Trying each stage in turn covers a cancel before, between and after the
        // parts that are read side by side.
        const QMetaObject::Connection cancelling =
            QObject::connect(zone->loader(), &ZoneLoader::stageChanged, [&](ZoneLoader::Stage now) {
                if (now == stage && !loadedInline) {
                    loadedInline = true;
                    EXPECT_TRUE(zone->load(assets.path(), QString("harbour2")));
                }
            });
        events.clear();
        zone->startLoad(assets.path(), QString("harbour"));
        // Both conditions are needed: the first shows that the chosen stage was reached, the
        // second that no load is left running.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return loadedInline && !zone->isLoading(); }, LOAD_TIMEOUT_MS));
        // The handler refers to local variables of this round, so it must be gone before they are.
        QObject::disconnect(cancelling);
        // Whatever the dropped load had queued for this thread comes now, and is ignored.
        QCoreApplication::processEvents();
        // The full list is compared because "loaded harbour" is also the beginning of "loaded
        // harbour2"; a stray signal of the dropped load would be a second entry.
        EXPECT_EQ(zoneSignals().filter("loaded"), QStringList({"loaded harbour2"}));
        EXPECT_TRUE(zoneSignals().filter("loadFailed").isEmpty());
        EXPECT_FALSE(zone->isLoading());
        EXPECT_EQ(zone->info().shortName, "harbour2");
        EXPECT_EQ(zone->terrain()->regionCount(), 3u);
        EXPECT_EQ(zone->lights().size(), 3);
        zone->unload();
    }
}

TEST_F(ZoneLoaderTest, ASecondLoadCancelsTheFirstWhereverItIs)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos2"));
    struct Case
    {
        const char *name;
        // The first load runs until this holds, then the second is started.
        std::function<bool()> until;
    };
    const Case cases[] = {
        {"while reading", [] { return true; }},
        {"while building",
         [this] { return zone->loader()->stage() >= ZoneLoader::BuildingTerrain; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        zone->startLoad(assets.path(), QString("qeynos"));
        ASSERT_TRUE(QTest::qWaitFor(c.until, LOAD_TIMEOUT_MS));
        // If the first load had already ended, the rest would pass without any cancelling having
        // taken place.
        ASSERT_TRUE(zone->isLoading());
        zone->startLoad(assets.path(), QString("qeynos2"));
        ASSERT_TRUE(waitForLoad());
        // The first never loads, and no failure is reported for it.
        EXPECT_FALSE(zoneSignals().contains("loaded qeynos"));
        // The filter looks for "loaded" anywhere in an entry; neither "loading" nor "loadFailed"
        // contains it.
        EXPECT_EQ(zoneSignals().filter("loaded").size(), 1);
        EXPECT_TRUE(zoneSignals().filter("loadFailed").isEmpty());
        EXPECT_EQ(events.last(), "stage ");
        EXPECT_TRUE(zone->isLoaded());
        EXPECT_EQ(zone->info().shortName, "qeynos2");
        EXPECT_EQ(zone->terrain()->regionCount(), 3u);
        zone->unload();
    }
}

TEST_F(ZoneLoaderTest, TheZoneOnItsWayIsNotStartedAgain)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
    zone->startLoad(assets.path(), QString("qeynos"));
    // A second request for the zone already being loaded leaves the running load alone. Had it
    // been cancelled and started anew, "loading" could appear twice in the list.
    zone->startLoad(assets.path(), QString("qeynos"));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(zoneSignals(), QStringList({"loading", "loaded qeynos"}));
}

TEST_F(ZoneLoaderTest, UnloadingStopsALoadInProgress)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos2"));
    zone->startLoad(assets.path(), QString("qeynos"));
    zone->unload();
    // Holds as soon as unload returns, without the event loop having run.
    EXPECT_FALSE(zone->isLoading());
    // The worker reads one zone at a time: once the next one has loaded, whatever the first
    // could still have delivered has come.
    zone->startLoad(assets.path(), QString("qeynos2"));
    ASSERT_TRUE(waitForLoad());
    // The list was not cleared after the first load, so a late signal from it would still be found
    // here.
    EXPECT_FALSE(zoneSignals().contains("loaded qeynos"));
    EXPECT_TRUE(zoneSignals().contains("loaded qeynos2"));
}

TEST_F(ZoneLoaderTest, TheGameGoesCleanlyInTheMiddleOfALoad)
{
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));
    struct Case
    {
        const char *name;
        ZoneLoader::Stage stage;
    };
    // The first case stops while files are being read, the second when the zone is already partly
    // built from them.
    for (const Case &c : {Case{"while reading", ZoneLoader::ReadingArchives},
                          Case{"while building", ZoneLoader::PlacingObjects}}) {
        SCOPED_TRACE(c.name);
        // The first round uses the game from the fixture and destroys it; zone then points at
        // nothing until SetUp has made a new game.
        if (!game) {
            SetUp();
            events.clear();
        }
        zone->startLoad(assets.path(), QString("qeynos"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return zone->loader()->stage() >= c.stage; }, LOAD_TIMEOUT_MS));
        // Makes sure that the load is still running; otherwise destroying the game would test
        // nothing.
        ASSERT_TRUE(zone->isLoading());
        // The worker is stopped and waited for; what it read goes with it.
        game.reset();
        // The list outlives the game, so a loaded signal sent during its destruction would be seen
        // here as well.
        EXPECT_TRUE(zoneSignals().filter("loaded").isEmpty());
    }
}

} // namespace
