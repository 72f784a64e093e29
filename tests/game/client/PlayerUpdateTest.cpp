#include "ClientRig.h"
#include "tests/support/TestPackHost.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/message/MessageInfo.h"
#include "core/message/SendZonepointsMessage.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/client/GameClient.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/pack/GamePacks.h"
#include "game/zone/PlayerUpdateSink.h"
#include "game/zone/Zone.h"
#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"
#include "tools/testserver/TestOpcode.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const double STEP = 1.0 / Game::MOVEMENT_TICKS_PER_SEC;
const unsigned ZONE_POINT_ID = 123;
// Far enough from the zone line for seconds of running.
const float START_X = -400.0f;

quint16 opcodeOf(MessageID id)
{
    MessageInfo info;
    info.findByID(id);
    return info.code;
}

// The human model with a skeleton, so that characters get a collision capsule.
bool writeCharacters(const QString &assetDir)
{
    CharacterArchiveWriter writer;
    writer.addTexture("skin.bmp", TextureWriter::solidBmp(4, 4, qRgb(200, 150, 120)));
    CharacterArchiveWriter::Character human;
    human.code = "HUM";
    WldMaterialWriter::Material chest;
    chest.name = "HUMCH0001_MDF";
    chest.bitmaps = QStringList{"skin.bmp"};
    human.materials = {chest};
    WldGeometryWriter::MeshDef &mesh = human.mainMesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(0, 1)};
    mesh.normals = {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1)};
    mesh.polygonFlags = {0};
    mesh.indices = {0, 1, 2};
    mesh.materialGroups = {{1, 0}};
    mesh.vertexPieces = {{3, 0}};
    CharacterArchiveWriter::Bone root;
    root.part = "PE";
    root.pose = {BoneTransform(vec3(), vec4(0, 0, 0, 1))};
    human.bones = {root};
    human.boundingRadius = 3.0f;
    writer.addCharacter(human);
    return writer.writeArchive(assetDir + "/global_chr.s3d", "global_chr.wld");
}

// Two floors at height 0 side by side: region 1 for x < 0, region 2, a zone line, from x = 0.
bool writeZone(const QString &assetDir, const QString &zoneName)
{
    ZoneArchiveWriter writer(zoneName);
    ZoneArchiveWriter::Material floor;
    floor.name = "FLOOR";
    floor.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 128, 0)));
    writer.addMaterial(floor);
    ZoneArchiveWriter::Region inside = ZoneArchiveWriter::floorRegion(-500, -500, 0, 500, 0);
    inside.visibleRegions = {1, 2};
    writer.addRegion(inside);
    ZoneArchiveWriter::Region line = ZoneArchiveWriter::floorRegion(0, -500, 500, 500, 0);
    line.visibleRegions = {1, 2};
    writer.addRegion(line);
    writer.setRegionTree(ZoneArchiveWriter::stripTree(2, -500.0f, 500.0f));
    ZoneArchiveWriter::RegionType type;
    type.name = QString("DRNTP00001%1_ZONE").arg(ZONE_POINT_ID, 6, 10, QChar('0'));
    type.regions = {1};
    writer.addRegionType(type);
    return writer.writeFile(assetDir);
}

// The human and the two floors in the first catalogue zone, loaded into the packs and the
// zone of a host, with the player, spawn 7, entered at the position.
bool enterOfflinePlayer(const QString &assetDir, GamePacks *packs, Zone *zone, const vec3 &position)
{
    ZoneInfo zoneInfo;
    if (!zoneInfo.findByIndex(0) || !writeCharacters(assetDir) ||
        !writeZone(assetDir, zoneInfo.shortName) ||
        !packs->loadCharacters(assetDir + "/global_chr.s3d", QString(), true) ||
        !zone->load(assetDir, zoneInfo.shortName))
        return false;
    SpawnInfo info;
    info.spawnID = 7;
    info.race = 1;
    info.runSpeed = 1.0f;
    info.state.position = position;
    zone->actors()->spawnPlayer(info);
    zone->camera()->setPlayer(zone->player());
    zone->playerEntry();
    return true;
}

// What the zone hands over, with how much of the frame was still to be stepped and where the
// player stood at that moment.
class RecordingSink : public PlayerUpdateSink
{
public:
    struct Call
    {
        QString what;
        double unstepped;
        vec3 playerAt;
        SpawnState state;
    };

    void sendPlayerUpdate(unsigned short spawnID, const SpawnState &state) override
    {
        calls.append(Call{QString("state %1").arg(spawnID), actors->accumulator(),
                          actors->player()->currentState().position, state});
    }
    void changeZone(unsigned zonePointID) override
    {
        calls.append(Call{QString("zone point %1").arg(zonePointID), actors->accumulator(),
                          actors->player()->currentState().position, SpawnState()});
    }

    ZoneActors *actors = nullptr;
    QVector<Call> calls;
};

// The player in the rig's zone, the game's frames driven by hand on their own clock while
// the protocol clock steps along.
class PlayerUpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZoneInfo other;
        ASSERT_TRUE(other.findByIndex(1));
        ASSERT_TRUE(writeCharacters(rig.assets.path()));
        ASSERT_TRUE(writeZone(rig.assets.path(), rig.zoneName()));
        ASSERT_TRUE(rig.walkToCharacterSelection());
        rig.launcher.characters()->setCurrentIndex(0);
        rig.launcher.enterWorld();
        ASSERT_TRUE(rig.runToStage(eLaunchEnteredZone));
        // In place of whatever zone points the server sent while the zone loaded.
        SendZonepointsMessage points;
        ZonePoint point;
        point.pointID = ZONE_POINT_ID;
        point.zoneID = other.zoneID;
        points.points.append(point);
        rig.client()->handleZoneLoadMessage(points);

        player = rig.game->zone()->player();
        player->move(vec3(START_X, 0.0f, 2.0f), 0.0f);
        player->setHeading(0.0f);
        rig.game->zone()->camera()->setPlayer(player);
        // Lands on the floor, and sends its first update: a second has passed since none.
        ASSERT_EQ(run(60), 1);
        ASSERT_NE(player->shape(), nullptr);
        ASSERT_EQ(newUpdates(), 1);
    }

    // One frame, of one movement step unless told otherwise; returns whether the player sent an
    // update in it.
    bool frame(double dt = STEP)
    {
        const unsigned short tag = player->currentState().updateTag;
        now += dt;
        rig.game->zone()->actors()->update(GameUpdate{now, dt});
        rig.step();
        return player->currentState().updateTag != tag;
    }

    // Returns the number of updates sent.
    int run(int frames)
    {
        int updates = 0;
        for (int i = 0; i < frames; i++)
            updates += frame() ? 1 : 0;
        return updates;
    }

    bool runUntilSent(int maxFrames = 120)
    {
        for (int i = 0; i < maxFrames; i++) {
            if (frame())
                return true;
        }
        return false;
    }

    // What the server has received since the last call, once the sockets have been emptied.
    int newUpdates()
    {
        for (int i = 0; i < 5; i++)
            rig.step();
        const int count = rig.zone.count(eOpClientUpdate);
        const int result = count - sent;
        sent = count;
        return result;
    }

    ClientRig rig;
    CharacterActor *player = nullptr;
    double now = 10.0;
    int sent = 0;
};

} // namespace

TEST_F(PlayerUpdateTest, RunningSendsAtMostTenUpdatesASecond)
{
    // Frames of 0.03 s: a tenth of a second has passed after four of them, not after three.
    const double frameTime = 0.03;
    ASSERT_TRUE(runUntilSent());
    newUpdates();
    player->setMovementStraight(1);
    int updates = 0;
    int framesSinceSent = 0;
    for (int i = 0; i < 100; i++) {
        framesSinceSent++;
        if (!frame(frameTime))
            continue;
        updates++;
        EXPECT_GE(framesSinceSent, 4) << "frame " << i;
        framesSinceSent = 0;
    }
    // Running puts the player off the dead reckoning at every chance.
    EXPECT_EQ(updates, 25);
    EXPECT_EQ(newUpdates(), updates);
    EXPECT_GT(player->currentState().position.x, START_X + 60.0f);
    EXPECT_GE(rig.serverLogged(QString("spawn %1 at").arg(ZoneServer::FIRST_PLAYER_SPAWN_ID)),
              1 + updates);
}

TEST_F(PlayerUpdateTest, StandingStillSendsOnlyWhenTurnedOrAfterASecond)
{
    const struct
    {
        const char *name;
        float turn;
        int frames;
        int expected;
    } cases[] = {
        {"standing", 0.0f, 55, 0},
        {"small turn", 20.0f, 55, 0},
        {"large turn, too soon", 45.0f, 5, 0},
        {"large turn", 45.0f, 8, 1},
        {"a second has passed", 0.0f, 62, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(runUntilSent());
        newUpdates();
        player->setHeading(player->currentState().heading + c.turn);
        EXPECT_EQ(run(c.frames), c.expected);
        EXPECT_EQ(newUpdates(), c.expected);
    }
}

TEST_F(PlayerUpdateTest, WalkingIntoAZoneLineAsksToChangeZones)
{
    const quint16 zoneChange = opcodeOf(MessageID::ZoneChange);
    player->move(vec3(-10.0f, 0.0f, player->currentState().position.z), 0.0f);
    run(5);
    EXPECT_FALSE(rig.client()->isChangingZones());

    player->setMovementStraight(1);
    for (int i = 0; i < 60 && !rig.client()->isChangingZones(); i++)
        frame();
    ASSERT_TRUE(rig.client()->isChangingZones());
    // The capsule's foot reaches the line first.
    EXPECT_GT(player->currentState().position.x, -2.0f);
    EXPECT_LT(player->currentState().position.x, 2.0f);
    // Still touching the line while the request is out.
    run(3);
    EXPECT_TRUE(rig.runUntil([&] { return rig.stages.contains(eLaunchChangingZone); }, 200));
    EXPECT_EQ(rig.zone.count(zoneChange), 1);
}

TEST(PlayerUpdateWithoutClientTest, MovementIsNotSent)
{
    IsolatedSettings settings;
    QTemporaryDir assets;
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    ASSERT_EQ(game.client(), nullptr);
    Zone *zone = game.zone();
    ASSERT_TRUE(enterOfflinePlayer(assets.path(), game.packs(), zone, vec3(-10.0f, 0.0f, 2.0f)));
    CharacterActor *player = zone->player();
    player->setMovementStraight(1);
    double now = 10.0;
    for (int i = 0; i < 120; i++) {
        now += STEP;
        zone->actors()->update(GameUpdate{now, STEP});
    }
    EXPECT_NE(player->shape(), nullptr);
    // Walked over the zone line as well.
    EXPECT_GT(player->currentState().position.x, 0.0f);
    EXPECT_EQ(player->currentState().updateTag, 0);
}

// One long frame carries the player over the zone line in its first steps and keeps it on
// the line for the rest: the zone point and the due state each reach the sink once, after
// the last step.
TEST(PlayerUpdateSinkTest, AFrameHandsItsUpdateToTheSinkOnceAfterTheMovementSteps)
{
    QTemporaryDir assets;
    TestPackHost host;
    RecordingSink sink;
    host.sink = &sink;
    Zone *zone = host.zone();
    sink.actors = zone->actors();
    ASSERT_TRUE(enterOfflinePlayer(assets.path(), host.packs(), zone, vec3(-3.0f, 0.0f, 2.0f)));
    CharacterActor *player = zone->player();
    double now = 10.0;
    for (int i = 0; i < 60; i++) {
        now += STEP;
        zone->update(GameUpdate{now, STEP});
    }
    ASSERT_NE(player->shape(), nullptr);
    ASSERT_LT(player->currentState().position.x, 0.0f);
    sink.calls.clear();

    player->setMovementStraight(1);
    const double frame = 90 * STEP + STEP / 2;
    now += frame;
    zone->update(GameUpdate{now, frame});
    ASSERT_EQ(sink.calls.size(), 2);
    EXPECT_EQ(sink.calls[0].what, QString("zone point %1").arg(ZONE_POINT_ID));
    EXPECT_EQ(sink.calls[1].what, "state 7");
    const vec3 end = player->currentState().position;
    EXPECT_GT(end.x, 20.0f);
    for (const RecordingSink::Call &call : sink.calls) {
        SCOPED_TRACE(call.what.toStdString());
        EXPECT_LT(call.unstepped, STEP);
        EXPECT_EQ(call.playerAt.x, end.x);
    }
    EXPECT_EQ(sink.calls[1].state.position.x, end.x);
    // In network units: the player runs at twice its speed.
    EXPECT_FLOAT_EQ(sink.calls[1].state.velocity.x, 2.0f);
    EXPECT_EQ(player->currentState().updateTag, 2);
}
