/*
 * Tests how a zone keeps its characters and what becomes of them over its lifetime. An arena is
 * loaded by the fixture, characters are created from spawn records, movement steps run, and the
 * tests then look at the actor table, the terrain's region actors and the character packs. The
 * player is the special case: it outlives removal, exit and unloading, while its model and pack
 * come and go with the zone. Tests that change files on disk must unload and load again, because
 * the zone reads them when it loads.
 */
#include "ArenaTest.h"

#include "core/sound/SoundTrigger.h"
#include "game/core/LocalZoneHost.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "game/zone/RegionActor.h"
#include "game/zone/ZoneTerrain.h"
#include "tools/assetkit/SoundTriggerWriter.h"

#include <QStringList>

namespace {

using CharacterArena::spawn;

// Adds nothing to ArenaTest; the name of its own just groups these tests.
class ZoneActorsTest : public ArenaTest
{};

// Steps run while a whole step is left over; the rest blends the last two steps.
TEST_F(ZoneActorsTest, FramesRunWholeStepsAndInterpolateTheRest)
{
    // At 60 steps a second, a frame of 0.04 s is 2.4 steps: two are run and 0.4 of a step stays in
    // the accumulator. A frame of 0.01 s is 0.6 of a step, so none runs. Three whole steps leave
    // nothing over.
    const struct
    {
        double frame;
        int steps;
        double alpha;
    } cases[] = {{0.04, 2, 0.4}, {0.01, 0, 0.6}, {0.05, 3, 0.0}};
    unsigned id = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        // A set of its own for each case, so the accumulator starts empty and no fraction carries
        // over from the case before.
        ZoneActors fresh(zone);
        CharacterActor *walker = fresh.createActor(spawn(id++, 1, vec3()));
        SpawnState state;
        state.velocity = vec3(1, 0, 0);
        walker->setState(state);
        // A velocity of 1 moves the walker 9.5 units a second, about 0.158 units a step.
        const float perStep = 9.5f / 60.0f;
        fresh.update(GameUpdate{1.0, c.frame});
        EXPECT_TRUE(near(float(fresh.accumulator() * 60.0), float(c.alpha), 1e-4f));
        EXPECT_TRUE(near(walker->currentState().position.x, perStep * c.steps, 1e-5f));
        // The drawn place lies between the last two steps. For two steps and 0.4 left over that is
        // 0.158 * 0.6 + 0.317 * 0.4, about 0.222. With no step run both ends are the start, hence
        // the lower bound of 0.
        const float previous = perStep * std::max(c.steps - 1, 0);
        const float current = perStep * c.steps;
        EXPECT_TRUE(near(walker->location().x,
                         previous * float(1 - c.alpha) + current * float(c.alpha), 1e-4f));
    }
}

TEST_F(ZoneActorsTest, SpawnsAreKeptByIdentifierAndThePlayerIsNeverDeleted)
{
    EXPECT_EQ(actors->findActor(7), nullptr);
    // The second spawn with identifier 7 takes the place of the first, so the first pointer is not
    // used again after that.
    CharacterActor *first = actors->createActor(spawn(7, 1, vec3(1, 1, 1)));
    EXPECT_FALSE(first->isInZone());
    CharacterActor *second = actors->createActor(spawn(7, 1, vec3(2, 2, 2)));
    EXPECT_EQ(actors->findActor(7), second);
    EXPECT_EQ(actors->actors().size(), 1);

    // Characters made before the player enters join the zone with it; those made later are in the
    // zone at once.
    enterPlayer(vec3(5, 5, 3));
    EXPECT_TRUE(second->isInZone());
    CharacterActor *late = actors->createActor(spawn(8, 1, vec3(6, 6, 1)));
    EXPECT_TRUE(late->isInZone());
    EXPECT_EQ(actors->findActor(1), player);

    EXPECT_TRUE(actors->removeActor(8));
    EXPECT_FALSE(actors->removeActor(8));
    // Removing the player drops its table entry and reports success, but the object stays: the
    // player() pointer is unchanged and still in the zone.
    EXPECT_TRUE(actors->removeActor(1));
    EXPECT_EQ(actors->findActor(1), nullptr);
    EXPECT_EQ(actors->player(), player);
    EXPECT_TRUE(player->isInZone());
}

TEST_F(ZoneActorsTest, PlayerExitEmptiesTheZoneOfCharacters)
{
    int left = 0;
    QObject::connect(zone, &Zone::playerLeft, [&left] { left++; });
    enterPlayer(vec3(5, 5, 3));
    actors->createActor(spawn(9, 1, vec3(15, 5, 1)));
    // The steps put the two characters, at x 5 and x 15, into one region each, so there is
    // something for the exit to clear.
    run(2);
    RegionActor *first = zone->terrain()->regionActor(1);
    RegionActor *second = zone->terrain()->regionActor(2);
    ASSERT_EQ(first->characters().size(), 1);
    ASSERT_EQ(second->characters().size(), 1);
    ASSERT_NE(player->model(), nullptr);
    ASSERT_NE(player->shape(), nullptr);

    // Exit must also clear the region lists, which would otherwise keep pointers to characters
    // that have left the table.
    zone->playerExit();
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(actors->actors().isEmpty());
    EXPECT_FALSE(player->isInZone());
    EXPECT_EQ(player->model(), nullptr);
    EXPECT_EQ(player->shape(), nullptr);
    EXPECT_TRUE(first->characters().isEmpty());
    EXPECT_TRUE(second->characters().isEmpty());
}

TEST_F(ZoneActorsTest, UnloadingTakesThePlayerOutOfTheZoneFirst)
{
    // One list for the four signals records their order: unloading is announced while the player
    // is still in the zone, and unloaded comes after it has left.
    QStringList events;
    QObject::connect(zone, &Zone::playerEntered, [&events] { events << "playerEntered"; });
    QObject::connect(zone, &Zone::playerLeft, [&events] { events << "playerLeft"; });
    QObject::connect(zone, &Zone::unloading, [&events] { events << "unloading"; });
    QObject::connect(zone, &Zone::unloaded, [&events] { events << "unloaded"; });
    enterPlayer(vec3(5, 5, 3));
    actors->createActor(spawn(9, 1, vec3(15, 5, 1)));
    zone->unload();
    EXPECT_EQ(events, QStringList({"playerEntered", "unloading", "playerLeft", "unloaded"}));
    EXPECT_TRUE(actors->actors().isEmpty());
    EXPECT_FALSE(player->isInZone());
}

TEST_F(ZoneActorsTest, ZoneCharacterPacksComeFirstAndGoWithTheZone)
{
    ASSERT_EQ(actors->characterPacks().size(), 1);
    CharacterPack *pack = actors->characterPacks().first();
    EXPECT_EQ(pack->name(), QString("arena_chr.wld"));
    // The host's packs find the zone's pack by model name although their own list stays empty, so
    // the pack is found through the zone and not copied.
    EXPECT_EQ(host.packs()->findCharacterPack("HUM"), pack);
    EXPECT_TRUE(host.packs()->characterPacks().isEmpty());
    EXPECT_NE(actors->index(), nullptr);

    enterPlayer(vec3(5, 5, 3));
    run(1);
    EXPECT_EQ(player->pack(), pack);

    // The player outlives the pack, so unloading has to clear its model and pack pointers along
    // with the packs.
    zone->unload();
    EXPECT_TRUE(actors->characterPacks().isEmpty());
    EXPECT_EQ(host.packs()->findCharacterPack("HUM"), nullptr);
    EXPECT_EQ(actors->index(), nullptr);
    EXPECT_EQ(player->model(), nullptr);
    EXPECT_EQ(player->pack(), nullptr);

    // Loaded again, the character finds its model again.
    ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::ZONE)));
    enterPlayer(vec3(5, 5, 3));
    run(1);
    EXPECT_NE(player->model(), nullptr);
    EXPECT_EQ(player->pack(), actors->characterPacks().value(0));
}

TEST_F(ZoneActorsTest, CharactersWithoutAModelAreSimulatedButHaveNone)
{
    enterPlayer(vec3(5, 5, 3));
    SpawnInfo info = spawn(30, 1, vec3(3, 3, 3));
    // A race whose model no pack has.
    info.race = 2;
    CharacterActor *stranger = actors->createActor(info);
    SpawnState state = stranger->currentState();
    state.velocity = vec3(1, 0, 0);
    stranger->setState(state);
    // Six steps at 9.5 / 60 units carry it from x 3 to about 3.95, past the 3.5 checked below.
    run(6);
    EXPECT_EQ(stranger->model(), nullptr);
    EXPECT_EQ(stranger->shape(), nullptr);
    EXPECT_GT(stranger->currentState().position.x, 3.5f);
}

TEST_F(ZoneActorsTest, SoundTriggersAroundThePlayer)
{
    SoundTriggerWriter sounds;
    sounds.addTrigger(SoundTriggerWriter::entry(1, vec3(5, 5, 2), 4, 10, 11));
    sounds.addTrigger(SoundTriggerWriter::entry(2, vec3(15, 5, 2), 4, 20, 21));
    ASSERT_TRUE(sounds.writeFile(assets.path(), CharacterArena::ZONE));
    // The fixture has already loaded the zone without triggers, so the new file is seen only after
    // loading again.
    zone->unload();
    ASSERT_TRUE(zone->load(assets.path(), QString(CharacterArena::ZONE)));
    ASSERT_EQ(zone->soundTriggers().size(), 2);

    enterPlayer(vec3(5, 5, 2));
    // Without gravity the step leaves the player at the first trigger's own position, 10 units
    // from the second.
    host.setFlag(PlayerGravity, false);
    run(1);
    QVector<SoundTrigger *> found;
    zone->currentSoundTriggers(found);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], zone->soundTriggers()[0]);
}

} // namespace

// The packs search the loaded zone's character packs of a zone of its own, until it unloads.
TEST(LocalZoneHostPacksTest, TheZonesCharacterPacksAreSearchedUntilItUnloads)
{
    // Declared before the host, so the directory is removed after the host is gone.
    QTemporaryDir assets;
    ASSERT_TRUE(CharacterArena::write(assets.path()));
    LocalZoneHost host;
    EXPECT_TRUE(host.zoneCharacterPacks().isEmpty());
    ASSERT_TRUE(host.zone()->load(assets.path(), QString(CharacterArena::ZONE)));
    ASSERT_EQ(host.zoneCharacterPacks().size(), 1);
    EXPECT_EQ(host.zoneCharacterPacks(), host.zone()->actors()->characterPacks());
    EXPECT_EQ(host.packs()->findCharacterPack("HUM"), host.zoneCharacterPacks().first());
    host.zone()->unload();
    EXPECT_TRUE(host.zoneCharacterPacks().isEmpty());
    EXPECT_EQ(host.packs()->findCharacterPack("HUM"), nullptr);
}
