/*
 * Covers what a character actor does with its spawn record, and how it chooses animations, skins
 * and held items. The first tests build a bare actor around a null first argument and read the
 * result as soon as the setters return. The fixture tests load the arena zone, create characters
 * through its actor collection and mostly step the movement loop before they read anything. Many
 * tests run a table of cases under SCOPED_TRACE, so a failure names its case; where cases share
 * the player, they have to put back what they changed.
 */
#include "ArenaTest.h"

#include "core/animation/Animation.h"
#include "core/catalogue/CharacterInfo.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/material/WLDMaterialSlot.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/pack/GamePacks.h"
#include "game/pack/ObjectPack.h"
#include "render/MaterialMap.h"

#include <functional>

namespace {

using CharacterArena::spawn;

// Digits are dropped wherever they stand and each underscore turns into one space, with no
// trimming afterwards. So orc_pawn05_ loses its 05 but keeps the space made from the last
// underscore, and the expected name ends in a blank.
TEST(CharacterActorName, UnderscoresBecomeSpacesAndDigitsGo)
{
    const struct
    {
        const char *record;
        const char *display;
    } cases[] = {
        {"a_rat00", "a rat"},
        {"Guard_Tam12", "Guard Tam"},
        {"orc_pawn05_", "orc pawn "},
        {"Mira", "Mira"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.record);
        CharacterActor actor(nullptr, false);
        SpawnInfo info;
        info.name = c.record;
        actor.setInfo(info);
        EXPECT_EQ(actor.name(), QString(c.display));
    }
}

TEST(CharacterActorMovement, AnimationValueFollowsForwardSpeed)
{
    // The value is the size of the forward speed, so backing gives the same positive 38 as
    // running, and sideways movement alone gives 0. Appearance 110 holds the character still,
    // while 111 forces the walking speed even though walking is off in that case.
    const struct
    {
        const char *name;
        bool isPlayer;
        unsigned spawnType;
        bool walking;
        int straight;
        int sideways;
        int appearance;
        short value;
    } cases[] = {
        // Player speeds are doubled, and players move at 19 units per speed unit.
        {"player walking", true, 0, true, 1, 0, 100, 19},
        {"player running", true, 0, false, 1, 0, 100, 38},
        {"player backing", true, 0, false, -1, 0, 100, 38},
        {"non-player running", false, 1, false, 1, 0, 100, 9},
        {"sideways only", true, 0, false, 0, 1, 100, 0},
        {"sitting", true, 0, false, 1, 0, 110, 0},
        {"crouching walks", true, 0, false, 1, 0, 111, 19},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CharacterActor actor(nullptr, c.isPlayer);
        SpawnInfo info;
        info.spawnType = c.spawnType;
        // A walking player gets 0.5 * 2 * 19 = 19 and a running one 1.0 * 2 * 19 = 38. A
        // non-player's speed is not doubled and its factor is 9.5, so running gives 9.5, which is
        // expected as 9 because the value is a whole number.
        info.walkSpeed = 0.5f;
        info.runSpeed = 1.0f;
        actor.setInfo(info);
        actor.handleAppearance(CharacterActor::AppearanceEvent, unsigned(c.appearance));
        actor.setWalking(c.walking);
        actor.setMovementSideways(c.sideways);
        actor.setMovementStraight(c.straight);
        // No frame has run, so the setters themselves must keep the animation value up to date.
        EXPECT_EQ(actor.currentState().animation, c.value);
    }
}

TEST(CharacterActorEvents, DeathMakesCorpsesAndUnknownCodesChangeNothing)
{
    // Type 0 has to become corpse type 2 and type 1 corpse type 3, so both living types are run
    // through the same steps.
    for (unsigned type : {0u, 1u}) {
        SCOPED_TRACE(type);
        CharacterActor actor(nullptr, false);
        SpawnInfo info;
        info.spawnType = type;
        info.state.velocity = vec3(1, 2, 3);
        info.state.headingDelta = 4.0f;
        actor.setInfo(info);
        EXPECT_FALSE(actor.isCorpse());
        // The first call passes a known event with an unknown appearance, the second an unknown
        // event with a small parameter. Both must leave the appearance at Standing and the spawn
        // type as it was.
        actor.handleAppearance(CharacterActor::AppearanceEvent, 0x42);
        actor.handleAppearance(CharacterActor::SpawnEventType(7), 1);
        EXPECT_EQ(actor.appearance(), int(CharacterActor::Standing));
        EXPECT_EQ(actor.info().spawnType, type);

        actor.handleAppearance(CharacterActor::DeathEvent, 0);
        EXPECT_EQ(actor.info().spawnType, type == 1 ? 3u : 2u);
        EXPECT_TRUE(actor.isCorpse());
        // Death also clears the movement set up above, velocity (1, 2, 3) and heading change 4, so
        // that a corpse neither drifts nor turns.
        EXPECT_TRUE(vecNear(actor.currentState().velocity, vec3()));
        EXPECT_EQ(actor.currentState().headingDelta, 0.0f);
    }
}

TEST(CharacterActorState, ServerVelocitiesAreScaledBySpawnType)
{
    for (unsigned type : {0u, 1u, 3u}) {
        SCOPED_TRACE(type);
        CharacterActor actor(nullptr, false);
        SpawnInfo info;
        info.spawnType = type;
        actor.setInfo(info);
        SpawnState state;
        state.velocity = vec3(1, -2, 0);
        actor.setState(state);
        // The spawn type in the record picks the factor, not the constructor's flag, which is
        // false for all three actors. A velocity of (1, -2, 0) becomes (19, -38, 0) for type 0 and
        // (9.5, -19, 0) for types 1 and 3.
        const float factor = type == 0 ? 19.0f : 9.5f;
        EXPECT_TRUE(vecNear(actor.currentState().velocity, vec3(factor, -2 * factor, 0)));
    }
}

class CharacterAnimationTest : public ArenaTest
{};

// The first condition of the choice that holds decides, with a non-player's value halved.
TEST_F(CharacterAnimationTest, ChoiceFollowsMovementAndAppearance)
{
    const struct
    {
        const char *name;
        bool isPlayer;
        // Puts the actor into the state under test; the loop runs frames after it and then
        // compares the animation's code and whether it loops.
        std::function<void(CharacterActor *)> setup;
        const char *code;
        bool loops;
    } cases[] = {
        {"standing", true, [](CharacterActor *) {}, "P01", true},
        {"walking", true,
         [](CharacterActor *a) {
             a->setWalking(true);
             a->setMovementStraight(1);
         },
         "L01", true},
        {"running", true, [](CharacterActor *a) { a->setMovementStraight(1); }, "L02", true},
        {"airborne", false, [](CharacterActor *a) { a->setJumping(true); }, "L04", true},
        {"player at 30", true,
         [](CharacterActor *a) {
             SpawnState s = a->currentState();
             s.animation = 30;
             a->setState(s);
         },
         "L02", true},
        {"non-player at 30", false,
         [](CharacterActor *a) {
             SpawnState s = a->currentState();
             // Halved, this counts as 15, which is a walk, where the same 30 makes a player run.
             s.animation = 30;
             a->setState(s);
         },
         "L01", true},
        {"non-player at 90", false,
         [](CharacterActor *a) {
             SpawnState s = a->currentState();
             // Halved, this is still 45, enough for L03, where a player's 30 gives L02.
             s.animation = 90;
             a->setState(s);
         },
         "L03", true},
        {"appearance 105", false,
         [](CharacterActor *a) { a->handleAppearance(CharacterActor::AppearanceEvent, 105); },
         "P05", false},
        {"appearance 110", false,
         [](CharacterActor *a) { a->handleAppearance(CharacterActor::AppearanceEvent, 110); },
         "P02", false},
        {"appearance 111", false,
         [](CharacterActor *a) { a->handleAppearance(CharacterActor::AppearanceEvent, 111); },
         "L06", true},
        {"appearance 115", false,
         [](CharacterActor *a) { a->handleAppearance(CharacterActor::AppearanceEvent, 115); },
         "D05", false},
        {"dead", false,
         [](CharacterActor *a) { a->handleAppearance(CharacterActor::DeathEvent, 0); }, "D05",
         false},
        {"one-shot before appearance", false,
         [](CharacterActor *a) {
             // Appearance 110 alone would give P02, as in the case further up. Setting it first
             // shows that a requested one-shot takes precedence over the appearance.
             a->handleAppearance(CharacterActor::AppearanceEvent, 110);
             a->handleAnimation(1, 8);
         },
         "C05", false},
    };
    // Half the capsule's height is where a character stands on the floor at height 0, so the
    // player is not falling while its cases run.
    enterPlayer(vec3(5, 5, CharacterArena::CAPSULE_HEIGHT * 0.5f));
    unsigned id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CharacterActor *actor = player;
        // Each non-player case gets a fresh actor with its own spawn id, so no appearance, death
        // or one-shot leaks from one case into the next.
        if (!c.isPlayer)
            actor = actors->createActor(spawn(id++, 1, vec3(3, 3, 3)));
        c.setup(actor);
        run(2);
        ASSERT_NE(actor->animation(), nullptr);
        EXPECT_EQ(CharacterInfo::findAnimationName(actor->currentAnimation()), QString(c.code));
        EXPECT_EQ(actor->animation()->name(), QString(c.code));
        EXPECT_EQ(actor->animationLoops(), c.loops);
        // The player is shared by its cases, so its movement input is cleared after each one.
        // Otherwise the running case would still be walking and show L01. The animation value of
        // 30 is not put back, which is harmless only while no player case comes after it.
        if (c.isPlayer) {
            player->setWalking(false);
            player->setMovementStraight(0);
        }
    }
}

TEST_F(CharacterAnimationTest, DeathHoldsTheLastFrame)
{
    enterPlayer(vec3(5, 5, CharacterArena::CAPSULE_HEIGHT * 0.5f));
    for (unsigned type : {0u, 1u}) {
        SCOPED_TRACE(type);
        // Adding the type keeps the spawn ids apart: 10 and 11.
        CharacterActor *actor = actors->createActor(spawn(10 + type, type, vec3(3, 3, 3)));
        actor->handleAppearance(CharacterActor::DeathEvent, 0);
        // Sixty steps are one second, well past the 0.4 s that the four frames last. An animation
        // that looped would have wrapped round to about 0.2 s by then, so the time checked below
        // tells holding from looping.
        run(60);
        EXPECT_EQ(actor->info().spawnType, type == 1 ? 3u : 2u);
        EXPECT_EQ(CharacterInfo::findAnimationName(actor->currentAnimation()), QString("D05"));
        // Four frames at ten a second: the last one starts at 0.3 s.
        EXPECT_TRUE(near(float(actor->animTime()), 0.3f, 1e-5f));
    }
}

TEST_F(CharacterAnimationTest, OneShotEndsAfterItsLastFrame)
{
    enterPlayer(vec3(5, 5, CharacterArena::CAPSULE_HEIGHT * 0.5f));
    CharacterActor *actor = actors->createActor(spawn(20, 1, vec3(3, 3, 3)));
    actor->handleAnimation(1, 3);
    run(2);
    EXPECT_EQ(CharacterInfo::findAnimationName(actor->currentAnimation()), QString("C03"));
    // Half a second more outlasts the 0.4 s one-shot, so the choice has to be back at the standing
    // animation without anybody cancelling it.
    run(30);
    EXPECT_EQ(CharacterInfo::findAnimationName(actor->currentAnimation()), QString("P01"));
}

class CharacterSkinTest : public ArenaTest
{};

// Players wear each slot's own equipment; non-players wear their head material on the head and
// their chest material everywhere else.
TEST_F(CharacterSkinTest, BodyPartsTakeTheSkinOfTheirEquipment)
{
    const struct
    {
        const char *name;
        // Corpse types 2 and 3 follow the living types 0 and 1. Equipment 1 on the legs alone
        // tells the two rules apart: a player corpse shows skin 1 there, while a non-player corpse
        // ignores it and takes the chest's 0.
        unsigned spawnType;
        unsigned head, chest, legs;
        unsigned headSkin, chestSkin, legsSkin;
    } cases[] = {
        {"player", 0, 0, 1, 0, 0, 1, 0},
        {"player corpse", 2, 0, 0, 1, 0, 0, 1},
        {"non-player", 1, 0, 1, 0, 0, 1, 1},
        {"non-player corpse", 3, 0, 0, 1, 0, 0, 0},
    };
    enterPlayer(vec3(5, 5, 3));
    run(1);
    // The indices expected below are looked up in this palette, so the test relies on the other
    // humans using the same model as the player.
    WLDMaterialPalette *palette = player->model()->mainMesh()->palette();
    // Material indices exist once the palette has its array, as after the first upload.
    palette->createArray();
    // Gives -1 when no slot has the name; the assertions below stop the test before that could be
    // used as an index.
    const auto slotIndex = [palette](const char *name) {
        for (int i = 0; i < palette->materialSlots().size(); i++) {
            if (palette->materialSlots()[i]->name() == name)
                return i;
        }
        return -1;
    };
    const int head = slotIndex("HE01"), chest = slotIndex("CH01"), legs = slotIndex("LG01");
    ASSERT_GE(head, 0);
    ASSERT_GE(chest, 0);
    ASSERT_GE(legs, 0);
    WLDMaterialSlot *chestSlot = palette->materialSlots()[chest];
    // If both skins of the chest had the same material index, the comparisons in the loop would
    // pass whichever skin was chosen.
    ASSERT_NE(palette->findMaterialIndex(chestSlot, 0), palette->findMaterialIndex(chestSlot, 1));

    unsigned id = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpawnInfo info = spawn(id++, c.spawnType, vec3(3, 3, 3));
        info.equipment[Head] = c.head;
        info.equipment[Chest] = c.chest;
        info.equipment[Legs] = c.legs;
        CharacterActor *actor = actors->createActor(info);
        // Skins are chosen during a frame, so the map is read only after one has run.
        run(1);
        ASSERT_NE(actor->materialMap(), nullptr);
        const MaterialMap *map = actor->materialMap();
        // The map has one entry for each palette slot, in the same order, which lets a slot's
        // index serve as its index in the map too.
        ASSERT_EQ(map->count(), unsigned(palette->materialSlots().size()));
        const struct
        {
            int slot;
            unsigned skin;
        } expected[] = {{head, c.headSkin}, {chest, c.chestSkin}, {legs, c.legsSkin}};
        for (const auto &e : expected) {
            SCOPED_TRACE(palette->materialSlots()[e.slot]->name().toStdString());
            EXPECT_EQ(map->mappingAt(unsigned(e.slot)),
                      palette->findMaterialIndex(palette->materialSlots()[e.slot], e.skin));
        }
    }
}

// Adds an object pack with one held item to the arena. An item number is matched to a model by
// name, so 15 finds IT15 in this pack.
class CharacterEquipmentTest : public ArenaTest
{
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        // The archive has to be on disk before loadObjects() opens it on the next line.
        ASSERT_TRUE(CharacterArena::writeEquipment(assets.path()));
        sword = host.packs()->loadObjects(assets.path() + "/gequip.s3d");
        ASSERT_NE(sword, nullptr);
    }

    ObjectPack *sword = nullptr;
};

// Primary shows in the right hand and Secondary in the left. The record keeps the item number for
// any slot set here, whether or not a model appears.
TEST_F(CharacterEquipmentTest, HandsHoldItemsOtherSlotsDoNot)
{
    CharacterActor *actor = actors->createActor(spawn(5, 1, vec3(3, 3, 3)));
    actor->setEquip(Primary, 15, 0xFF00FF00);
    ASSERT_NE(actor->equipActor(CharacterActor::RightPoint), nullptr);
    EXPECT_TRUE(actor->equipActor(CharacterActor::RightPoint)->isEquipment());
    EXPECT_EQ(actor->equipActor(CharacterActor::RightPoint)->mesh(), sword->models().value("IT15"));
    EXPECT_EQ(actor->info().equipment[Primary], 15u);
    EXPECT_EQ(actor->info().equipmentColors[Primary], 0xFF00FF00u);

    actor->setEquip(Secondary, 15, 0);
    EXPECT_NE(actor->equipActor(CharacterActor::LeftPoint), nullptr);
    actor->setEquip(Chest, 15, 0);
    EXPECT_EQ(actor->info().equipment[Chest], 15u);

    // Item 0 empties just the hand it is set for; the left hand must still hold its own item.
    actor->setEquip(Primary, 0, 0);
    EXPECT_EQ(actor->equipActor(CharacterActor::RightPoint), nullptr);
    EXPECT_NE(actor->equipActor(CharacterActor::LeftPoint), nullptr);
    // An item no pack has leaves the hand empty but is still worn in the record.
    actor->setEquip(Primary, 99, 0);
    EXPECT_EQ(actor->equipActor(CharacterActor::RightPoint), nullptr);
    EXPECT_EQ(actor->info().equipment[Primary], 99u);
}

TEST_F(CharacterEquipmentTest, HeldItemFollowsItsAttachmentPoint)
{
    const float rest = CharacterArena::CAPSULE_HEIGHT * 0.5f;
    enterPlayer(vec3(5, 5, rest), 90.0f, 15);
    run(3);
    // This fixture runs only the movement loop, so the player is put among the visible actors by
    // hand before the attachment points and the held item are brought up to date.
    actors->addVisibleActors({player});
    actors->updateVisible(GameUpdate{now, STEP});

    EXPECT_GE(player->attachTrack(CharacterActor::RightPoint), 0);
    // The player's model is scaled by 1.33 and turned by its heading about z.
    const vec3 &r = CharacterArena::R_POINT_REST;
    // Turning by 90 degrees takes (x, y) to (-y, x), so the rest position (0.5, -0.25, 1.5)
    // becomes (0.25, 0.5, 1.5). Scaled by 1.33, that is an offset of about (0.33, 0.67, 2.0) from
    // the player.
    const vec3 expected = player->location() + vec3(-r.y, r.x, r.z) * 1.33f;
    EXPECT_TRUE(vecNear(player->attachPosition(CharacterActor::RightPoint), expected));
    EXPECT_TRUE(vecNear(player->tagPos(),
                        player->attachPosition(CharacterActor::HeadPoint) + vec3(0, 0, 1)));

    ObjectActor *item = player->equipActor(CharacterActor::RightPoint);
    ASSERT_NE(item, nullptr);
    // The item sits at the player's own location and carries the point's unturned, unscaled offset
    // as its inner translation. Its model matrix applies scale and heading to that offset, which
    // is why the origin ends up at the attachment point.
    EXPECT_TRUE(vecNear(item->location(), player->location()));
    EXPECT_TRUE(vecNear(item->innerTranslation(), r));
    EXPECT_TRUE(vecNear(item->scale(), vec3(1.33f, 1.33f, 1.33f)));
    EXPECT_TRUE(vecNear(item->modelMatrix().map(vec3()), expected));
}

TEST_F(ArenaTest, TagStandsOverTheHeadOrAboveTheTopOfAModelWithoutOne)
{
    const float rest = CharacterArena::CAPSULE_HEIGHT * 0.5f;
    const vec3 position(5, 5, rest);
    // The player's model is scaled by 1.33.
    const struct
    {
        const char *model;
        unsigned gender;
        bool hasHead;
        // Height above the player's location before the gap of 1 is added: 2 * 1.33 = 2.66 with a
        // head point, and 2.5 * 1.33 = 3.325 from the top of the mesh without one.
        float height;
    } cases[] = {{"HUM", 0, true, CharacterArena::HEAD_POINT_REST.z * 1.33f},
                 {"HUF", 1, false, CharacterArena::HUF_TOP * 1.33f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        // The entry steps are spelled out because enterPlayer() has no way to set the gender,
        // which selects the model.
        SpawnInfo info = CharacterArena::spawn(1, 0, position);
        info.gender = c.gender;
        actors->spawnPlayer(info);
        player->move(position, 90.0f);
        player->setHeading(90.0f);
        zone->camera()->setPlayer(player);
        zone->playerEntry();
        run(3);
        actors->addVisibleActors({player});
        actors->updateVisible(GameUpdate{now, STEP});
        ASSERT_NE(player->model(), nullptr);
        // A negative track means that the model has no such point.
        EXPECT_EQ(player->attachTrack(CharacterActor::HeadPoint) >= 0, c.hasHead);
        const vec3 at = player->location();
        EXPECT_TRUE(vecNear(player->tagPos(), vec3(at.x, at.y, at.z + c.height + 1.0f)));
        // The next case enters the zone again as the other gender, so the player has to leave
        // first.
        zone->playerExit();
    }
}

TEST_F(CharacterEquipmentTest, LeavingTheZoneDropsHeldItems)
{
    enterPlayer(vec3(5, 5, 3));
    CharacterActor *actor = actors->createActor(spawn(5, 1, vec3(3, 3, 3)));
    actor->setEquip(Primary, 15, 0);
    ASSERT_NE(actor->equipActor(CharacterActor::RightPoint), nullptr);
    EXPECT_TRUE(actor->isInZone());
    // The actor object is still there after this call and is read below; what goes is its item,
    // its model and its spawn id, which falls back to 0.
    actor->leftZone();
    EXPECT_EQ(actor->equipActor(CharacterActor::RightPoint), nullptr);
    EXPECT_FALSE(actor->isInZone());
    EXPECT_EQ(actor->spawnID(), 0u);
    EXPECT_EQ(actor->model(), nullptr);
}

} // namespace
