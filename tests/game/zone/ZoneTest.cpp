/*
 * Loads and unloads generated zones and checks what the zone reports and keeps: its signals, its
 * record of catalogue values, its lights, sound triggers and bounds, and its state after a
 * failure. The fixture appends each signal to one list of strings, which tests compare in exact
 * order and clear between steps. The record starts from the catalogue, gets values derived from
 * the terrain where the catalogue has none, and is then overridden by the user's values that the
 * host supplies. The last test uses a host that takes no such values.
 */
#include "IsolatedSettings.h"
#include "TestZone.h"
#include "tests/support/TestPackHost.h"

#include "core/sound/SoundTrigger.h"
#include "game/actors/ZoneActors.h"
#include "game/collision/CollisionWorld.h"
#include "game/core/LocalZoneHost.h"
#include "game/world/OctreeIndex.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "tests/support/VecNear.h"
#include "tools/assetkit/TextureWriter.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

class ZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zone = host.zone();
        // These lambdas have no receiver object, so they run directly inside load() and unload(),
        // and they stay connected for as long as the zone lives.
        QObject::connect(zone, &Zone::loading, [this] { events << "loading"; });
        QObject::connect(zone, &Zone::loaded, [this] { events << "loaded"; });
        QObject::connect(zone, &Zone::loadFailed,
                         [this](QString name) { events << "loadFailed " + name; });
        QObject::connect(zone, &Zone::unloading, [this] { events << "unloading"; });
        QObject::connect(zone, &Zone::unloaded, [this] { events << "unloaded"; });
    }

    QString dir() const { return assets.path(); }

    QTemporaryDir assets;
    // Before the host, whose zone still signals while it is destroyed.
    QStringList events;
    TestPackHost host;
    // Borrowed from the host, which destroys it.
    Zone *zone = nullptr;
};

TEST_F(ZoneTest, LoadsKitZoneWithSignalsInOrder)
{
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    EXPECT_FALSE(zone->isLoaded());

    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    EXPECT_EQ(events, QStringList({"loading", "loaded"}));
    EXPECT_TRUE(zone->isLoaded());
    // The number comes from the catalogue entry found by the short name; the archive is not asked
    // for it.
    EXPECT_EQ(zone->id(), 1);
    EXPECT_EQ(zone->info().longName, "South Qeynos");
    EXPECT_EQ(zone->terrain()->regionCount(), 3u);
    EXPECT_EQ(zone->terrain()->state(), Loaded);
    ASSERT_EQ(zone->soundTriggers().size(), 2);
    // The list counts from 0 while the trigger numbers count from 1.
    EXPECT_EQ(zone->soundTriggers()[1]->entry().triggerId, 2u);

    // The union of the three floors, one unit larger on every side.
    const AABox &bounds = zone->terrain()->bounds();
    EXPECT_TRUE(vecNear(bounds.low, vec3(-1, -1, -1)));
    EXPECT_TRUE(vecNear(bounds.high, vec3(31, 11, 1)));
    // The collision world must span the same box as the terrain, margin included.
    EXPECT_TRUE(vecNear(zone->collisionWorld()->worldSize().low, bounds.low));
    EXPECT_TRUE(vecNear(zone->collisionWorld()->worldSize().high, bounds.high));

    events.clear();
    zone->unload();
    EXPECT_EQ(events, QStringList({"unloading", "unloaded"}));
    EXPECT_FALSE(zone->isLoaded());
    // Unloading empties the terrain but keeps the object, so it may still be asked.
    EXPECT_EQ(zone->terrain()->regionCount(), 0u);
    EXPECT_TRUE(zone->lights().isEmpty());
    EXPECT_TRUE(zone->soundTriggers().isEmpty());
    // The record stays.
    EXPECT_EQ(zone->info().shortName, "qeynos");
}

TEST_F(ZoneTest, LightsKeepTheirPositionInTheFile)
{
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    ASSERT_EQ(zone->lights().size(), 3);
    const LightActor *third = zone->lights()[2];
    // The number is the light's position in the file counted from 0, so the third light has number
    // 2.
    EXPECT_EQ(third->lightID(), 2);
    EXPECT_EQ(third->type(), Actor::Light);
    EXPECT_EQ(third->zone(), nullptr);
    EXPECT_TRUE(vecNear(third->location(), vec3(25, 5, 4)));
    EXPECT_EQ(third->params().bounds.radius, 4.0f);
    EXPECT_TRUE(vecNear(third->params().color, vec3(0.75f, 0.5f, 1.0f)));
    // The box is the location plus and minus the radius of 4: x runs from 21 to 29, y from 1 to 9
    // and z from 0 to 8.
    EXPECT_TRUE(vecNear(third->boundsAA().low, vec3(21, 1, 0)));
    EXPECT_TRUE(vecNear(third->boundsAA().high, vec3(29, 9, 8)));
    // The search below casts an actor to LightActor when its type equals this constant, so the two
    // must agree.
    EXPECT_EQ(LightActor::Kind, Actor::Light);
    EXPECT_EQ(RegionActor::Kind, Actor::Region);

    // The lights are found in the zone's index by what they reach.
    OctreeIndex *index = zone->actors()->index();
    ASSERT_NE(index, nullptr);
    struct Case
    {
        vec3 centre;
        float radius;
        QVector<quint16> lights;
    };
    // The second sphere lies between two lights and must find both by their reach. The third has
    // its lowest point at z = 39, far above the reach of the lights.
    const Case cases[] = {
        {{25, 5, 4}, 0.5f, {2}}, {{10, 5, 4}, 3.5f, {0, 1}}, {{5, 5, 40}, 1.0f, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << ", " << c.centre.z);
        QVector<quint16> found;
        index->findVisible(
            Sphere(c.centre, c.radius),
            [](Actor *actor, void *out) {
                // The index hands over whatever actors it finds, so the type has to be checked
                // before the cast. The lambda captures nothing and gets its list through the
                // untyped pointer.
                if (actor->type() == LightActor::Kind)
                    static_cast<QVector<quint16> *>(out)->append(
                        static_cast<LightActor *>(actor)->lightID());
            },
            &found, true);
        // The order in which the index visits actors is not part of what is tested.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.lights);
    }
}

TEST_F(ZoneTest, ReloadingTheLoadedZoneOnlyReplacesItsRecord)
{
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    ZoneInfo info;
    ASSERT_TRUE(info.findByName("qeynos"));
    ASSERT_TRUE(zone->load(dir(), info));
    // Kept only to compare addresses: the same actor after the second load means that the terrain
    // was not built again.
    const RegionActor *region = zone->terrain()->regionActor(1);

    events.clear();
    // Changes a value but not the zone's identity, so the second load has to take over the new
    // record without a signal.
    info.longName = "Renamed";
    EXPECT_TRUE(zone->load(dir(), info));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(zone->info().longName, "Renamed");
    EXPECT_EQ(zone->terrain()->regionActor(1), region);

    // Once the zone is unloaded, the same record must lead to a full load; a matching record alone
    // is no reason to skip it.
    zone->unload();
    events.clear();
    EXPECT_TRUE(zone->load(dir(), info));
    EXPECT_EQ(events, QStringList({"loading", "loaded"}));
}

TEST_F(ZoneTest, ZonesOutsideTheCatalogueAreAlwaysLoadedAnew)
{
    ASSERT_TRUE(writeStripZone(dir(), "kitzonea"));
    ASSERT_TRUE(writeStripZone(dir(), "kitzoneb"));
    ASSERT_TRUE(zone->load(dir(), QString("kitzonea")));
    // Zones without a catalogue entry have number 0. The two zones here therefore share a number,
    // and equal numbers can't be taken to mean that the zone is already loaded.
    EXPECT_EQ(zone->id(), 0);
    EXPECT_EQ(zone->info().shortName, "kitzonea");

    events.clear();
    ASSERT_TRUE(zone->load(dir(), QString("kitzoneb")));
    // The old zone is taken down completely before the new one announces itself.
    EXPECT_EQ(events, QStringList({"unloading", "unloaded", "loading", "loaded"}));
    EXPECT_EQ(zone->info().shortName, "kitzoneb");
}

// One floor of 3800 x 2400 at height -30, under a catalogue row without rendering values.
bool writeWideZone(const QString &dir)
{
    ZoneArchiveWriter zone("highpass");
    ZoneArchiveWriter::Material rock;
    rock.name = "ROCK";
    rock.textures.append(TextureWriter::solidBmp(4, 4, qRgb(90, 90, 90)));
    zone.addMaterial(rock);
    // With a margin of one unit the box measures 3802 by 2402 and runs from z = -31 to z = -29,
    // which the derived values below build on.
    zone.addRegion(ZoneArchiveWriter::floorRegion(-1900, -1200, 1900, 1200, -30));
    zone.setRegionTree(ZoneArchiveWriter::stripTree(1, 0.0f, 10.0f));
    return zone.writeFile(dir);
}

TEST_F(ZoneTest, ZonesWithoutCatalogueValuesDeriveThemFromTheirExtent)
{
    ASSERT_TRUE(writeWideZone(dir()));
    ASSERT_TRUE(zone->load(dir(), QString("highpass")));
    EXPECT_EQ(zone->id(), 5);
    const ZoneInfo &info = zone->info();
    // A copy, because the later load of another zone changes the terrain's own bounds.
    const AABox bounds = zone->terrain()->bounds();
    const vec3 size = bounds.high - bounds.low;
    // The diagonal of the box seen from above, about 4497 here. Height plays no part in it.
    const float extent = std::sqrt(size.x * size.x + size.y * size.y);
    EXPECT_GT(extent, 4400.0f);
    EXPECT_EQ(info.skyType, 1u) << "the common sky";
    EXPECT_EQ(info.clipNear, 50.0f);
    EXPECT_FLOAT_EQ(info.clipFar, extent) << "the far plane sees across the zone";
    EXPECT_FLOAT_EQ(info.fogEnd, extent);
    EXPECT_FLOAT_EQ(info.fogStart, extent * 0.1f);
    EXPECT_FLOAT_EQ(info.fogDensity, 0.33f);
    EXPECT_EQ(info.fogColor.w, 1.0f);
    // The bottom of the box is at -31, so the limit is -131. In the same way the top at -29 puts
    // the starting height at 21.
    EXPECT_FLOAT_EQ(info.minimumZ, bounds.low.z - 100.0f) << "below the zone's floor";
    // The catalogue's safe point (the origin) lies above the floor's box: the player starts
    // above the zone's centre instead.
    EXPECT_TRUE(vecNear(info.safePosition,
                        vec3(bounds.center().x, bounds.center().y, bounds.high.z + 50.0f)));

    // A catalogued zone keeps its row.
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    // These values differ from anything derived from a strip 30 units long, so they show that a
    // filled row is left alone.
    EXPECT_EQ(zone->info().clipFar, 1200.0f);
    EXPECT_EQ(zone->info().fogStart, 100.0f);
    EXPECT_EQ(zone->info().minimumZ, -320.0f);
}

TEST_F(ZoneTest, TheUsersValuesOfAZoneOverrideItsOwn)
{
    ASSERT_TRUE(writeWideZone(dir()));
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    // Not numbers, out of range, or a near plane beyond the far one: ignored.
    host.zoneValues["highpass"] =
        QVariantMap{{"clipFar", 800}, {"skyType", 2},          {"fogRed", "0.25"},
                    {"safeZ", -10},   {"fogDensity", "thick"}, {"fogGreen", 7}};
    host.zoneValues["qeynos"] =
        QVariantMap{{"clipNear", 5000}, {"fogDensity", 0}, {"minimumZ", -900.5}};

    ASSERT_TRUE(zone->load(dir(), QString("highpass")));
    // A copy, which is why it is fetched again after the next load.
    ZoneInfo info = zone->info();
    // Replaces the derived far plane of about 4497, so the user's values take effect after the
    // derivation.
    EXPECT_EQ(info.clipFar, 800.0f);
    EXPECT_EQ(info.skyType, 2u);
    // Given as a string; text that reads as a number is accepted.
    EXPECT_EQ(info.fogColor.x, 0.25f);
    // Only the height was given, and it replaces that one part of the position.
    EXPECT_EQ(info.safePosition.z, -10.0f);
    // The text "thick" isn't a number, so the derived density stays.
    EXPECT_FLOAT_EQ(info.fogDensity, 0.33f);
    // 7 is out of range for a colour component, so the green value remains as it was.
    EXPECT_FLOAT_EQ(info.fogColor.y, 0.4f);

    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    info = zone->info();
    // 5000 would lie beyond this zone's far plane at 1200, so the near plane keeps its value.
    EXPECT_EQ(info.clipNear, 50.0f);
    EXPECT_EQ(info.clipFar, 1200.0f);
    // Zero is a valid value here and must not be mistaken for one that is missing.
    EXPECT_EQ(info.fogDensity, 0.0f);
    EXPECT_EQ(info.minimumZ, -900.5f);
    EXPECT_EQ(info.longName, "South Qeynos");
}

TEST_F(ZoneTest, MissingSoundTriggersLeaveTheListEmpty)
{
    // Writes the archive directly and not through writeStripZone(), whose zones come with two
    // triggers. The load must still succeed.
    ASSERT_TRUE(stripZone("qeynos").writeFile(dir()));
    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    EXPECT_TRUE(zone->soundTriggers().isEmpty());
}

TEST_F(ZoneTest, ZoneIsNoLongerLoadedWhenUnloadedIsEmitted)
{
    ASSERT_TRUE(writeStripZone(dir(), "qeynos"));
    ASSERT_TRUE(writeStripZone(dir(), "qeynos2"));
    ASSERT_TRUE(zone->load(dir(), QString("qeynos")));
    // Starts out true, so the test also fails if the handler doesn't run at all.
    bool loadedDuringSignal = true;
    bool reloaded = false;
    // Disconnects the handler before the locals go.
    QObject receiver;
    QObject::connect(zone, &Zone::unloaded, &receiver, [&] {
        loadedDuringSignal = zone->isLoaded();
        // The flag is set before the nested load, so the handler starts that load once, however
        // often the signal comes.
        if (!reloaded) {
            reloaded = true;
            zone->load(dir(), QString("qeynos2"));
        }
    });
    // The handler loads another zone before this call returns. unload() must therefore have
    // finished its own clearing when it emits the signal, or it would wipe out the new zone.
    zone->unload();
    EXPECT_FALSE(loadedDuringSignal);
    // The zone loaded from the handler stays loaded.
    EXPECT_TRUE(zone->isLoaded());
    EXPECT_EQ(zone->info().shortName, "qeynos2");
}

// One way to spoil an archive and the signals expected from it. The function changes the writer
// before the archive is written; the case of the missing archive has an empty one.
struct FailureCase
{
    const char *name;
    std::function<void(ZoneArchiveWriter &)> damage;
    // Whether the archive opened, so that loading() came first.
    bool started;
};

TEST_F(ZoneTest, EveryLoadFailureIsReported)
{
    const FailureCase cases[] = {
        {"missing archive", nullptr, false},
        {"missing main file", [](ZoneArchiveWriter &w) { w.setWriteMainWld(false); }, true},
        {"no region tree", [](ZoneArchiveWriter &w) { w.setRegionTreeCount(0); }, true},
        {"two region trees", [](ZoneArchiveWriter &w) { w.setRegionTreeCount(2); }, true},
        {"no regions",
         [](ZoneArchiveWriter &w) {
             // A fresh writer of the same name has no regions, but no tree either. The tree is set
             // again so that this case differs from the one without a region tree.
             w = ZoneArchiveWriter(w.zoneName());
             w.setRegionTree(ZoneArchiveWriter::stripTree(1, 0, 10));
         },
         true},
        {"missing lights", [](ZoneArchiveWriter &w) { w.setWriteLightsWld(false); }, true},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, so that no file from the previous one can be found.
        QTemporaryDir caseDir;
        ASSERT_TRUE(writeDamagedStripZone(caseDir.path(), "qeynos", c.damage));
        events.clear();
        EXPECT_FALSE(zone->load(caseDir.path(), QString("qeynos")));
        QStringList expected;
        // A missing archive fails before loading() is emitted, while the other cases fail after
        // it. The exact comparison also rules out a stray loaded().
        if (c.started)
            expected << "loading";
        expected << "loadFailed qeynos";
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(zone->isLoaded());
        // Unloading has to be possible after a failed load. It takes away what the attempt may
        // have left, and its signals are cleared before the next case is checked.
        zone->unload();
    }
}

} // namespace

// A zone of its own reads nothing the user stored: the settings hold a value for it, and it
// loads with the catalogue's.
TEST(LocalZoneHostTest, LoadsAZoneWithoutTheUsersSettingsOrAServer)
{
    IsolatedSettings settings;
    QSettings user(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    // 800 differs from the catalogue's 1200, so the value read at the end tells which source was
    // used.
    user.setValue("qeynos/clipFar", 800);
    // Writes the value out now, so that it is stored before the host and its zone exist.
    user.sync();
    QTemporaryDir assets;
    ASSERT_TRUE(writeStripZone(assets.path(), "qeynos"));

    LocalZoneHost host;
    // No server stands behind this host, so there is no object for player updates and callers must
    // expect null.
    EXPECT_EQ(host.playerUpdates(), nullptr);
    EXPECT_EQ(host.flags(), DefaultGameFlags);
    Zone *zone = host.zone();
    ASSERT_TRUE(zone->load(assets.path(), QString("qeynos")));
    EXPECT_EQ(zone->host(), &host);
    EXPECT_EQ(zone->terrain()->regionCount(), 3u);
    EXPECT_EQ(zone->soundTriggers().size(), 2);
    EXPECT_EQ(zone->info().clipFar, 1200.0f);
}
