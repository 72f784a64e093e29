/*
 * Times a complete game frame, and the world update alone, in a generated zone: a long strip of
 * floor regions with objects and walking characters. The archives are written to a temporary
 * directory and loaded back through the game's own loader. Each benchmark function builds its own
 * FrameWorld and may use it only after setUp has succeeded. setUp itself runs frames until the
 * terrain, the objects and the player's model are uploaded, which keeps that work out of the
 * measured loops. Time in the world advances by a fixed step per iteration, whatever the real
 * duration.
 */
#include "core/catalogue/SpawnInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/objects/ZoneObjects.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "tests/support/GLTestContext.h"
#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <GL/glew.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Used both to name the written archives and to ask the game for the zone, so the two can't drift
// apart.
const char *const ZONE = "framezone";
const unsigned REGION_COUNT = 2000;
const float REGION_WIDTH = 10.0f;
// Each region sees this many neighbours on either side.
const int NEARBY = 25;
const int OBJECT_COUNT = 5000;
const int OBJECT_MODELS = 4;
const int CHARACTER_COUNT = 200;
const int WIDTH = 640;
const int HEIGHT = 480;
// Simulated seconds per frame: 60 frames make one second in the world, however long they take to
// run.
const double STEP = 1.0 / 60.0;

// A cube of edge size standing on z = 0 and centred in x and y: box(1) spans -0.5 to 0.5 in both
// and 0 to 1 in z.
WldGeometryWriter::MeshDef box(float size)
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    const float s = size * 0.5f;
    // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
    // (s, -s, 2s). The index list below depends on this numbering.
    for (int i = 0; i < 8; i++)
        mesh.vertices.append(vec3(i & 1 ? s : -s, i & 2 ? s : -s, i & 4 ? 2 * s : 0));
    mesh.texCoords.fill(vec2(0, 0), 8);
    mesh.normals.fill(vec3(0, 0, 1), 8);
    // Two triangles per face make 12, the count that polygonFlags and materialGroups repeat;
    // vertexPieces likewise has to cover all 8 corners. A change to the shape must change them
    // together.
    mesh.indices = {0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7, 0, 5, 1, 0, 4, 5,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh.polygonFlags.fill(0, 12);
    mesh.materialGroups = {{12, 0}};
    mesh.vertexPieces = {{8, 0}};
    return mesh;
}

// Every material refers to stone.bmp, so an archive that uses one needs a texture of that name;
// both writers below add their own.
WldMaterialWriter::Material material(const QString &name)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{"stone.bmp"};
    return m;
}

bool writeCharacters(const QString &assetDir)
{
    CharacterArchiveWriter writer;
    writer.addTexture("stone.bmp", TextureWriter::solidBmp(8, 8, qRgb(200, 150, 120)));
    CharacterArchiveWriter::Character human;
    human.code = "HUM";
    human.materials = {material("HUMCH0001_MDF")};
    human.mainMesh = box(1.0f);
    CharacterArchiveWriter::Bone root, right;
    root.part = "PE";
    // Children are indices into human.bones, so 1 means the second entry, right. Reordering that
    // list would break the link.
    root.children = {1};
    root.pose = {BoneTransform::identity()};
    right.part = "R_POINT";
    right.pose = {BoneTransform(vec3(0.5f, 0, 1), vec4(0, 0, 0, 1))};
    human.bones = {root, right};
    human.boundingRadius = 3.0f;
    for (const char *code : {"P01", "L01", "L02"}) {
        CharacterArchiveWriter::Animation animation;
        animation.code = code;
        // One key frame list per bone, in the order of human.bones. The root's list stays empty;
        // the second bone gets ten frames that rise from z = 1 to z = 1.45.
        animation.frames.resize(2);
        for (int i = 0; i < 10; i++)
            animation.frames[1].append(
                BoneTransform(vec3(0.5f, 0, 1 + 0.05f * i), vec4(0, 0, 0, 1)));
        human.animations.append(animation);
    }
    writer.addCharacter(human);
    return writer.writeArchive(QString("%1/%2_chr.s3d").arg(assetDir, ZONE),
                               QString("%1_chr.wld").arg(ZONE));
}

bool writeZone(const QString &assetDir)
{
    ZoneArchiveWriter writer(ZONE);
    ZoneArchiveWriter::Material stone;
    stone.name = "STONE";
    stone.textures.append(TextureWriter::solidBmp(8, 8, qRgb(120, 120, 120)));
    writer.addMaterial(stone);
    for (unsigned r = 1; r <= REGION_COUNT; r++) {
        // Regions are numbered from 1 and laid end to end along x: region 1 covers 0 to 10, region
        // 2 covers 10 to 20, and the last ends at 20,000.
        const float x = (r - 1) * REGION_WIDTH;
        ZoneArchiveWriter::Region region =
            ZoneArchiveWriter::floorRegion(x, 0, x + REGION_WIDTH, REGION_WIDTH, 0);
        // The casts to int matter: with unsigned arithmetic, r - NEARBY would wrap round for the
        // first regions. Clipping at the ends gives region 1 the list 1 to 26, while a region in
        // the middle lists 51, itself included.
        for (int n = int(r) - NEARBY; n <= int(r) + NEARBY; n++) {
            if (n >= 1 && n <= int(REGION_COUNT))
                region.visibleRegions.append(quint16(n));
        }
        writer.addRegion(region);
    }
    // Takes the same count, start and width as the floors above; the tree and the floors have to
    // divide the strip alike.
    writer.setRegionTree(ZoneArchiveWriter::stripTree(REGION_COUNT, 0, REGION_WIDTH));

    ObjectArchiveWriter &objects = writer.objectArchive();
    objects.addTexture("stone.bmp", TextureWriter::solidBmp(8, 8, qRgb(90, 90, 90)));
    for (int m = 0; m < OBJECT_MODELS; m++) {
        ObjectArchiveWriter::Object object;
        object.name = QString("OBJ%1").arg(m);
        object.materials = {material(object.name + "_MDF")};
        object.mesh = box(0.5f + m * 0.5f);
        objects.addObject(object);
    }
    const float length = REGION_COUNT * REGION_WIDTH;
    for (int i = 0; i < OBJECT_COUNT; i++) {
        ZoneArchiveWriter::PlacedObject placed;
        placed.model = QString("OBJ%1").arg(i % OBJECT_MODELS);
        // Objects stand 4 units apart along x, the first at 2 and the next at 6. The y term runs
        // over 1 to 9, which keeps the origins within the 10-unit depth of the floor; object 1
        // gets 1 + 7 = 8.
        placed.location = vec3(length * (i + 0.5f) / OBJECT_COUNT, 1 + (i * 7 % 9), 0);
        placed.rotation = vec3(0, 0, float(i * 37 % 360));
        writer.addObject(placed);
    }
    return writer.writeFile(assetDir) && writeCharacters(assetDir);
}

// The kit-made zone loaded in a game with an offscreen GL context, its player and its other
// characters walking along the strip, everything uploaded.
class FrameWorld
{
public:
    // The order matters: the GL context must exist before the render context starts, and the
    // archives before the zone loads. On failure it returns false with the reason in error, and
    // the world must not be used.
    bool setUp(std::string &error)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        if (!m_gl.create(WIDTH, HEIGHT)) {
            error = m_gl.error().toStdString();
            return false;
        }
        if (!writeZone(m_assets.path())) {
            error = "the zone could not be written";
            return false;
        }
        game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
        ctx = game->renderContext();
        if (!ctx->init()) {
            error = "the render context did not start";
            return false;
        }
        ctx->setupViewport(WIDTH, HEIGHT);
        zone = game->zone();
        if (!zone->load(m_assets.path(), QString(ZONE))) {
            error = "the zone did not load";
            return false;
        }
        game->setFlag(SpawnGravity, true);
        spawnCharacters();
        zone->camera()->setCameraDistance(10.0f);
        if (!upload()) {
            error = "the zone did not upload";
            return false;
        }
        return true;
    }

    // One whole step of the game: advance the clock, update, upload, draw. The upload calls stay
    // in because upload() below repeats frame() until everything has arrived.
    void frame()
    {
        now += STEP;
        zone->update(GameUpdate{now, STEP});
        zone->terrain()->upload();
        zone->objects()->upload();
        ctx->beginFrame(vec4(0, 0, 0, 1));
        ctx->matrix(RenderContext::Projection) = zone->camera()->frustum().projection();
        zone->draw(ctx->programByID(RenderContext::BasicShader),
                   ctx->programByID(RenderContext::SkinningUniformShader));
        ctx->endFrame();
    }

    std::unique_ptr<Game> game;
    // ctx and zone are borrowed from game and stay null until setUp has fetched them.
    RenderContext *ctx = nullptr;
    Zone *zone = nullptr;
    // The simulated clock. It is public because BM_ZoneUpdate advances it without going through
    // frame().
    double now = 0.0;

private:
    void spawnCharacters()
    {
        ZoneActors *actors = zone->actors();
        const float rest = 2.0f * 3.0f * 0.673f * 0.5f;
        SpawnInfo info;
        info.name = "player";
        info.spawnID = 1;
        info.race = 1;
        info.state.position = vec3(500, 5, rest);
        // The player has to be spawned before actors->player() is fetched and set walking.
        actors->spawnPlayer(info);
        zone->playerEntry();
        CharacterActor *player = actors->player();
        player->move(info.state.position, 0);
        player->setWalking(true);
        player->setMovementStraight(1);
        for (int i = 0; i < CHARACTER_COUNT; i++) {
            SpawnInfo npc;
            npc.name = QString("walker%1").arg(i);
            // IDs run from 100 to 299, clear of the player's 1.
            npc.spawnID = unsigned(100 + i);
            npc.spawnType = 1;
            npc.race = 1;
            // Spread over the regions around the player, some ahead and some behind.
            npc.state.position = vec3(300 + i * 2.0f, 1 + (i % 9), rest);
            // Odd walkers go towards +x with heading 0, even ones towards -x with heading 180, so
            // heading and velocity agree.
            npc.state.velocity = vec3(i % 2 ? 1.0f : -1.0f, 0, 0);
            npc.state.heading = i % 2 ? 0.0f : 180.0f;
            npc.state.animation = 10;
            CharacterActor *actor = actors->createActor(npc);
            actor->setState(npc.state);
            actor->move(npc.state.position, npc.state.heading);
        }
    }

    // Gives up after 10,000 frames instead of hanging. Yielding between frames gives other threads
    // a chance to run. The characters already walk during this wait, so they have left their
    // starting places when timing begins.
    bool upload()
    {
        for (int i = 0; i < 10000; i++) {
            frame();
            glFinish();
            if (zone->terrain()->state() == Uploaded && zone->objects()->state() == Uploaded &&
                zone->player()->model() && zone->player()->model()->state() == Uploaded)
                return true;
            QThread::yieldCurrentThread();
        }
        return false;
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_assets;
    GLTestContext m_gl;
};

void BM_ZoneFrame(benchmark::State &state)
{
    FrameWorld world;
    std::string error;
    if (!world.setUp(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ZoneObjects *objects = world.zone->objects();
    double visibleObjects = 0;
    double visibleCharacters = 0;
    for (auto _ : state) {
        world.frame();
        // Waits for the GPU, so that an iteration covers the drawing itself and not just the
        // issuing of commands.
        glFinish();
        visibleObjects += objects->visibleObjects().size();
        visibleCharacters += world.zone->actors()->visibleActors().size();
    }
    const double frames = double(state.iterations());
    state.counters["objects"] = double(objects->objects().size());
    // One minus the mean visible fraction: with 250 of 5000 objects visible per frame it is 0.95.
    state.counters["culled share"] = 1.0 - visibleObjects / frames / objects->objects().size();
    state.counters["visible characters"] = visibleCharacters / frames;
}
BENCHMARK(BM_ZoneFrame)->Unit(benchmark::kMillisecond);

// The world side of the same frame: movement, collision and culling, without drawing.
void BM_ZoneUpdate(benchmark::State &state)
{
    // Needs the same full set-up as the frame benchmark, GL context included, so that both measure
    // the same world.
    FrameWorld world;
    std::string error;
    if (!world.setUp(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        world.now += STEP;
        world.zone->update(GameUpdate{world.now, STEP});
    }
}
BENCHMARK(BM_ZoneUpdate)->Unit(benchmark::kMillisecond);

} // namespace
