/*
 * Builds a large synthetic zone and its character archive, with the amount of content set by a
 * Size. sizeAt() turns a scale into such counts, and write() lets DemoWorld write the shared
 * archives before writeZone() and writeCharacters() add their own. Random choices come from
 * rand01(), keyed by an item number and a stream seed, so equal sizes repeat the same choices.
 * writeZone() gathers terrain, models, placements and lights in memory before writing, and takes
 * every height from one Ground. Much is linked by position alone: palette entries, region numbers
 * and bone indices depend on the order in which things are added.
 */
#include "tools/stress-world/StressWorld.h"

#include "core/catalogue/ZoneInfo.h"
#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/MeshBuilder.h"
#include "tools/assetkit/SoundTriggerWriter.h"
#include "tools/assetkit/TerrainBuilder.h"
#include "tools/assetkit/TexturePainter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace {

const float PI = 3.14159265f;
// Shared by the object and character mesh builders, so that both are shaded from the same
// direction.
const vec3 SUN = vec3(0.45f, -0.35f, 0.82f).normalized();
const float CELL = 24.0f;
const int QUADS = 4;
const float VIEW_DISTANCE = 400.0f;
const float WATER_LEVEL = -8.0f;
// The animated, transparent water materials come first in the terrain palette.
const int WATER_MATERIALS = 5;
const int WATER_FRAMES = 4;
const quint32 OPAQUE = 0x80000001u;
const quint32 TRANSPARENT = 0x80000005u;
const quint32 MASKED = 0x80000013u;
const int TEXTURE_SIZES[5] = {64, 128, 64, 256, 128};

// A repeatable value in [0, 1) for item i of stream seed.
float rand01(int i, int seed)
{
    quint32 h = quint32(i) * 0x9E3779B1u ^ quint32(seed) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // Only the top 24 bits are kept because a float holds them exactly. The quotient therefore
    // cannot round up to 1, and int(rand01(i, seed) * n) stays below n, which the index
    // computations below rely on.
    return float(h >> 8) / float(1u << 24);
}

// Clamps x to the range from e0 to e1, which must differ, and eases between them with zero slope
// at both ends. With 30 and 160, x = 95 gives t = 0.5 and the result 0.5.
float smoothstep(float e0, float e1, float x)
{
    const float t = std::max(0.0f, std::min(1.0f, (x - e0) / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}

// Rolling hills with lakes in the hollows, flat around the safe point wherever the player
// stands on it (its first two coordinates taken in either order).
struct Ground
{
    vec2 safe;

    float operator()(float x, float y) const
    {
        const float hills =
            TexturePainter::fractal(x / 256.0f + 40.0f, y / 256.0f + 40.0f, 4096, 4, 31) - 0.5f;
        const float d1 = std::hypot(x - safe.x, y - safe.y);
        const float d2 = std::hypot(x - safe.y, y - safe.x);
        // Taking the nearer of the two distances flattens both readings of the safe point. Within
        // 30 units of either the height is exactly 0, which is above WATER_LEVEL, and from 160
        // units on the hills have their full height.
        return hills * 70.0f * smoothstep(30.0f, 160.0f, std::min(d1, d2));
    }
};

// An 8-bit image: colours on a 6 × 7 × 6 lattice from index 1, index 0 where the image is
// clear, which masked and transparent materials leave out or blend.
QByteArray indexedBmp(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The loops must nest red, green, blue, because the index formula below assumes that order.
    // The table has 1 + 6 × 7 × 6 = 253 entries, so every index fits in a byte.
    QVector<QRgb> table{qRgb(0, 0, 0)};
    for (int r = 0; r < 6; r++) {
        for (int g = 0; g < 7; g++) {
            for (int b = 0; b < 6; b++)
                table.append(qRgb(r * 51, g * 42, b * 51));
        }
    }
    QByteArray indices;
    indices.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); y++) {
        for (int x = 0; x < image.width(); x++) {
            const QRgb c = image.pixel(x, y);
            if (qAlpha(c) < 128) {
                indices.append(char(0));
                continue;
            }
            // Adding 127 before the division rounds to the nearest lattice step. Red 200 gives
            // (1000 + 127) / 255 = 4, which the table holds as 4 × 51 = 204.
            const int r = (qRed(c) * 5 + 127) / 255, g = (qGreen(c) * 6 + 127) / 255;
            const int b = (qBlue(c) * 5 + 127) / 255;
            indices.append(char(1 + (r * 7 + g) * 6 + b));
        }
    }
    return TextureWriter::indexedBmp(image.width(), image.height(), table, indices);
}

// Multiplies each channel by the tint's share of 255, so a tint can only darken and white changes
// nothing. Alpha is kept, which leaves the clear parts for indexedBmp() to find. The conversion to
// ARGB32 is what allows a scan line to be read as QRgb values.
QImage tinted(const QImage &image, const QColor &tint)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); y++) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); x++)
            line[x] = qRgba(qRed(line[x]) * tint.red() / 255, qGreen(line[x]) * tint.green() / 255,
                            qBlue(line[x]) * tint.blue() / 255, qAlpha(line[x]));
    }
    return out;
}

// Each channel lies between 100 and 254. Three streams are used, seed to seed + 2, so calls for
// the same item with seeds less than three apart share channel values.
QColor randomColour(int i, int seed)
{
    return QColor(100 + int(rand01(i, seed) * 155), 100 + int(rand01(i, seed + 1) * 155),
                  100 + int(rand01(i, seed + 2) * 155));
}

// A ground texture in one of three formats.
QPair<QString, QByteArray> groundTexture(int k)
{
    // Size, pattern and format cycle with periods 5, 4 and 3, which have no common factor, so a
    // combination returns only after 60 textures. Texture 7 is a 64-pixel cloth stored as DXT1 in
    // "sg007.dds".
    const int size = TEXTURE_SIZES[k % 5];
    QImage image;
    switch (k % 4) {
    case 0:
        image = TexturePainter::rock(size, k);
        break;
    case 1:
        image = TexturePainter::thatch(size, k);
        break;
    case 2:
        image = TexturePainter::stoneWall(size, k);
        break;
    default:
        image = TexturePainter::cloth(size, k, QColor(70, 110, 50), QColor(90, 130, 60));
        break;
    }
    image = tinted(image, randomColour(k, 3));
    const QString stem = QString("sg%1").arg(k, 3, 10, QLatin1Char('0'));
    switch (k % 3) {
    case 0:
        return {stem + ".bmp", TextureWriter::rgbBmp(image)};
    case 1:
        return {stem + ".dds", TextureWriter::dds(image, TextureWriter::DXT1)};
    default:
        return {stem + ".dds", TextureWriter::dds(image, TextureWriter::DXT5)};
    }
}

// An object texture and the render mode its materials use.
struct ObjectTexture
{
    QString file;
    QByteArray data;
    quint32 mode = OPAQUE;
};

ObjectTexture objectTexture(int k)
{
    const int size = TEXTURE_SIZES[(k + 2) % 5];
    const QString stem = QString("so%1").arg(k, 3, 10, QLatin1Char('0'));
    ObjectTexture t;
    // The pattern decides file format and render mode together. The masked and transparent cases
    // go through indexedBmp(), since they need index 0 for their clear pixels; the others stay
    // OPAQUE. Texture 8 falls in case 1: masked leaves in "so008.bmp".
    switch (k % 7) {
    case 0:
        t.file = stem + ".dds";
        t.data = TextureWriter::dds(TexturePainter::bark(size, k), TextureWriter::DXT1);
        break;
    case 1:
        t.file = stem + ".bmp";
        t.data = indexedBmp(TexturePainter::leaves(size, k, randomColour(k, 7)));
        t.mode = MASKED;
        break;
    case 2:
        t.file = stem + ".dds";
        t.data = TextureWriter::dds(TexturePainter::rock(size, k), TextureWriter::DXT1);
        break;
    case 3:
        t.file = stem + ".bmp";
        t.data = TextureWriter::rgbBmp(TexturePainter::planks(size, k));
        break;
    case 4:
        t.file = stem + ".dds";
        t.data = TextureWriter::dds(TexturePainter::stoneWall(size, k), TextureWriter::DXT5);
        break;
    case 5:
        t.file = stem + ".dds";
        t.data = TextureWriter::dds(TexturePainter::metal(size, k, randomColour(k, 9)),
                                    TextureWriter::DXT1);
        break;
    default:
        t.file = stem + ".bmp";
        t.data = indexedBmp(TexturePainter::metal(size, k, QColor(120, 170, 230)));
        t.mode = TRANSPARENT;
        break;
    }
    return t;
}

// One of five shapes, sized and proportioned by its number; palette entries 0 and 1.
MeshBuilder objectModel(int m)
{
    MeshBuilder b(SUN);
    // The size factor runs from 0.7 to just under 1.5. Each shape below uses both palette entries,
    // matching the two materials writeZone() gives every model.
    const float s = 0.7f + 0.8f * rand01(m, 11);
    switch (m % 5) {
    case 0:
        b.setMaterial(0);
        b.addCylinder(vec3(0, 0, -1), 1.0f * s, 0.6f * s, 10.0f * s, 8);
        b.setMaterial(1);
        b.addEllipsoid(vec3(0, 0, 12.0f * s), vec3(6.0f, 6.0f, 4.5f) * s, 6, 10);
        break;
    case 1:
        b.setMaterial(0);
        b.addEllipsoid(vec3(0, 0, 0.5f), vec3(3.0f, 2.2f, 1.8f) * s, 5, 7);
        b.setMaterial(1);
        b.addEllipsoid(vec3(1.6f, 1.0f, 0.2f) * s, vec3(1.5f, 1.3f, 1.1f) * s, 4, 6);
        break;
    case 2:
        b.setMaterial(0);
        b.addBox(vec3(0, 0, 4.0f * s), vec3(5.0f, 4.0f, 4.0f) * s);
        b.setMaterial(1);
        b.addCylinder(vec3(0, 0, 8.0f * s), 6.5f * s, 0.0f, 5.0f * s, 4);
        break;
    case 3:
        b.setMaterial(0);
        b.addCylinder(vec3(0, 0, -0.5f), 1.2f * s, 1.0f * s, 9.0f * s, 10);
        b.setMaterial(1);
        b.addBox(vec3(0, 0, 9.0f * s), vec3(1.6f, 1.6f, 0.4f) * s);
        break;
    default:
        b.setMaterial(1);
        b.addCylinder(vec3(0, 0, -0.5f), 1.2f * s, 0.0f, 6.0f * s, 6);
        b.setMaterial(0);
        b.addBox(vec3(0, 0, 0), vec3(1.8f, 1.8f, 0.5f) * s);
        break;
    }
    return b;
}

// Used both when a model is defined and when it is placed. The two are linked by this name alone,
// so they must keep going through the same function.
QString modelName(int m)
{
    return QString("SOBJ%1").arg(m, 3, 10, QLatin1Char('0'));
}

// Characters: a pelvis with a chest, a head and two arms.
enum Bone
{
    // These values index BONE_PARTS, the rest poses, the child lists and the animation frames, and
    // are the order in which bones are added to a character. A new bone needs an entry in each,
    // placed before BONES, which is the count.
    PE,
    CH,
    HE,
    AL,
    AR,
    BONES
};
const char *const BONE_PARTS[BONES] = {"PE", "CH", "HE", "BIL", "BIR"};
// The length, seven, is built into the animation code arithmetic in character(), in both the % 7
// and the / 70.
const char *const ANIMATION_KINDS = "CLPDOST";

// A rotation as a quaternion in x, y, z, w order; the axis must have unit length. Dividing by 360
// rather than 180 gives the half angle the formula needs: 90 degrees about z becomes about (0, 0,
// 0.707, 0.707).
vec4 about(const vec3 &axis, float degrees)
{
    const float a = degrees * PI / 360.0f;
    const float s = std::sin(a);
    return vec4(axis.x * s, axis.y * s, axis.z * s, std::cos(a));
}

// Builds one boxy character with its skeleton, two materials and animations. The texture files are
// appended to textures for the caller to add to the archive, since the materials refer to them
// only by file name.
CharacterArchiveWriter::Character character(int c, int animations,
                                            QList<QPair<QString, QByteArray>> &textures)
{
    CharacterArchiveWriter::Character ch;
    // The number is written as two letters in base 26, so character 0 is SAA and 27 is SBB. Codes
    // stay within A to Z up to character 675. Texture and material names start with the code,
    // which keeps them distinct between characters.
    ch.code = QString("S%1%2").arg(QChar('A' + c / 26)).arg(QChar('A' + c % 26));
    const float s = 0.8f + 0.5f * rand01(c, 21);
    for (int slot = 0; slot < 2; slot++) {
        const QString file = QString("%1%2.dds").arg(ch.code.toLower()).arg(slot);
        textures.append({file, TextureWriter::dds(TexturePainter::cloth(32, c * 2 + slot,
                                                                        randomColour(c, 23 + slot),
                                                                        randomColour(c, 27)),
                                                  TextureWriter::DXT1)});
        WldMaterialWriter::Material m;
        m.name = QString("%1CH00%2_MDF").arg(ch.code).arg(slot + 1, 2, 10, QLatin1Char('0'));
        m.bitmaps = QStringList{file};
        ch.materials.append(m);
    }
    MeshBuilder b(SUN);
    b.setTextureScale(1.0f * s);
    // Bone and material are builder state that applies to the shapes added afterwards, so both are
    // set before each box. Centres are relative to the bone's own pivot: the arms hang 0.45 × s
    // below theirs and so swing from the shoulder.
    auto part = [&b](int bone, int material, const vec3 &centre, const vec3 &half) {
        b.setBone(bone);
        b.setMaterial(material);
        b.addBox(centre, half);
    };
    part(PE, 1, vec3(0, 0, 0), vec3(0.25f, 0.35f, 0.6f) * s);
    part(CH, 0, vec3(0, 0, 0.4f * s), vec3(0.25f, 0.42f, 0.5f) * s);
    part(HE, 1, vec3(0, 0, 0.3f * s), vec3(0.25f, 0.25f, 0.3f) * s);
    part(AL, 0, vec3(0, 0, -0.45f * s), vec3(0.12f, 0.12f, 0.5f) * s);
    part(AR, 0, vec3(0, 0, -0.45f * s), vec3(0.12f, 0.12f, 0.5f) * s);
    ch.mainMesh = b.mesh();
    // Offsets are relative to the parent bone given by the child lists below. The head's pivot
    // thus ends up at (1.2 + 0.6 + 1.0) × s = 2.8 × s above the origin.
    const vec3 rest[BONES] = {vec3(0, 0, 1.2f * s), vec3(0, 0, 0.6f * s), vec3(0, 0, 1.0f * s),
                              vec3(0, 0.55f * s, 0.8f * s), vec3(0, -0.55f * s, 0.8f * s)};
    const QVector<quint32> children[BONES] = {{CH}, {HE, AL, AR}, {}, {}, {}};
    for (int bone = 0; bone < BONES; bone++) {
        CharacterArchiveWriter::Bone bn;
        bn.part = BONE_PARTS[bone];
        bn.children = children[bone];
        bn.pose = {BoneTransform(rest[bone], vec4(0, 0, 0, 1))};
        ch.bones.append(bn);
    }
    ch.boundingRadius = 3.0f * s;
    for (int a = 0; a < animations; a++) {
        CharacterArchiveWriter::Animation anim;
        // Ten numbers of one letter come before the next letter, and after all seven letters the
        // numbers go on from 11, so codes do not repeat. Animation 0 is C01, 25 is P06, 69 is T10
        // and 70 is C11.
        anim.code = QString("%1%2")
                        .arg(QChar(ANIMATION_KINDS[(a / 10) % 7]))
                        .arg(a % 10 + 1 + (a / 70) * 10, 2, 10, QLatin1Char('0'));
        const int frames = 6 + a % 5;
        const float swing = 10.0f + 3.0f * float(a % 9);
        anim.frames.resize(BONES);
        for (int f = 0; f < frames; f++) {
            // One full sine period is spread over the frames. Frame 0 is the rest pose and the
            // last frame stops one step short of it, so a loop does not show that pose twice. The
            // arms take opposite signs and swing against each other.
            const float t = std::sin(2.0f * PI * float(f) / float(frames));
            anim.frames[PE].append(BoneTransform(rest[PE], about(vec3(0, 0, 1), 0.2f * swing * t)));
            anim.frames[CH].append(BoneTransform(rest[CH], about(vec3(0, 1, 0), 0.3f * swing * t)));
            anim.frames[HE].append(BoneTransform(rest[HE], about(vec3(0, 0, 1), 0.5f * swing * t)));
            anim.frames[AL].append(BoneTransform(rest[AL], about(vec3(0, 1, 0), swing * t)));
            anim.frames[AR].append(BoneTransform(rest[AR], about(vec3(0, 1, 0), -swing * t)));
        }
        ch.animations.append(anim);
    }
    return ch;
}

// A factor pair of scale, as close to square as it gets, the larger one first.
QPair<int, int> spread(int scale)
{
    int rows = 1;
    // The last divisor found not above the square root is the largest such one. A scale of 12 ends
    // with 3 rows and gives {4, 3}; a prime such as 7 gives {7, 1}.
    for (int d = 1; d * d <= scale; d++) {
        if (scale % d == 0)
            rows = d;
    }
    return {scale / rows, rows};
}

} // namespace

// Only the cells, objects and lights grow with the scale; the other counts are fixed. The area is
// always 63 × 64 = 4032 cells per unit of scale: scale 6 splits into 3 × 2 and gives 189 × 128 =
// 24192 cells. Scales outside 1 to MAX_SCALE are clamped first.
StressWorld::Size StressWorld::sizeAt(int scale)
{
    scale = std::max(1, std::min(MAX_SCALE, scale));
    const QPair<int, int> factors = spread(scale);
    Size size;
    size.cellsX = 63 * factors.first;
    size.cellsY = 64 * factors.second;
    size.objects = 3000 * scale;
    size.models = 200;
    size.lights = 100 * scale;
    size.sounds = 50;
    size.groundTextures = 100;
    size.groundMaterials = 200;
    size.objectTextures = 280;
    size.characters = 40;
    size.animations = 30;
    return size;
}

// Empty when the zone catalogue has no entry for ZONE_ID.
QString StressWorld::zoneName()
{
    ZoneInfo info;
    return info.findByID(ZONE_ID) ? info.shortName : QString();
}

StressWorld::StressWorld(const QString &assetDir, const Size &size) : m_dir(assetDir), m_size(size)
{}

// Always returns false, so that a caller can record the error and leave in one statement.
bool StressWorld::fail(const QString &file)
{
    m_error = QString("Could not write %1").arg(QDir(m_dir).filePath(file));
    return false;
}

bool StressWorld::write()
{
    // The shared character, equipment and sky archives and the capsule come with the demo
    // world, whose two zones stay beside this one.
    DemoWorld shared(m_dir);
    if (!shared.write()) {
        m_error = shared.error();
        return false;
    }
    return writeZone() && writeCharacters();
}

bool StressWorld::writeZone()
{
    const QString name = zoneName();
    ZoneInfo info;
    info.findByID(ZONE_ID);
    const Ground ground{vec2(info.safePosition.x, info.safePosition.y)};
    const Size &n = m_size;
    // The origin is half the extent below zero on both axes, which centres the terrain on (0, 0).
    // With 63 cells x runs from -756 to 756.
    TerrainBuilder terrain(vec2(-0.5f * CELL * float(n.cellsX), -0.5f * CELL * float(n.cellsY)),
                           CELL, n.cellsX, n.cellsY, QUADS, ground);
    ZoneArchiveWriter zone(name);

    // These must be added before the ground materials: palette indices follow the order of
    // addition, and the regions below use 0 to WATER_MATERIALS - 1 for water and count ground
    // materials from WATER_MATERIALS.
    for (int w = 0; w < WATER_MATERIALS; w++) {
        ZoneArchiveWriter::Material m;
        m.name = QString("SWATER%1").arg(w);
        m.renderMode = TRANSPARENT;
        m.duration = 120 + 30 * quint32(w);
        for (int f = 0; f < WATER_FRAMES; f++) {
            const QString file = QString("swater%1_%2.bmp").arg(w).arg(f);
            const QImage frame =
                tinted(TexturePainter::water(64, f, WATER_FRAMES), randomColour(w, 5).lighter(130));
            zone.addFile(file, indexedBmp(frame));
            m.files.append(file);
        }
        zone.addMaterial(m);
    }
    QStringList groundFiles;
    for (int k = 0; k < n.groundTextures; k++) {
        const QPair<QString, QByteArray> texture = groundTexture(k);
        zone.addFile(texture.first, texture.second);
        groundFiles.append(texture.first);
    }
    // The wanted count includes the water materials, so 200 leaves 195 for the ground. At least
    // one is kept, because every region needs a ground material to refer to.
    const int groundMaterials = std::max(1, n.groundMaterials - WATER_MATERIALS);
    for (int k = 0; k < groundMaterials; k++) {
        ZoneArchiveWriter::Material m;
        m.name = QString("SGROUND%1").arg(k, 3, 10, QLatin1Char('0'));
        // Materials outnumber textures at the sizes from sizeAt(), so files are reused: material
        // 100 shares the file of material 0. With no ground textures the divisor stays 1 and
        // value() returns an empty name instead of reading past the list.
        m.files = QStringList{groundFiles.value(k % std::max(1, int(groundFiles.size())))};
        zone.addMaterial(m);
    }

    // Patches of four by four cells share a ground material; each lake one water material.
    for (int j = 0; j < n.cellsY; j++) {
        for (int i = 0; i < n.cellsX; i++) {
            // The factor 4096 keeps patch numbers distinct as long as a row has at most 4096
            // patches. Cell i = 9, j = 6 lies in patch 1 × 4096 + 2 = 4098, and so do its
            // neighbours in the same four by four block.
            const int patch = (j / 4) * 4096 + i / 4;
            const quint16 material =
                quint16(WATER_MATERIALS + int(rand01(patch, 1) * float(groundMaterials)));
            const quint16 water = quint16((i / 16 + j / 16) % WATER_MATERIALS);
            // Regions are numbered in the order they are added, and terrain.tree() refers to them
            // by number without being told that order. The loops must therefore stay row by row,
            // with i innermost.
            zone.addRegion(
                terrain.region(i, j, material, VIEW_DISTANCE, true, WATER_LEVEL, water, 32.0f));
        }
    }
    zone.setRegionTree(terrain.tree());

    // A reference to the zone's own member: what is added here is written later by
    // zone.writeFile(), which a copy would miss.
    ObjectArchiveWriter &objects = zone.objectArchive();
    QVector<ObjectTexture> objectTextures;
    for (int k = 0; k < n.objectTextures; k++) {
        objectTextures.append(objectTexture(k));
        objects.addTexture(objectTextures.last().file, objectTextures.last().data);
    }
    // Filled in model order, so colours[m] belongs to modelName(m). Each placed object carries its
    // model's baked colours.
    QVector<QVector<quint32>> colours;
    for (int m = 0; m < n.models; m++) {
        const MeshBuilder builder = objectModel(m);
        ObjectArchiveWriter::Object object;
        object.name = modelName(m);
        for (int slot = 0; slot < 2; slot++) {
            // Each model takes the next two textures, wrapping at the end of the list. With 280
            // textures, model 139 uses 278 and 279 and model 140 starts again at 0. The material
            // also takes the texture's render mode, so that cut-out images are drawn as such.
            const ObjectTexture &t = objectTextures[(2 * m + slot) % objectTextures.size()];
            WldMaterialWriter::Material material;
            material.name = QString("%1_%2_MDF").arg(object.name).arg(slot);
            material.renderMode = t.mode;
            material.bitmaps = QStringList{t.file};
            object.materials.append(material);
        }
        object.mesh = builder.mesh();
        // These models have no skeleton, unlike the characters, whose meshes keep their vertex
        // pieces.
        object.mesh.vertexPieces.clear();
        objects.addObject(object);
        colours.append(builder.bakedColors());
    }
    // Two cells less than the terrain leaves a margin of one cell on every side. With 63 cells, x
    // stays within 732 units of the centre while the terrain reaches 756.
    const float width = CELL * float(n.cellsX) - 2.0f * CELL;
    const float depth = CELL * float(n.cellsY) - 2.0f * CELL;
    // Picks a point on the ground, using the same height function the terrain was built from. It
    // consumes the streams seed and seed + 1, so callers take their other values from different
    // seeds.
    auto spot = [&](int k, int seed) {
        const float x = (rand01(k, seed) - 0.5f) * width;
        const float y = (rand01(k, seed + 1) - 0.5f) * depth;
        return vec3(x, y, ground(x, y));
    };
    // The test on models keeps the loop from running when there is nothing to place; otherwise m
    // is always a valid index into colours.
    for (int k = 0; k < n.objects && n.models > 0; k++) {
        const int m = int(rand01(k, 41) * float(n.models));
        ZoneArchiveWriter::PlacedObject o;
        o.model = modelName(m);
        // Sunk by 0.3 so that the base does not hover where the ground slopes.
        o.location = spot(k, 42) - vec3(0, 0, 0.3f);
        o.rotation = vec3(0, 0, rand01(k, 44) * 360.0f);
        const float scale = 0.8f + 0.5f * rand01(k, 45);
        o.scale = vec3(scale, scale, scale);
        o.colors = colours[m];
        zone.addObject(o);
    }
    for (int k = 0; k < n.lights; k++) {
        ZoneArchiveWriter::Light light;
        light.position = spot(k, 51) + vec3(0, 0, 10.0f);
        light.radius = 40.0f + 40.0f * rand01(k, 53);
        light.color = vec3(1.0f, 0.7f + 0.3f * rand01(k, 54), 0.4f + 0.4f * rand01(k, 55));
        zone.addLight(light);
    }
    // This one call writes both the zone archive and its object archive, so the error names the
    // zone archive whichever of them failed.
    if (!zone.writeFile(m_dir))
        return fail(name + ".s3d");

    SoundTriggerWriter sounds;
    for (int k = 0; k < n.sounds; k++) {
        // Every third trigger has a last value other than 0: triggers 0, 3 and 6 get 121, 124 and
        // 127.
        sounds.addTrigger(SoundTriggerWriter::entry(
            quint32(k + 1), spot(k, 61) + vec3(0, 0, 5), 60.0f + 60.0f * rand01(k, 63),
            quint32(101 + k % 20), k % 3 ? 0u : quint32(121 + k % 10)));
    }
    if (!sounds.writeFile(m_dir, name))
        return fail(name + "_sounds.eff");
    return true;
}

bool StressWorld::writeCharacters()
{
    CharacterArchiveWriter writer;
    for (int c = 0; c < m_size.characters; c++) {
        QList<QPair<QString, QByteArray>> textures;
        // character() fills the list as it builds, so the textures can be added only after this
        // call.
        writer.addCharacter(character(c, m_size.animations, textures));
        for (const auto &texture : textures)
            writer.addTexture(texture.first, texture.second);
    }
    // The archive and the WLD file inside it share the zone's name with "_chr" added.
    const QString name = zoneName() + "_chr";
    if (!writer.writeArchive(QDir(m_dir).filePath(name + ".s3d"), name + ".wld"))
        return fail(name + ".s3d");
    return true;
}
