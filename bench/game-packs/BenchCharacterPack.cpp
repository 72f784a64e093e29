/*
 * Measures how long it takes to turn a character archive on disk into a loaded pack. writePack
 * generates the archive once, before timing, from the meshes of grid() and the bone transforms of
 * frame(). Each iteration then loads it into a new host, looks up the animations of every model
 * and clears the packs again, so those steps are part of the measured time too.
 */
#include "core/catalogue/CharacterInfo.h"
#include "game/model/CharacterModel.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "tests/support/TestPackHost.h"
#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/TextureWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

// Loading a character pack of 40 models with 30 animations each: 20 bones, 20 key frames per
// bone and animation, a 256-vertex main mesh and two parts per model.
namespace {

const int MODEL_COUNT = 40;
const int ANIMATION_COUNT = 30;
const int BONE_COUNT = 20;
const int FRAME_COUNT = 20;
const int GRID = 16;

// The grid is 1.5 units wide and offset shifts it along x, so the offsets 0, 2, 4 and 6 used below
// keep a model's meshes apart.
WldGeometryWriter::MeshDef grid(float offset)
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 6;
    for (int y = 0; y < GRID; y++) {
        for (int x = 0; x < GRID; x++) {
            mesh.vertices.append(vec3(offset + x * 0.1f, y * 0.1f, 0));
            mesh.texCoords.append(vec2(x / float(GRID), y / float(GRID)));
            mesh.normals.append(vec3(0, 0, 1));
        }
    }
    for (int y = 0; y + 1 < GRID; y++) {
        for (int x = 0; x + 1 < GRID; x++) {
            // The quad's first corner; i + 1 is its neighbour in x and i + GRID the one in y. For
            // x = 2, y = 1, i is 18 and the triangles are 18 19 34 and 19 35 34.
            const quint16 i = quint16(y * GRID + x);
            mesh.indices << i << quint16(i + 1) << quint16(i + GRID);
            mesh.indices << quint16(i + 1) << quint16(i + GRID + 1) << quint16(i + GRID);
            mesh.polygonFlags << 0 << 0;
        }
    }
    const quint16 polygons = quint16(mesh.indices.size() / 3);
    // The 450 triangles are split evenly between materials 0 and 1. Taking the second count as the
    // remainder keeps the sum right for an odd total too.
    mesh.materialGroups = {{quint16(polygons / 2), 0}, {quint16(polygons - polygons / 2), 1}};
    for (int b = 0; b < BONE_COUNT; b++) {
        // The pieces must add up to all 256 vertices. 256 / 20 rounds down to 12, so 19 bones take
        // 12 each and the last takes the remaining 28.
        mesh.vertexPieces.append(
            {quint16(b + 1 < BONE_COUNT
                         ? GRID * GRID / BONE_COUNT
                         : GRID * GRID - (BONE_COUNT - 1) * (GRID * GRID / BONE_COUNT)),
             quint16(b)});
    }
    return mesh;
}

// A turn about z, written as a quaternion of the half angle with w last. Frame 3 of animation 5
// turns by 0.35 radians; the animation term makes the same frame differ from one animation to the
// next.
BoneTransform frame(int bone, int animation, int i)
{
    const float angle = 0.1f * i + 0.01f * animation;
    return BoneTransform(vec3(0, 0, 0.1f * bone),
                         vec4(0, 0, std::sin(angle / 2), std::cos(angle / 2)));
}

// Returns the archive's path, or an empty string if writing failed.
QString writePack(const QString &directory)
{
    CharacterArchiveWriter writer;
    for (int m = 0; m < MODEL_COUNT; m++) {
        CharacterArchiveWriter::Character c;
        c.code = QStringLiteral("Q%1").arg(m, 2, 10, QChar('0'));
        // The order fixes the material indices: CH becomes 0 and HE becomes 1, the two that grid()
        // assigns its triangles to.
        for (const char *part : {"CH", "HE"}) {
            CharacterArchiveWriter::Material material;
            material.name = c.code + part + "0001_MDF";
            material.bitmaps = QStringList{c.code + part + ".bmp"};
            c.materials.append(material);
            writer.addTexture(c.code + part + ".bmp",
                              TextureWriter::solidBmp(64, 64, qRgb(m * 6, 100, 200)));
        }
        c.mainMesh = grid(0);
        c.parts = {{c.code + "HE00_DMSPRITEDEF", grid(2)}, {c.code + "FA00_DMSPRITEDEF", grid(4)}};
        c.skinParts = {{c.code + "HE01_DMSPRITEDEF", grid(6)}};
        for (int b = 0; b < BONE_COUNT; b++) {
            CharacterArchiveWriter::Bone bone;
            bone.part = QStringLiteral("B%1").arg(b, 2, 10, QChar('0'));
            // The bones form a single chain, each the parent of the next; the last has no child.
            if (b + 1 < BONE_COUNT)
                bone.children = {quint32(b + 1)};
            bone.pose = {frame(b, 0, 0)};
            c.bones.append(bone);
        }
        c.boundingRadius = 2.0f;
        for (int a = 0; a < ANIMATION_COUNT; a++) {
            CharacterArchiveWriter::Animation animation;
            // Animation numbers start at 1, hence a + 1. The lookup loop in the benchmark counts
            // from 1 to match.
            animation.code = CharacterInfo::findAnimationName(CharacterAnimation(a + 1));
            for (int b = 0; b < BONE_COUNT; b++) {
                QVector<BoneTransform> frames;
                for (int i = 0; i < FRAME_COUNT; i++)
                    frames.append(frame(b, a, i));
                animation.frames.append(frames);
            }
            c.animations.append(animation);
        }
        writer.addCharacter(c);
    }
    const QString path = directory + "/bench_chr.s3d";
    return writer.writeArchive(path, "bench_chr.wld") ? path : QString();
}

void BM_LoadCharacterPack(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = writePack(dir.path());
    if (path.isEmpty()) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    unsigned animations = 0;
    for (auto _ : state) {
        // A new host for each iteration, so that no pack from the previous one can be reused.
        TestPackHost host;
        CharacterPack *pack = host.packs()->loadCharacters(path);
        if (!pack || pack->models().size() != MODEL_COUNT) {
            state.SkipWithError("the pack did not load");
            return;
        }
        // Reset so that the counter describes one load: 40 models with 30 animations give 1200
        // when every lookup finds one.
        animations = 0;
        for (CharacterModel *model : pack->models()) {
            for (unsigned a = 1; a <= ANIMATION_COUNT; a++)
                animations += model->animation(a) != nullptr;
        }
        benchmark::DoNotOptimize(animations);
        host.packs()->clear();
    }
    state.counters["models"] = MODEL_COUNT;
    state.counters["animations"] = animations;
}
BENCHMARK(BM_LoadCharacterPack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
