/*
 * Builds a small world entirely from code and writes it to m_dir as two terrain zones, characters,
 * held items, a sky and a capsule mesh. write() runs six steps in turn and stops at the first that
 * fails, leaving the path in m_error. Height functions feed a TerrainBuilder, whose heights and
 * normals then drive both the baked ground textures and the placing of objects. ModelMaker must
 * build its models before they are added to an archive or placed. Meshes refer to materials by
 * index, so the order in which textures and materials are appended has to match the order the mesh
 * code assumes.
 */
#include "tools/demo-world/DemoWorld.h"

#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/MeshBuilder.h"
#include "tools/assetkit/ObjectArchiveWriter.h"
#include "tools/assetkit/SkyArchiveWriter.h"
#include "tools/assetkit/SoundTriggerWriter.h"
#include "tools/assetkit/TerrainBuilder.h"
#include "tools/assetkit/TexturePainter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <algorithm>
#include <cmath>

// Doubles as the base name of the valley's zone archive, sound file and character archive, so
// changing it renames them together.
const char *const DemoWorld::VALLEY = "qeynos";
const char *const DemoWorld::CAVE = "hole";

namespace {

const float PI = 3.14159265f;
// Unit vector from the ground towards the sun. The ground textures, models, equipment and
// characters all take their light from it, so their bright sides agree. It has to stay normalized,
// because groundTexture uses its dot product with a normal directly as a light amount.
const vec3 SUN = vec3(0.45f, -0.35f, 0.82f).normalized();
// Brightness of the three shade levels of every object texture.
const float SHADES[3] = {1.0f, 0.74f, 0.52f};
// Has to equal the length of SHADES. It is also the stride of the material palettes: texture n of
// a model starts at entry 3n, so texture 2 owns entries 6 to 8.
const int LEVELS = 3;
// Pixels along each side of a terrain cell's baked texture.
const int GROUND_TEXTURE = 128;

// Returns 0 up to e0 and 1 from e1 on, with a curve between that is flat at both ends, so blended
// heights and colours show no crease. For example smoothstep(70, 220, 100) gives t = 0.2 and
// returns 0.04 * 2.6 = 0.104. The edges must differ, since their difference is the divisor.
float smoothstep(float e0, float e1, float x)
{
    const float t = std::max(0.0f, std::min(1.0f, (x - e0) / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}

// Stands in for a random generator without keeping state: the value depends on i and seed alone,
// so the scenery does not depend on the order of calls. Each property of a scattered object uses
// its own seed, which keeps position, heading and scale from moving together.
float rand01(int i, int seed)
{
    return TexturePainter::noise(float(i) * 7.31f + 0.5f, float(seed) * 3.17f + 0.5f, 4096, 99);
}

// Valley: a flat village green around the origin, rolling hills rising to a rim at the edges,
// a lake in the north-east and a path running west to the gate.
const float HALF = 384.0f;
// Shared by the terrain colouring and the region loop in writeValley, so the tinted lake bed and
// the water surface meet at the same height.
const float WATER_LEVEL = -2.0f;
// The height function, the sand colour, the water regions, the tree and rock placement and a sound
// trigger are all positioned from this centre. Moving the lake here moves them together.
const vec2 LAKE(170.0f, 150.0f);
const float LAKE_RADIUS = 95.0f;
// Last point of the path, and also where the gate model, its zone region and its sound trigger go.
// It must stay within the terrain square, because writeValley turns it into a cell index.
const vec2 GATE(-345.0f, 48.0f);

// Distance from a point to the nearest of the three straight pieces of the path. For (-60, 10) the
// first piece gives t = 7400 / 14800 = 0.5, whose point is (-60, 10) itself, so the distance is 0.
float pathDistance(float x, float y)
{
    // The path bends from the village to the gate.
    float best = 1e9f;
    const vec2 points[] = {vec2(0, 0), vec2(-120, 20), vec2(-240, 55), GATE};
    for (int i = 0; i + 1 < 4; i++) {
        const vec2 a = points[i], b = points[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        float t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
        // Clamping keeps the nearest point on the piece instead of on its endless line. For (30,
        // 40) t comes out negative on the first piece, is raised to 0, and the distance is
        // measured to the village end: 50.
        t = std::max(0.0f, std::min(1.0f, t));
        const float px = a.x + dx * t - x, py = a.y + dy * t - y;
        // Keeping the smallest value over the pieces also handles the bends, where two pieces
        // share an end point. The starting 1e9 is simply larger than distances met in the valley.
        best = std::min(best, std::sqrt(px * px + py * py));
    }
    return best;
}

// Shapes the valley in a fixed order: hills, rim, lake basin, then path. The path comes last
// because it has to cut through whatever the earlier steps raised; if the rim were added after it,
// the way to the gate would be buried.
float valleyHeight(float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    // The offset turns low noise into flat meadow. A noise value below 0.37 adds nothing, while
    // 0.5 gives hills = 0.05 and adds 0.13 * 80 = 10.4 units once the point is 220 or more from
    // the village.
    const float hills = TexturePainter::fractal(x / 96.0f + 20, y / 96.0f + 20, 64, 4, 5) - 0.45f;
    // Meadows rise gently from the village; only the lake lies below the water.
    float h = 1.0f + std::max(0.0f, hills + 0.08f) * 80.0f * smoothstep(70.0f, 220.0f, r);
    // Taking the larger coordinate makes the rim follow the square outline of the terrain; a plain
    // distance from the origin would raise a round one and lift the corners first.
    const float edge = std::max(std::fabs(x), std::fabs(y));
    // The rim starts 250 units out. Halfway to the border, at 317, the blend is 0.5, so with hills
    // at 0 it adds 90 * 0.5 * 0.8 = 36 units.
    h += 90.0f * smoothstep(250.0f, HALF, edge) * (0.6f + 0.4f * hills + 0.2f);
    const float lx = x - LAKE.x, ly = y - LAKE.y;
    const float lake = std::sqrt(lx * lx + ly * ly) / LAKE_RADIUS;
    // Pulls the ground towards -1 before the basin is dug, so that a hill overlapping the lake
    // cannot stick out of it. The blend is complete within 0.6 of the radius and fades out at 1.4,
    // which is 133 units from the centre.
    if (lake < 1.4f)
        h = h * smoothstep(0.6f, 1.4f, lake) + (1.0f - smoothstep(0.6f, 1.4f, lake)) * -1.0f;
    // A parabolic bowl, deepest in the middle and meeting the shore at depth 0. At the centre the
    // ground is -1 - 12 = -13, eleven units under the water level.
    if (lake < 1.0f)
        h -= 12.0f * (1.0f - lake * lake);
    // The path and the gate's approach stay walkable.
    const float p = pathDistance(x, y);
    // Is 1 within 8 units of the path and falls to 0 at 30 units, which gives the path soft banks
    // where it cuts into a hill.
    const float flat = 1.0f - smoothstep(8.0f, 30.0f, p);
    // The minimum means the path is only ever lowered, never built up. Its ceiling climbs gently
    // with distance: at the gate, x = -345, it is 1 + 6.9 = 7.9, far below the rim beside it.
    h = h * (1.0f - flat) + flat * std::min(h, 1.0f + 0.02f * std::fabs(x));
    return h;
}

// Cave: a bowl whose floor lies 3.5 below the safe point at the origin, walled all round. The
// wall climbs about 30 units over 8, steepest (over 80 degrees) at its foot and rounding off
// only at the rim, far too steep to stand on anywhere a character can reach.
const float CAVE_FLOOR = -3.5f;
// Lies 8 units inside the foot of the wall, so the lamps stand on the floor and light both the
// open middle and the wall.
const float CAVE_LAMP_RADIUS = 20.0f;
const float CAVE_WALL_FOOT = 28.0f;
const float CAVE_WALL_RUN = 8.0f;

float caveHeight(float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    const float bumps = TexturePainter::fractal(x / 12.0f + 5, y / 12.0f + 5, 64, 3, 21);
    const float t = std::max(0.0f, std::min(1.0f, (r - CAVE_WALL_FOOT) / CAVE_WALL_RUN));
    // Rises quickly at first and levels off at the top: its slope is 2 at t = 0 and 0 at t = 1.
    // Swapping in smoothstep would make the foot gentle enough to walk up.
    const float wall = 1.0f - (1.0f - t) * (1.0f - t);
    return CAVE_FLOOR + (bumps - 0.5f) * 1.5f + 34.0f * wall * (0.85f + 0.3f * bumps);
}

// Places lamp k, 0 to 3, a quarter turn after the previous one; lamp 0 is at about (18.4, 7.8).
// Both the painted pools of light and the lamp models use this function, so each pool stays under
// its lamp.
vec2 caveLamp(int k)
{
    const float a = PI * 0.5f * float(k) + 0.4f;
    return vec2(std::cos(a) * CAVE_LAMP_RADIUS, std::sin(a) * CAVE_LAMP_RADIUS);
}

// Scales the three channels, cutting off fractions and clamping to 0 to 255, so factors above 1
// may brighten: 230 * 1.25 = 287 becomes 255. The result is opaque, because qRgb sets alpha to
// 255.
QRgb shadeColour(QRgb c, float f)
{
    auto ch = [f](int v) { return std::max(0, std::min(255, int(float(v) * f))); };
    return qRgb(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)));
}

// The baked ground texture of one terrain cell: grass, rock on steep or high ground, sand by
// the water, a dirt path, all lit by the sun.
QImage groundTexture(const TerrainBuilder &terrain, int i, int j, int size, bool cave)
{
    QImage image(size, size, QImage::Format_ARGB32);
    const vec2 c = terrain.cellCenter(i, j);
    const float cell = terrain.cellSize();
    for (int py = 0; py < size; py++) {
        for (int px = 0; px < size; px++) {
            // Texture row 0 is the cell's top edge (largest y).
            const float x = c.x - cell * 0.5f + (float(px) + 0.5f) / float(size) * cell;
            // Rows count downwards while y grows upwards, hence the subtraction. The half-pixel
            // offset samples pixel centres; in a 96-unit valley cell with 128 pixels, pixels are
            // 0.75 apart and the first lies 0.375 inside the edge.
            const float y = c.y + cell * 0.5f - (float(py) + 0.5f) / float(size) * cell;
            const float h = terrain.height(x, y);
            const vec3 n = terrain.normal(x, y);
            // The noise is sampled at world coordinates, not at pixel positions within the cell,
            // so patterns run on across the borders between neighbouring textures.
            const float fine = TexturePainter::fractal(x / 3.0f, y / 3.0f, 4096, 3, 3);
            const float broad = TexturePainter::fractal(x / 40.0f, y / 40.0f, 4096, 3, 8);
            // Is 0 on level ground and 1 on a vertical face. The valley's rock thresholds of 0.18
            // and 0.32 correspond to slopes of about 35 and 47 degrees.
            const float slope = 1.0f - n.z;
            QRgb colour;
            if (cave) {
                // Small wherever the noise passes through its middle value, which happens along
                // thin winding lines. Darkening the floor where this is under 0.04 therefore draws
                // cracks instead of blotches.
                const float crack =
                    std::fabs(TexturePainter::noise(x / 4.0f, y / 4.0f, 4096, 22) - 0.5f);
                QRgb floor = TexturePainter::mix(qRgb(70, 72, 80), qRgb(104, 104, 110), fine);
                floor = TexturePainter::mix(floor, qRgb(34, 32, 36),
                                            1.0f - smoothstep(0.0f, 0.04f, crack));
                const float strata = 0.5f + 0.5f * std::sin(h * 1.3f + broad * 4.0f);
                QRgb wall = TexturePainter::mix(qRgb(66, 58, 56), qRgb(124, 110, 96),
                                                strata * 0.7f + fine * 0.3f);
                wall = TexturePainter::mix(wall, qRgb(60, 96, 58),
                                           smoothstep(0.62f, 0.8f, broad) * 0.6f);
                // The wall colour takes over by steepness and not by distance, so it follows the
                // actual shape, including bumps on the floor.
                colour = TexturePainter::mix(floor, wall, smoothstep(0.1f, 0.35f, slope));
                // Warm pools of lamplight on the floor.
                float glow = 0.0f;
                // Glow falls linearly to 0 at 14 units from a lamp. Neighbouring lamps are about
                // 28.3 units apart, so the pools do not overlap and the sum stays within 1.
                for (int k = 0; k < 4; k++) {
                    const vec2 l = caveLamp(k);
                    const float d = std::sqrt((x - l.x) * (x - l.x) + (y - l.y) * (y - l.y));
                    glow += std::max(0.0f, 1.0f - d / 14.0f);
                }
                colour =
                    TexturePainter::mix(colour, qRgb(230, 170, 90), std::min(0.55f, glow * 0.5f));
                // Sets the contrast between lit and unlit floor: a factor of 1.25 right under a
                // lamp against 0.75 beyond its reach. The sun term below is still applied on top.
                colour = shadeColour(colour, 0.75f + 0.5f * std::min(1.0f, glow));
            } else {
                const float clumps = TexturePainter::fractal(x / 9.0f, y / 9.0f, 4096, 2, 12);
                QRgb grass = TexturePainter::mix(qRgb(58, 98, 38), qRgb(104, 138, 56), broad);
                grass =
                    TexturePainter::mix(grass, qRgb(40, 74, 30), smoothstep(0.55f, 0.8f, clumps));
                grass = TexturePainter::mix(grass, qRgb(128, 146, 72), fine * 0.3f);
                // Scattered flowers.
                const float bloom = TexturePainter::noise(x * 1.7f, y * 1.7f, 4096, 13);
                // Flowers need a noise peak and also a high broad value, which gathers them in
                // patches of light grass. The parity of the position then picks one of the two
                // flower colours.
                if (bloom > 0.93f && broad > 0.45f)
                    grass = (int(x * 3.0f + y) & 1) ? qRgb(220, 210, 120) : qRgb(200, 120, 170);
                // Strata follow the height, so steep faces show layered rock.
                const float strata = 0.86f + 0.14f * std::sin(h * 1.9f + fine * 3.0f);
                const QRgb rock = shadeColour(
                    TexturePainter::mix(qRgb(96, 92, 86), qRgb(140, 134, 122), fine), strata);
                const QRgb sand =
                    TexturePainter::mix(qRgb(196, 180, 130), qRgb(220, 204, 156), fine);
                const QRgb dirt = TexturePainter::mix(qRgb(128, 100, 66), qRgb(150, 122, 84), fine);
                // From here on each layer is painted over the one before: rock over grass, then
                // sand, then dirt, then the underwater tint. Rock appears on steep faces or,
                // through the second term, on high ground; the broad noise moves that height limit
                // up and down so it does not form a level line.
                colour = TexturePainter::mix(grass, rock,
                                             std::max(smoothstep(0.18f, 0.32f, slope),
                                                      smoothstep(55.0f, 75.0f, h + broad * 20.0f)));
                const float lx = x - LAKE.x, ly = y - LAKE.y;
                const float shore = std::sqrt(lx * lx + ly * ly) / LAKE_RADIUS;
                // Full sand up to the lake radius, which includes the bed, fading to nothing at
                // 1.2 times the radius, 114 units from the centre.
                colour = TexturePainter::mix(colour, sand, 1.0f - smoothstep(1.0f, 1.2f, shore));
                colour = TexturePainter::mix(
                    colour, dirt, 1.0f - smoothstep(2.5f, 4.5f, pathDistance(x, y) + fine * 2.0f));
                // The tint deepens with the depth and is complete 6 units under the surface, so
                // shallows still show the sand.
                if (h < WATER_LEVEL)
                    colour = TexturePainter::mix(colour, qRgb(40, 70, 80),
                                                 smoothstep(0.0f, 6.0f, WATER_LEVEL - h));
            }
            // Half the light is ambient, so slopes turned away from the sun keep 0.5. Level ground
            // gets about 0.5 + 0.55 * 0.82 = 0.95.
            const float light = 0.5f + 0.55f * std::max(0.0f, vec3::dot(n, SUN));
            image.setPixel(px, py, shadeColour(colour, light * (0.92f + 0.16f * fine)));
        }
    }
    return image;
}

// Object and character textures, each written in three shade levels.
struct TextureSet
{
    // Becomes the start of the file names and, in capitals, part of the material names, so two
    // different images in one archive need different names.
    QString name;
    QImage image;
    // Selects the file extension in levelFile and the encoder in encode. Both read this one flag,
    // which keeps the name and the content in agreement.
    bool dds = true;
    // Matters for DDS textures alone; encode ignores it when dds is false.
    TextureWriter::DXTFormat format = TextureWriter::DXT1;
};

// Bark at level 0 becomes bark0.dds and thatch at level 2 becomes thatch2.bmp. Materials and
// archive entries both get their file names here, which is what links them.
QString levelFile(const TextureSet &t, int level)
{
    return QString("%1%2.%3").arg(t.name).arg(level).arg(t.dds ? "dds" : "bmp");
}

// Bakes one brightness into a copy of the image. The source image stays at full brightness, so the
// levels do not build on one another. The level must be 0 to 2, as it indexes SHADES.
QByteArray encode(const TextureSet &t, int level)
{
    const QImage image = TexturePainter::shaded(t.image, SHADES[level]);
    return t.dds ? TextureWriter::dds(image, t.format) : TextureWriter::rgbBmp(image);
}

// The three shaded materials of a texture for an object: entries base to base + 2.
void addShadedMaterials(QVector<WldMaterialWriter::Material> &materials, const QString &prefix,
                        const TextureSet &t)
{
    // Levels are appended from brightest to darkest, matching SHADES. The names carry the model's
    // prefix, as in TREE_BARK0_MDF, while the bitmap name does not, so models can share one
    // texture file and still have materials of their own.
    for (int level = 0; level < LEVELS; level++) {
        WldMaterialWriter::Material m;
        m.name = QString("%1_%2%3_MDF").arg(prefix, t.name.toUpper()).arg(level);
        m.bitmaps = QStringList{levelFile(t, level)};
        materials.append(m);
    }
}

// Keeps the builder after the mesh is finished, because addTo needs its mesh and place needs its
// baked colours. The order of textures is the palette order that the builder's material indices
// refer to.
struct ObjectModel
{
    QString name;
    QVector<TextureSet> textures;
    MeshBuilder builder;
};

void writeTextures(ObjectArchiveWriter &archive, const QVector<TextureSet> &sets)
{
    for (const TextureSet &t : sets) {
        for (int level = 0; level < LEVELS; level++)
            archive.addTexture(levelFile(t, level), encode(t, level));
    }
}

// Palette of images by name, used for the scenery and the equipment. The leaf textures use DXT5,
// which stores alpha with finer steps than DXT1. Adding a name again replaces the earlier entry.
QMap<QString, TextureSet> objectTextures()
{
    QMap<QString, TextureSet> sets;
    auto add = [&sets](const QString &name, const QImage &image, bool dds,
                       TextureWriter::DXTFormat format = TextureWriter::DXT1) {
        TextureSet t;
        t.name = name;
        t.image = image;
        t.dds = dds;
        t.format = format;
        sets[name] = t;
    };
    add("bark", TexturePainter::bark(64, 1), true);
    add("leaves", TexturePainter::leaves(64, 2, QColor(70, 128, 46)), true, TextureWriter::DXT5);
    add("needles", TexturePainter::leaves(64, 4, QColor(40, 92, 52)), true, TextureWriter::DXT5);
    add("rock", TexturePainter::rock(64, 3), true);
    add("planks", TexturePainter::planks(64, 5), true);
    add("thatch", TexturePainter::thatch(64, 6), false);
    add("stone", TexturePainter::stoneWall(64, 7), false);
    add("iron", TexturePainter::metal(32, 8, QColor(70, 70, 76)), true);
    add("flame", TexturePainter::flame(32), false);
    add("crystal", TexturePainter::metal(32, 9, QColor(120, 170, 230)), true);
    // The rock image darkened to 0.18 before the usual shade levels are applied, so even its
    // brightest level is nearly black. It fills the mouth of the gate.
    add("gloom", TexturePainter::shaded(TexturePainter::rock(16, 10), 0.18f), false);
    return sets;
}

// Builds one object model; the textures' order gives the palette order, three entries each.
struct ModelMaker
{
    // Looked up with operator[], which inserts an empty set for an unknown name, so a misspelt
    // texture name in begin gives a blank texture instead of an error.
    QMap<QString, TextureSet> all = objectTextures();
    QMap<QString, ObjectModel> models;

    // Returns a reference into the map, which stays valid while further models are inserted. Call
    // it once per name: a second call would start a new mesh but append the textures again,
    // shifting nothing in the mesh while lengthening the palette.
    MeshBuilder &begin(const QString &name, const QStringList &textures)
    {
        ObjectModel &m = models[name];
        m.name = name;
        m.builder = MeshBuilder(SUN);
        for (const QString &t : textures)
            m.textures.append(all[t]);
        return m.builder;
    }

    // Turns a position in begin's texture list into palette entries. In the hut, stone is texture
    // 2, so its faces use the three entries from 6.
    static void use(MeshBuilder &b, int texture) { b.setMaterial(texture * LEVELS, LEVELS); }

    // Has to run before addTo or place. Both look models up in a const map, where a missing name
    // quietly gives an empty model.
    void makeAll()
    {
        {
            MeshBuilder &b = begin("TREE", {"bark", "leaves"});
            use(b, 0);
            b.setTextureScale(2.0f);
            // The trunk starts one unit below the model's origin, so it still reaches the ground
            // on the downhill side of a slope. It ends at 10, hidden in foliage that begins at 8.
            b.addCylinder(vec3(0, 0, -1), 1.1f, 0.7f, 11.0f, 8);
            b.addCylinder(vec3(0, 0, 6), 0.5f, 0.2f, 5.0f, 6, false);
            use(b, 1);
            b.setTextureScale(4.0f);
            b.addEllipsoid(vec3(0, 0, 13), vec3(6.5f, 6.5f, 5.0f), 6, 10);
            b.addEllipsoid(vec3(2.5f, 1.5f, 16), vec3(4.5f, 4.5f, 4.0f), 5, 8);
            b.addEllipsoid(vec3(-2.5f, -1.0f, 11), vec3(4.5f, 4.5f, 3.5f), 5, 8);
        }
        {
            MeshBuilder &b = begin("PINE", {"bark", "needles"});
            use(b, 0);
            b.setTextureScale(2.0f);
            b.addCylinder(vec3(0, 0, -1), 0.8f, 0.3f, 8.0f, 6);
            use(b, 1);
            b.setTextureScale(5.0f);
            // Three cones with shrinking radii overlap in height, 3 to 11, 7.5 to 14.5 and 11.5 to
            // 18, so no trunk shows between the tiers.
            b.addCylinder(vec3(0, 0, 3), 5.5f, 0.0f, 8.0f, 10);
            b.addCylinder(vec3(0, 0, 7.5f), 4.3f, 0.0f, 7.0f, 10);
            b.addCylinder(vec3(0, 0, 11.5f), 3.0f, 0.0f, 6.5f, 10);
        }
        {
            MeshBuilder &b = begin("ROCK", {"rock"});
            use(b, 0);
            b.setTextureScale(3.0f);
            b.addEllipsoid(vec3(0, 0, 0.5f), vec3(3.2f, 2.4f, 2.0f), 5, 7);
            b.addEllipsoid(vec3(1.8f, 1.0f, 0.2f), vec3(1.6f, 1.4f, 1.2f), 4, 6);
        }
        {
            MeshBuilder &b = begin("HUT", {"planks", "thatch", "stone"});
            use(b, 2);
            b.setTextureScale(4.0f);
            // Boxes take a centre and half sizes, so this base spans -1.2 to 1.2. The part below
            // zero covers the gap where the ground falls away under a corner.
            b.addBox(vec3(0, 0, 0), vec3(7.2f, 6.2f, 1.2f));
            use(b, 0);
            b.setTextureScale(5.0f);
            b.addBox(vec3(0, 0, 5), vec3(6.5f, 5.5f, 4.0f));
            // Door and windows, slightly proud of the walls.
            b.addBox(vec3(-6.6f, 0, 3.6f), vec3(0.2f, 1.4f, 2.6f));
            use(b, 2);
            b.addBox(vec3(0, -5.6f, 6.0f), vec3(1.2f, 0.15f, 1.0f));
            b.addBox(vec3(0, 5.6f, 6.0f), vec3(1.2f, 0.15f, 1.0f));
            use(b, 1);
            b.setTextureScale(4.0f);
            const float e = 7.6f, w = 6.6f, base = 9.0f, top = 15.0f;
            // The two roof slopes start at 9, the top of the walls, and meet at 15. They reach 1.1
            // units past the walls on each side to form the eaves.
            b.addQuad(vec3(-e, -w, base), vec3(-e, 0, top), vec3(e, 0, top), vec3(e, -w, base));
            b.addQuad(vec3(e, w, base), vec3(e, 0, top), vec3(-e, 0, top), vec3(-e, w, base));
            use(b, 0);
            // The gables close the triangles under the roof. Their tips stop 0.5 below the ridge
            // so they stay underneath it, and the two list their corners in opposite directions
            // because they face opposite ways.
            b.addTriangle(vec3(-6.5f, -5.5f, base), vec3(-6.5f, 5.5f, base),
                          vec3(-6.5f, 0, top - 0.5f));
            b.addTriangle(vec3(6.5f, 5.5f, base), vec3(6.5f, -5.5f, base),
                          vec3(6.5f, 0, top - 0.5f));
            use(b, 2);
            b.addBox(vec3(3.5f, 3.0f, 15.0f), vec3(0.8f, 0.8f, 2.5f));
        }
        {
            MeshBuilder &b = begin("FENCE", {"planks"});
            use(b, 0);
            b.setTextureScale(3.0f);
            for (int k = 0; k < 3; k++)
                b.addBox(vec3(-6.0f + 6.0f * k, 0, 1.5f), vec3(0.25f, 0.25f, 2.2f));
            b.addBox(vec3(0, 0, 2.6f), vec3(6.5f, 0.12f, 0.25f));
            b.addBox(vec3(0, 0, 1.3f), vec3(6.5f, 0.12f, 0.25f));
        }
        {
            MeshBuilder &b = begin("LAMP", {"iron", "flame", "stone"});
            use(b, 2);
            b.setTextureScale(2.0f);
            b.addBox(vec3(0, 0, 0), vec3(0.9f, 0.9f, 0.6f));
            use(b, 0);
            b.addCylinder(vec3(0, 0, 0.5f), 0.22f, 0.18f, 8.0f, 6);
            b.addBox(vec3(0, 0, 9.0f), vec3(0.7f, 0.7f, 0.12f));
            b.addCylinder(vec3(0, 0, 9.8f), 0.8f, 0.0f, 0.8f, 4);
            // Offers the builder a single entry, the full-brightness flame, so no side of the
            // flame is drawn in a darker shade. The flame is centred at 9.45, which the zone code
            // relies on when it puts a light 9.5 above the lamp's foot.
            b.setMaterial(1 * LEVELS, 1);
            b.addBox(vec3(0, 0, 9.45f), vec3(0.45f, 0.45f, 0.35f));
        }
        {
            MeshBuilder &b = begin("WELL", {"stone", "planks", "iron"});
            use(b, 0);
            b.setTextureScale(4.0f);
            b.addCylinder(vec3(0, 0, -0.5f), 3.0f, 3.0f, 3.0f, 10);
            use(b, 1);
            b.addBox(vec3(0, -2.6f, 4.0f), vec3(0.25f, 0.25f, 2.5f));
            b.addBox(vec3(0, 2.6f, 4.0f), vec3(0.25f, 0.25f, 2.5f));
            b.addQuad(vec3(-2.2f, -3.4f, 6.2f), vec3(-0.2f, -3.4f, 8.2f), vec3(-0.2f, 3.4f, 8.2f),
                      vec3(-2.2f, 3.4f, 6.2f));
            b.addQuad(vec3(2.2f, 3.4f, 6.2f), vec3(0.2f, 3.4f, 8.2f), vec3(0.2f, -3.4f, 8.2f),
                      vec3(2.2f, -3.4f, 6.2f));
        }
        {
            MeshBuilder &b = begin("GATE", {"stone", "iron", "gloom"});
            use(b, 2);
            b.setTextureScale(4.0f);
            // The dark mouth of the passage behind the arch.
            b.addBox(vec3(-3.5f, 0, 7), vec3(1.0f, 5.0f, 8.0f));
            use(b, 0);
            // The posts run from -1 to 15 and the lintel starts at 14.7, so they overlap slightly.
            // The dark box sits behind them towards -x and is 5 units wide to each side, just past
            // the posts' inner faces at 4.8, which leaves no gap to look through.
            b.addBox(vec3(0, -7, 7), vec3(2.2f, 2.2f, 8.0f));
            b.addBox(vec3(0, 7, 7), vec3(2.2f, 2.2f, 8.0f));
            b.addBox(vec3(0, 0, 16.5f), vec3(2.6f, 9.5f, 1.8f));
            b.addBox(vec3(0, 0, 19.0f), vec3(1.6f, 4.0f, 0.8f));
        }
        {
            MeshBuilder &b = begin("CRYSTAL", {"crystal"});
            use(b, 0);
            b.setTextureScale(2.0f);
            b.addCylinder(vec3(0, 0, -0.5f), 0.9f, 0.0f, 5.0f, 5);
            b.addCylinder(vec3(1.2f, 0.4f, -0.5f), 0.6f, 0.0f, 3.2f, 5);
            b.addCylinder(vec3(-0.8f, 0.9f, -0.5f), 0.5f, 0.0f, 2.5f, 5);
        }
    }

    // Adds the named models and their textures to an object archive.
    void addTo(ObjectArchiveWriter &archive, const QStringList &names) const
    {
        // Collects each texture once although several models may use it: tree and pine both have
        // bark materials, yet the bark files are written a single time.
        QVector<TextureSet> used;
        QStringList seen;
        for (const QString &name : names) {
            const ObjectModel &m = models[name];
            ObjectArchiveWriter::Object object;
            object.name = name;
            for (const TextureSet &t : m.textures) {
                addShadedMaterials(object.materials, name, t);
                if (!seen.contains(t.name)) {
                    seen.append(t.name);
                    used.append(t);
                }
            }
            object.mesh = m.builder.mesh();
            // The pieces tie vertices to bones, as in the character meshes. Scenery has no
            // skeleton, so they are dropped.
            object.mesh.vertexPieces.clear();
            archive.addObject(object);
        }
        writeTextures(archive, used);
    }

    // Describes one copy of a model; the mesh itself comes from addTo, so the name must also be in
    // that archive's list. The colours are taken from the same builder as the mesh, which keeps
    // them matched to its vertices.
    ZoneArchiveWriter::PlacedObject place(const QString &name, const vec3 &at, float heading,
                                          float scale = 1.0f) const
    {
        ZoneArchiveWriter::PlacedObject o;
        o.model = name;
        o.location = at;
        o.rotation = vec3(0, 0, heading);
        o.scale = vec3(scale, scale, scale);
        o.colors = models[name].builder.bakedColors();
        return o;
    }
};

ZoneArchiveWriter::Material terrainMaterial(const QString &name, const QVector<QByteArray> &files,
                                            quint32 mode = 0x80000001u, quint32 duration = 0)
{
    ZoneArchiveWriter::Material m;
    m.name = name;
    m.textures = files;
    m.renderMode = mode;
    m.duration = duration;
    return m;
}

QVector<QByteArray> waterFrames()
{
    QVector<QByteArray> frames;
    for (int f = 0; f < 8; f++) {
        const QImage image =
            TexturePainter::water(64, f, 8).convertToFormat(QImage::Format_Indexed8);
        QByteArray indices;
        // Copies just the visible bytes of each row, because QImage pads its scan lines to a
        // multiple of four bytes. Rows go in from the top down.
        for (int y = 0; y < image.height(); y++)
            indices.append(reinterpret_cast<const char *>(image.constScanLine(y)), image.width());
        frames.append(
            TextureWriter::indexedBmp(image.width(), image.height(), image.colorTable(), indices));
    }
    return frames;
}

} // namespace

// Zero padding gives the name a fixed layout of five digits for the zone and six for the point:
// zone 12, point 3 becomes DRNTP00012000003_ZONE.
QString DemoWorld::zonePointName(unsigned short zoneID, unsigned point)
{
    return QString("DRNTP%1%2_ZONE")
        .arg(zoneID, 5, 10, QLatin1Char('0'))
        .arg(point, 6, 10, QLatin1Char('0'));
}

DemoWorld::DemoWorld(const QString &assetDir) : m_dir(assetDir) {}

// Returns false so that a writer can record the path and leave in a single statement.
bool DemoWorld::fail(const QString &file)
{
    m_error = QString("Could not write %1").arg(QDir(m_dir).filePath(file));
    return false;
}

// The && chain stops at the first failure, so m_error names the file that caused it. Files from
// earlier steps remain on disk.
bool DemoWorld::write()
{
    return writeValley() && writeCave() && writeCharacters() && writeEquipment() && writeSky() &&
           writeCapsule();
}

bool DemoWorld::writeValley()
{
    const int cells = 8;
    // 768 units over 8 cells makes each cell 96 units wide.
    const float cell = 2.0f * HALF / cells;
    TerrainBuilder terrain(vec2(-HALF, -HALF), cell, cells, cells, 16, valleyHeight);
    terrain.setGroundTextureSize(GROUND_TEXTURE);
    ZoneArchiveWriter zone(VALLEY);

    QVector<quint32> lakeRegions;
    // Ground materials go in first, in the order of the region numbers, because the regions below
    // use their number minus one as the material index.
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            const QImage ground = groundTexture(terrain, i, j, GROUND_TEXTURE, false);
            zone.addMaterial(terrainMaterial(QString("GROUND%1").arg(terrain.regionNumber(i, j)),
                                             {TextureWriter::rgbBmp(ground)}));
        }
    }
    // Index of the water material, 64, which holds only as long as WATER is added straight after
    // the 64 ground materials.
    const quint16 water = quint16(cells * cells);
    // Eight frames looping in about two and a half seconds.
    zone.addMaterial(terrainMaterial("WATER", waterFrames(), 0x80000005u, 150));

    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            const vec2 c = terrain.cellCenter(i, j);
            bool wet = false;
            // Tests a 3 by 3 grid of points, corners, edge middles and centre, and stops at the
            // first one under water. Testing the centre alone would leave shore cells without a
            // water surface. For k = 5 the point is the middle of the right edge.
            for (int k = 0; k < 9 && !wet; k++) {
                const float x = c.x + (float(k % 3) - 1.0f) * cell * 0.5f;
                const float y = c.y + (float(k / 3) - 1.0f) * cell * 0.5f;
                wet = terrain.height(x, y) < WATER_LEVEL;
            }
            const unsigned number = terrain.regionNumber(i, j);
            zone.addRegion(
                terrain.region(i, j, quint16(number - 1), 700.0f, wet, WATER_LEVEL, water, 24.0f));
            const float lx = c.x - LAKE.x, ly = c.y - LAKE.y;
            // Chooses regions by their centre: those at (144, 144), (240, 144) and (144, 240) lie
            // within 95 units of the lake. The list holds zero-based indices, hence the minus one.
            if (std::sqrt(lx * lx + ly * ly) < LAKE_RADIUS)
                lakeRegions.append(number - 1);
        }
    }
    zone.setRegionTree(terrain.tree());
    zone.addRegionType({"WT_ZONE", lakeRegions});
    // Finds the cell under the gate: (-345 + 384) / 96 = 0.4 and (48 + 384) / 96 = 4.5, so column
    // 0, row 4. The whole 96-unit cell becomes the zone point, not just the archway.
    const int gateI = int((GATE.x + HALF) / cell), gateJ = int((GATE.y + HALF) / cell);
    zone.addRegionType(
        {zonePointName(CAVE_ZONE_ID, GATE_POINT), {terrain.regionNumber(gateI, gateJ) - 1}});

    ModelMaker maker;
    maker.makeAll();
    maker.addTo(zone.objectArchive(),
                {"TREE", "PINE", "ROCK", "HUT", "FENCE", "LAMP", "WELL", "GATE"});
    // Puts a point on the terrain surface. It holds a reference to terrain, so it must not outlive
    // this method.
    auto ground = [&terrain](float x, float y) { return vec3(x, y, terrain.height(x, y)); };

    zone.addObject(maker.place("WELL", ground(-22, -26), 0));
    const struct
    {
        float x, y, heading;
    } huts[] = {{-40, 40, 20}, {35, -48, 200}, {-70, -30, 95}, {55, 30, 250}};
    for (const auto &h : huts)
        zone.addObject(maker.place("HUT", ground(h.x, h.y) - vec3(0, 0, 0.5f), h.heading));
    for (int k = 0; k < 6; k++) {
        const float x = -10.0f + 13.0f * k;
        zone.addObject(maker.place("FENCE", ground(x, -80), 90.0f + rand01(k, 4) * 6.0f));
    }
    for (int k = 0; k < 4; k++)
        zone.addObject(maker.place("FENCE", ground(72, -73 + 13.0f * k), 0));
    const vec2 lamps[] = {vec2(12, 10), vec2(-60, 16), vec2(-150, 36), vec2(-300, 58),
                          vec2(20, -30)};
    for (const vec2 &l : lamps) {
        zone.addObject(maker.place("LAMP", ground(l.x, l.y), 0));
        ZoneArchiveWriter::Light light;
        // Raises the light to the height of the lamp model's flame.
        light.position = ground(l.x, l.y) + vec3(0, 0, 9.5f);
        light.radius = 45.0f;
        light.color = vec3(1.0f, 0.78f, 0.45f);
        zone.addLight(light);
    }
    zone.addObject(maker.place("GATE", ground(GATE.x, GATE.y) - vec3(0, 0, 1), 0));

    int trees = 0;
    // Tries up to 400 spots and stops at 46 trees. Rejected spots count as tries but not as trees,
    // so stricter conditions may plant fewer and the loop still ends.
    for (int k = 0; k < 400 && trees < 46; k++) {
        const float x = (rand01(k, 1) * 2.0f - 1.0f) * (HALF - 30.0f);
        const float y = (rand01(k, 2) * 2.0f - 1.0f) * (HALF - 30.0f);
        const float lx = x - LAKE.x, ly = y - LAKE.y;
        // Keeps trees off the village green, the lake with a margin of 15 percent, the path, and
        // slopes steeper than about 37 degrees.
        if (std::sqrt(x * x + y * y) < 95.0f ||
            std::sqrt(lx * lx + ly * ly) < LAKE_RADIUS * 1.15f || pathDistance(x, y) < 14.0f ||
            terrain.normal(x, y).z < 0.8f)
            continue;
        // High ground gets pines throughout; lower down a pine appears where the random value is
        // under 0.3.
        const bool pine = terrain.height(x, y) > 22.0f || rand01(k, 3) < 0.3f;
        zone.addObject(maker.place(pine ? "PINE" : "TREE", ground(x, y), rand01(k, 5) * 360.0f,
                                   0.8f + 0.5f * rand01(k, 6)));
        trees++;
    }
    // A ring of trees frames the village green.
    const vec2 ring[] = {vec2(60, 75),   vec2(-95, 70),  vec2(110, -20),  vec2(-30, -110),
                         vec2(85, 60),   vec2(-20, 85),  vec2(20, 98),    vec2(95, -55),
                         vec2(-60, -85), vec2(70, -100), vec2(-110, -60), vec2(-75, 95)};
    // Every third tree, starting with the second, is a pine: k = 1, 4, 7 and 10. These spots are
    // chosen by hand and skip the checks used for the scattered trees.
    for (int k = 0; k < int(sizeof(ring) / sizeof(ring[0])); k++)
        zone.addObject(maker.place(k % 3 == 1 ? "PINE" : "TREE", ground(ring[k].x, ring[k].y),
                                   40.0f * k, 0.95f + 0.3f * rand01(k, 13)));
    for (int k = 0; k < 14; k++) {
        const float a = rand01(k, 7) * 2.0f * PI;
        const float d = LAKE_RADIUS * (1.05f + 0.25f * rand01(k, 8));
        // The first nine rocks ring the lake between 1.05 and 1.30 times its radius, just outside
        // the shore. The other five are spread over the inner 500 units. Lowering them by 0.6 beds
        // them into uneven ground.
        const float x = k < 9 ? LAKE.x + std::cos(a) * d : (rand01(k, 9) * 2 - 1) * 250.0f;
        const float y = k < 9 ? LAKE.y + std::sin(a) * d : (rand01(k, 10) * 2 - 1) * 250.0f;
        zone.addObject(maker.place("ROCK", ground(x, y) - vec3(0, 0, 0.6f), rand01(k, 11) * 360.0f,
                                   0.7f + rand01(k, 12)));
    }
    if (!zone.writeFile(m_dir))
        return fail(QString(VALLEY) + ".s3d");

    SoundTriggerWriter sounds;
    sounds.addTrigger(SoundTriggerWriter::entry(1, vec3(LAKE.x, LAKE.y, 0), 160.0f, 101, 102));
    sounds.addTrigger(SoundTriggerWriter::entry(2, vec3(0, 0, 5), 120.0f, 103, 0));
    sounds.addTrigger(SoundTriggerWriter::entry(3, ground(GATE.x, GATE.y), 40.0f, 104, 0));
    // The zone archive is already on disk at this point, so a failure here leaves the zone without
    // its sound file.
    if (!sounds.writeFile(m_dir, VALLEY))
        return fail(QString(VALLEY) + "_sounds.eff");
    return true;
}

bool DemoWorld::writeCave()
{
    const int cells = 4;
    // The 80-unit square holds the whole wall, which ends 36 units from the centre.
    TerrainBuilder terrain(vec2(-40.0f, -40.0f), 20.0f, cells, cells, 10, caveHeight);
    terrain.setGroundTextureSize(GROUND_TEXTURE);
    ZoneArchiveWriter zone(CAVE);
    // Same rule as in the valley: materials follow the region numbers, as the regions pick them by
    // number minus one.
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++) {
            zone.addMaterial(terrainMaterial(
                QString("FLOOR%1").arg(terrain.regionNumber(i, j)),
                {TextureWriter::rgbBmp(groundTexture(terrain, i, j, GROUND_TEXTURE, true))}));
        }
    }
    for (int j = 0; j < cells; j++) {
        for (int i = 0; i < cells; i++)
            zone.addRegion(terrain.region(i, j, quint16(terrain.regionNumber(i, j) - 1), 200.0f));
    }
    zone.setRegionTree(terrain.tree());
    // The passage back to the valley opens in the west wall.
    zone.addRegionType(
        {zonePointName(VALLEY_ZONE_ID, RETURN_POINT), {terrain.regionNumber(0, 1) - 1}});

    ModelMaker maker;
    maker.makeAll();
    maker.addTo(zone.objectArchive(), {"ROCK", "LAMP", "CRYSTAL", "GATE"});
    auto ground = [&terrain](float x, float y) { return vec3(x, y, terrain.height(x, y)); };
    // Stands about 27.2 units from the centre, just inside the wall's foot at 28, and within cell
    // (0, 1), the one registered as the way out. Moving the gate to another cell means changing
    // that registration too.
    zone.addObject(maker.place("GATE", ground(-25.5f, -9.5f) - vec3(0, 0, 1), 0));
    for (int k = 0; k < 4; k++) {
        const vec3 at = ground(caveLamp(k).x, caveLamp(k).y);
        zone.addObject(maker.place("LAMP", at, 0));
        ZoneArchiveWriter::Light light;
        light.position = at + vec3(0, 0, 9.5f);
        light.radius = 30.0f;
        light.color = vec3(1.0f, 0.7f, 0.4f);
        zone.addLight(light);
    }
    for (int k = 0; k < 14; k++) {
        // Gives each object its own fourteenth of a turn and shifts it by at most 0.6 of that
        // share, so neighbours keep their order round the circle.
        const float a = 2.0f * PI * (float(k) + rand01(k, 20) * 0.6f) / 14.0f;
        // Alternates between an outer band, 23 to 27 units out, and an inner one, 12 to 16. The
        // lamps at 20 stand between them, and nothing reaches the wall's foot at 28.
        const float d = (k % 2 ? 23.0f : 12.0f) + 4.0f * rand01(k, 21);
        zone.addObject(maker.place(k % 3 ? "CRYSTAL" : "ROCK",
                                   ground(std::cos(a) * d, std::sin(a) * d) - vec3(0, 0, 0.3f),
                                   rand01(k, 22) * 360.0f, 1.0f + 0.9f * rand01(k, 23)));
    }
    if (!zone.writeFile(m_dir))
        return fail(QString(CAVE) + ".s3d");
    SoundTriggerWriter sounds;
    sounds.addTrigger(SoundTriggerWriter::entry(1, vec3(0, 0, 2), 60.0f, 201, 0));
    if (!sounds.writeFile(m_dir, CAVE))
        return fail(QString(CAVE) + "_sounds.eff");
    return true;
}

namespace {

// HUMAN and ELF are filled in by position, so a field added or moved here needs the same change in
// both lists.
struct Look
{
    QString code;
    // tunic2 and legs2 colour the second skin. The remaining colours are shared by both skins.
    QColor tunic, tunic2, trim, legs, legs2, skin, hair, boots;
    // Scales lengths along z and x, while width scales the sideways offsets and the thickness of
    // the body and limbs.
    float height;
    float width;
};

// Quaternion, in x, y, z, w order, for a turn about y. Dividing by 360 converts degrees to radians
// and halves the angle in one step, as a quaternion needs: 90 degrees gives (0, 0.707, 0, 0.707).
vec4 aboutY(float degrees)
{
    const float a = degrees * PI / 360.0f;
    return vec4(0, std::sin(a), 0, std::cos(a));
}

vec4 aboutX(float degrees)
{
    const float a = degrees * PI / 360.0f;
    return vec4(std::sin(a), 0, 0, std::cos(a));
}

// Bones: 0 PE pelvis, 1 CH chest, 2 HE head, 3-5 left upper arm, forearm, hand, 6-8 the
// right ones (the hands are L_POINT and R_POINT), 9-11 left thigh, calf, foot, 12-14 the right
// ones; then the other attachment points: above the head, on the back, on the left forearm.
enum Bone
{
    PE,
    CH,
    HE,
    UAL,
    FAL,
    L_HAND,
    UAR,
    FAR,
    R_HAND,
    THL,
    CAL,
    FTL,
    THR,
    CAR,
    FTR,
    HEAD_TOP,
    BACK,
    SHIELD,
    // The number of bones. The tables and per-bone arrays below are sized by it and listed in the
    // order above.
    BONES
};

const char *const BONE_PARTS[BONES] = {
    "PE",  "CH",  "HE",  "BIL", "FOL", "L_POINT", "BIR",        "FOR",         "R_POINT",
    "THL", "CAL", "FTL", "THR", "CAR", "FTR",     "HEAD_POINT", "GUILD_POINT", "SHIELD_POINT"};

// Each parent comes before its children. restOrigins depends on that, and so does the search for
// children in addCharacter.
const int PARENTS[BONES] = {-1, PE,  CH,  CH, UAL, FAL, CH, UAR, FAR,
                            PE, THL, CAL, PE, THR, CAR, HE, CH,  FAL};

QVector<vec3> restOffsets(float s, float w)
{
    // Offsets are relative to the parent bone. With both scales at 1 the left thigh sits at 0.1 -
    // 0.1 = 0, the calf at -1.1 and the foot at -2.15, and the ring heights in bodyMesh are chosen
    // around these joints.
    return {vec3(0, 0, 0.1f * s),           vec3(0, 0, 0.9f * s),
            vec3(0, 0, 1.05f * s),          vec3(0, 0.58f * w, 0.78f * s),
            vec3(0, 0, -0.8f * s),          vec3(0, 0, -0.72f * s),
            vec3(0, -0.58f * w, 0.78f * s), vec3(0, 0, -0.8f * s),
            vec3(0, 0, -0.72f * s),         vec3(0, 0.22f * w, -0.1f * s),
            vec3(0, 0, -1.1f * s),          vec3(0, 0, -1.05f * s),
            vec3(0, -0.22f * w, -0.1f * s), vec3(0, 0, -1.1f * s),
            vec3(0, 0, -1.05f * s),         vec3(0, 0, 0.9f * s),
            vec3(-0.3f * w, 0, 0.5f * s),   vec3(0, 0.13f * w, -0.4f * s)};
}

// Where each bone's origin lies in the rest pose, which turns no bone.
QVector<vec3> restOrigins(float s, float w)
{
    const QVector<vec3> offsets = restOffsets(s, w);
    QVector<vec3> origins(BONES);
    // Adds offsets down the tree in one pass; the parent's origin is ready because it has the
    // lower index. No rotation is needed, since the rest pose has none.
    for (int bone = 0; bone < BONES; bone++)
        origins[bone] = offsets[bone] + (PARENTS[bone] >= 0 ? origins[PARENTS[bone]] : vec3());
    return origins;
}

// Part slots: CH tunic, LG legs, HN skin, FT boots, HE face; three shade levels each.
enum Slot
{
    // The order fixes the palette: slot n starts at entry 3n, so the face begins at 12.
    TUNIC,
    LEGS,
    SKIN,
    BOOTS,
    FACE,
    HAIR,
    SLOTS
};
const char *const SLOT_PARTS[SLOTS] = {"CH", "LG", "HN", "FT", "HE", "HA"};

// The level is counted from 1 here but from 0 in textureName. HUM, tunic, skin 0, level 0 gives
// HUMCH0001_MDF for the material and humch00.dds for the file.
QString materialName(const QString &code, int slot, int skin, int level)
{
    return QString("%1%2%3%4_MDF")
        .arg(code, SLOT_PARTS[slot])
        .arg(skin, 2, 10, QLatin1Char('0'))
        .arg(level + 1, 2, 10, QLatin1Char('0'));
}

QString textureName(const QString &code, int slot, int skin, int level)
{
    return QString("%1%2%3%4.dds")
        .arg(code.toLower(), QString(SLOT_PARTS[slot]).toLower())
        .arg(skin)
        .arg(level);
}

WldGeometryWriter::MeshDef headMesh(float s, bool hooded)
{
    MeshBuilder b(SUN);
    // The head is modelled around its own bone's origin, unlike the body, which uses model space.
    // Its sizes depend on the height scale alone.
    b.setBone(HE);
    b.setMaterial(SKIN * LEVELS, LEVELS);
    b.setTextureScale(0.8f * s);
    b.addBox(vec3(0.02f * s, 0, 0.38f * s), vec3(0.3f * s, 0.28f * s, 0.36f * s));
    // The face is a plate on the front (+x), the hair a cap over the back and top.
    b.setMaterial(FACE * LEVELS, 1);
    b.setTextureScale(0.56f * s);
    b.addQuad(vec3(0.33f * s, -0.28f * s, 0.02f * s), vec3(0.33f * s, -0.28f * s, 0.74f * s),
              vec3(0.33f * s, 0.28f * s, 0.74f * s), vec3(0.33f * s, 0.28f * s, 0.02f * s));
    b.setMaterial(SKIN * LEVELS, LEVELS);
    b.setTextureScale(0.8f * s);
    b.addBox(vec3(0.36f * s, 0, 0.36f * s), vec3(0.04f * s, 0.05f * s, 0.07f * s));
    b.setMaterial(HAIR * LEVELS, LEVELS);
    b.addBox(vec3(-0.1f * s, 0, 0.5f * s), vec3(0.24f * s, 0.31f * s, 0.3f * s));
    // The hood is a cone above a short brim and uses the tunic's material, so it changes colour
    // with the second skin. Without it, a flat box of hair covers the crown.
    if (hooded) {
        b.setMaterial(TUNIC * LEVELS, LEVELS);
        b.addCylinder(vec3(-0.02f * s, 0, 0.7f * s), 0.42f * s, 0.0f, 0.75f * s, 8);
        b.addCylinder(vec3(-0.02f * s, 0, 0.62f * s), 0.5f * s, 0.44f * s, 0.1f * s, 8);
    } else {
        b.setMaterial(HAIR * LEVELS, LEVELS);
        b.addBox(vec3(0.0f, 0, 0.77f * s), vec3(0.33f * s, 0.31f * s, 0.05f * s));
    }
    return b.mesh();
}

// One surface per limb and one for the trunk, in the rest pose's model space. Each begins
// with a ring of its parent bone inside the parent's surface, and the bands across every
// joint join the rings of its two bones, so bending stretches them instead of opening gaps.
WldGeometryWriter::MeshDef bodyMesh(float s, float w)
{
    const QVector<vec3> origins = restOrigins(s, w);
    MeshBuilder b(SUN);
    // Lets the rings be given in model space although each belongs to a bone.
    b.setBoneOrigins(origins);
    b.setTextureScale(1.0f * s);
    b.setMaterial(0, LEVELS);
    const int segments = 10;
    // Scales a ring and turns its slot into a palette index. Height and depth follow s, while
    // sideways position and both radii follow w.
    auto ring = [&](float x, float y, float z, float rx, float ry, int bone, int slot) {
        return MeshBuilder::Ring{vec3(x * s, y * w, z * s), vec2(rx * w, ry * w), bone,
                                 slot * LEVELS};
    };
    b.addTube({ring(0, 0, -0.14f, 0.2f, 0.3f, PE, LEGS), ring(0, 0, 0.2f, 0.26f, 0.38f, PE, LEGS),
               ring(0, 0, 0.55f, 0.25f, 0.38f, PE, TUNIC),
               ring(0, 0, 0.8f, 0.24f, 0.37f, PE, TUNIC), ring(0, 0, 1.15f, 0.25f, 0.4f, CH, TUNIC),
               ring(0, 0, 1.6f, 0.28f, 0.46f, CH, TUNIC), ring(0, 0, 1.9f, 0.25f, 0.44f, CH, TUNIC),
               ring(0, 0, 2.0f, 0.12f, 0.12f, CH, TUNIC), ring(0, 0, 2.15f, 0.1f, 0.1f, HE, SKIN)},
              segments, true, true);
    // Left, then right, mirrored in y. The sums upper + 1 and upper + 2 reach forearm and hand,
    // and thigh + 1 and thigh + 2 calf and foot, so those bones must stay next to each other in
    // the enum.
    for (int side = 0; side < 2; side++) {
        const float y = side == 0 ? 1.0f : -1.0f;
        const int upper = side == 0 ? UAL : UAR;
        // Begins with a chest ring inside the trunk and changes bone across each joint: the elbow
        // at 0.98 lies between the rings at 1.1 and 0.88.
        b.addTube({ring(0, 0.5f * y, 1.9f, 0.12f, 0.12f, CH, TUNIC),
                   ring(0, 0.58f * y, 1.62f, 0.13f, 0.13f, upper, TUNIC),
                   ring(0, 0.58f * y, 1.1f, 0.12f, 0.12f, upper, TUNIC),
                   ring(0, 0.58f * y, 0.88f, 0.11f, 0.11f, upper + 1, TUNIC),
                   ring(0, 0.58f * y, 0.75f, 0.105f, 0.105f, upper + 1, SKIN),
                   ring(0, 0.58f * y, 0.34f, 0.09f, 0.09f, upper + 1, SKIN),
                   ring(0, 0.58f * y, 0.24f, 0.08f, 0.09f, upper + 2, SKIN)},
                  segments, true, true);
        b.setBone(upper + 2);
        b.setMaterial(SKIN * LEVELS, LEVELS);
        b.addBox(origins[upper + 2] + vec3(0.02f * s, 0, -0.12f * s),
                 vec3(0.08f * w, 0.1f * w, 0.13f * s));
        const int thigh = side == 0 ? THL : THR;
        b.addTube({ring(0, 0.2f * y, 0.25f, 0.16f, 0.16f, PE, LEGS),
                   ring(0, 0.22f * y, -0.15f, 0.17f, 0.17f, thigh, LEGS),
                   ring(0, 0.22f * y, -0.98f, 0.14f, 0.14f, thigh, LEGS),
                   ring(0, 0.22f * y, -1.22f, 0.13f, 0.13f, thigh + 1, LEGS),
                   ring(0, 0.22f * y, -1.65f, 0.12f, 0.12f, thigh + 1, LEGS),
                   ring(0, 0.22f * y, -1.7f, 0.125f, 0.125f, thigh + 1, BOOTS),
                   ring(0, 0.22f * y, -2.03f, 0.11f, 0.11f, thigh + 1, BOOTS),
                   ring(0, 0.22f * y, -2.12f, 0.11f, 0.11f, thigh + 2, BOOTS)},
                  segments, true, true);
        b.setBone(thigh + 2);
        b.setMaterial(BOOTS * LEVELS, LEVELS);
        b.addBox(origins[thigh + 2] + vec3(0.12f * s, 0, -0.02f * s),
                 vec3(0.24f * s, 0.13f * w, 0.09f * s));
    }
    return b.mesh();
}

// Frames of an animation: at time t in [0, 1) of the loop, the angle of each bone about its
// own axis (y swings forwards and back, x sideways), plus a lift of the pelvis.
struct Pose
{
    float angles[BONES] = {};
    float side[BONES] = {};
    // Multiplied by the height scale in animate, so taller characters bob in proportion.
    float lift = 0.0f;
};

CharacterArchiveWriter::Animation animate(const QString &code, int frames, float s, float w,
                                          Pose (*pose)(float))
{
    const QVector<vec3> rest = restOffsets(s, w);
    CharacterArchiveWriter::Animation animation;
    animation.code = code;
    // Frames are stored per bone: the outer index is the bone and the inner one the frame.
    animation.frames.resize(BONES);
    for (int f = 0; f < frames; f++) {
        // Divides by the number of frames, so t stops short of 1. With 12 frames the last is
        // 11/12, and the loop returns to frame 0 without showing the same pose twice.
        const Pose p = pose(float(f) / float(frames));
        for (int bone = 0; bone < BONES; bone++) {
            vec3 at = rest[bone];
            // Just the pelvis is lifted; the other bones hang from it and move along. Their
            // offsets stay at rest, so limbs keep their length.
            if (bone == PE)
                at.z += p.lift * s;
            const vec4 q = aboutY(p.angles[bone]);
            vec4 rotation = q;
            if (p.side[bone] != 0.0f) {
                const vec4 x = aboutX(p.side[bone]);
                // Sideways turn after the swing: the quaternion product x × q.
                rotation = vec4(x.w * q.x + x.x * q.w + x.y * q.z - x.z * q.y,
                                x.w * q.y - x.x * q.z + x.y * q.w + x.z * q.x,
                                x.w * q.z + x.x * q.y - x.y * q.x + x.z * q.w,
                                x.w * q.w - x.x * q.x - x.y * q.y - x.z * q.z);
            }
            animation.frames[bone].append(BoneTransform(at, rotation));
        }
    }
    return animation;
}

Pose idlePose(float t)
{
    Pose p;
    // The sines complete whole cycles over the loop, so the last frame leads smoothly into the
    // first. At t = 0.25 the breath is 1, tilting the chest by 1.5 degrees and the head by -2.
    const float breath = std::sin(t * 2.0f * PI);
    p.angles[CH] = 1.5f * breath;
    p.angles[HE] = -2.0f * breath + 3.0f * std::sin(t * 4.0f * PI);
    p.angles[UAL] = 3.0f * breath;
    p.angles[UAR] = -3.0f * breath;
    p.angles[FAL] = -8.0f;
    p.angles[FAR] = -8.0f;
    p.side[UAL] = -6.0f;
    p.side[UAR] = 6.0f;
    p.lift = 0.01f * breath;
    return p;
}

// Shared by walking, running and sprinting, which differ in their amounts. For the walk at t =
// 0.25 the left thigh is at -28 degrees and the right at 28, the left arm at 22 and the right at
// -22, so arm and leg on one side move against each other.
Pose stride(float t, float legSwing, float armSwing, float lean, float bounce)
{
    Pose p;
    const float c = std::sin(t * 2.0f * PI);
    // The two knee values are the positive and negative halves of one sine, so at most one knee
    // bends at a time and neither bends backwards. The 1.2 shifts the bend ahead of the thigh's
    // swing.
    const float knee = std::max(0.0f, std::sin(t * 2.0f * PI + 1.2f));
    const float knee2 = std::max(0.0f, -std::sin(t * 2.0f * PI + 1.2f));
    // Negative angles about y swing a hanging limb forwards (towards +x).
    p.angles[THL] = -legSwing * c;
    p.angles[THR] = legSwing * c;
    p.angles[CAL] = legSwing * 1.3f * knee;
    p.angles[CAR] = legSwing * 1.3f * knee2;
    p.angles[FTL] = -0.3f * legSwing * knee;
    p.angles[FTR] = -0.3f * legSwing * knee2;
    p.angles[UAL] = armSwing * c;
    p.angles[UAR] = -armSwing * c;
    p.angles[FAL] = -armSwing * 0.8f - 10.0f;
    p.angles[FAR] = -armSwing * 0.8f - 10.0f;
    p.side[UAL] = -5.0f;
    p.side[UAR] = 5.0f;
    p.angles[CH] = lean;
    // Turns the head back by part of the chest's lean, so a sprinting character still looks
    // roughly ahead.
    p.angles[HE] = -lean * 0.6f;
    // Completes two bounces per loop, one per step. The pelvis is highest when the legs pass each
    // other at t = 0 and 0.5, and lowest at full stride.
    p.lift = bounce * std::fabs(std::cos(t * 2.0f * PI));
    return p;
}

Pose walkPose(float t)
{
    return stride(t, 28.0f, 22.0f, 3.0f, 0.04f);
}

Pose runPose(float t)
{
    return stride(t, 45.0f, 40.0f, 12.0f, 0.1f);
}

Pose sprintPose(float t)
{
    return stride(t, 55.0f, 50.0f, 18.0f, 0.12f);
}

void addCharacter(CharacterArchiveWriter &writer, const Look &look)
{
    const float s = look.height;
    const float w = look.width;
    CharacterArchiveWriter::Character c;
    c.code = look.code;
    const QColor slotColours[2][SLOTS] = {
        {look.tunic, look.legs, look.skin, look.boots, look.skin, look.hair},
        {look.tunic2, look.legs2, look.skin, look.boots, look.skin, look.hair}};
    for (int skin = 0; skin < 2; skin++) {
        for (int slot = 0; slot < SLOTS; slot++) {
            // The second skin replaces tunic and legs only, so it adds 2 * 3 = 6 materials to the
            // main 18. The skipped slots keep their look from the first skin.
            if (skin == 1 && (slot == SKIN || slot == BOOTS || slot == FACE || slot == HAIR))
                continue;
            QImage image;
            if (slot == FACE)
                image = TexturePainter::face(32, look.skin, look.hair);
            else if (slot == SKIN)
                image = TexturePainter::cloth(16, 40, look.skin, look.skin);
            else if (slot == HAIR)
                image = TexturePainter::cloth(16, 47, look.hair, look.hair);
            else
                image = TexturePainter::cloth(32, 41 + slot, slotColours[skin][slot], look.trim);
            // Appending level by level within each slot puts the main materials at slot * LEVELS +
            // level, the index the meshes use.
            for (int level = 0; level < LEVELS; level++) {
                writer.addTexture(textureName(look.code, slot, skin, level),
                                  TextureWriter::dds(TexturePainter::shaded(image, SHADES[level]),
                                                     TextureWriter::DXT1));
                WldMaterialWriter::Material m;
                m.name = materialName(look.code, slot, skin, level);
                m.bitmaps = QStringList{textureName(look.code, slot, skin, level)};
                (skin == 0 ? c.materials : c.skinMaterials).append(m);
            }
        }
    }
    c.mainMesh = bodyMesh(s, w);
    c.parts = {{look.code + "HE00_DMSPRITEDEF", headMesh(s, false)}};
    c.skinParts = {{look.code + "HE01_DMSPRITEDEF", headMesh(s, true)}};
    // The same offsets and scales go into the mesh, the bones and the animations. If they
    // differed, the skin would no longer sit on its joints.
    const QVector<vec3> rest = restOffsets(s, w);
    for (int bone = 0; bone < BONES; bone++) {
        CharacterArchiveWriter::Bone b;
        b.part = BONE_PARTS[bone];
        // Lists children by turning PARENTS around; the pelvis gets 1, 9 and 12. Starting at bone
        // + 1 is enough, because children have higher indices.
        for (int child = bone + 1; child < BONES; child++) {
            if (PARENTS[child] == bone)
                b.children.append(quint32(child));
        }
        b.pose = {BoneTransform(rest[bone], vec4(0, 0, 0, 1))};
        c.bones.append(b);
    }
    // Covers both builds with the hood on: the elf's tip is highest, at (2.05 + 0.7 + 0.75) * 1.04
    // = 3.64.
    c.boundingRadius = 4.5f;
    c.animations = {animate("P01", 30, s, w, idlePose), animate("L01", 12, s, w, walkPose),
                    animate("L02", 8, s, w, runPose), animate("L03", 7, s, w, sprintPose)};
    writer.addCharacter(c);
}

const Look HUMAN = {"HUM",
                    QColor(150, 52, 40),
                    QColor(46, 72, 140),
                    QColor(210, 176, 80),
                    QColor(90, 70, 50),
                    QColor(60, 60, 66),
                    QColor(222, 176, 140),
                    QColor(80, 52, 30),
                    QColor(60, 40, 28),
                    1.0f,
                    1.0f};
const Look ELF = {"ELF",
                  QColor(64, 120, 60),
                  QColor(120, 60, 130),
                  QColor(230, 220, 170),
                  QColor(110, 90, 60),
                  QColor(70, 80, 50),
                  QColor(236, 200, 170),
                  QColor(230, 200, 110),
                  QColor(90, 64, 40),
                  1.04f,
                  0.85f};

} // namespace

bool DemoWorld::writeCharacters()
{
    // Holds both characters, while the valley's archive below repeats the elf, built afresh from
    // the same Look.
    CharacterArchiveWriter global;
    addCharacter(global, HUMAN);
    addCharacter(global, ELF);
    if (!global.writeArchive(QDir(m_dir).filePath("global_chr.s3d"), "global_chr.wld"))
        return fail("global_chr.s3d");
    // The valley's own character archive carries its villagers' model too.
    CharacterArchiveWriter local;
    addCharacter(local, ELF);
    const QString name = QString(VALLEY) + "_chr";
    if (!local.writeArchive(QDir(m_dir).filePath(name + ".s3d"), name + ".wld"))
        return fail(name + ".s3d");
    return true;
}

bool DemoWorld::writeEquipment()
{
    ObjectArchiveWriter equipment;
    QMap<QString, TextureSet> textures = objectTextures();
    // IT1: a staff with a crystal head; IT2: a sword. Both lie along the hand's axis.
    {
        MeshBuilder b(SUN);
        b.setMaterial(0, LEVELS);
        b.setTextureScale(1.0f);
        b.addCylinder(vec3(0, 0, -2.6f), 0.09f, 0.09f, 5.0f, 6);
        // Moves to the crystal's entries, 3 to 5, which match because the bark materials are
        // appended first below. The head spans 2.3 to 3.1 and so overlaps the end of the shaft at
        // 2.4.
        b.setMaterial(LEVELS, LEVELS);
        b.addEllipsoid(vec3(0, 0, 2.7f), vec3(0.3f, 0.3f, 0.4f), 4, 6);
        ObjectArchiveWriter::Object staff;
        staff.name = "IT1";
        addShadedMaterials(staff.materials, "IT1", textures["bark"]);
        addShadedMaterials(staff.materials, "IT1", textures["crystal"]);
        staff.mesh = b.mesh();
        staff.mesh.vertexPieces.clear();
        equipment.addObject(staff);
    }
    {
        MeshBuilder b(SUN);
        b.setMaterial(0, LEVELS);
        b.setTextureScale(1.0f);
        // The blade runs along +x from 0 to 1.8, with the guard at the origin and the grip behind
        // it from -0.4 to 0.
        b.addBox(vec3(0.9f, 0, -0.1f), vec3(0.9f, 0.03f, 0.08f));
        b.addBox(vec3(0, 0, -0.1f), vec3(0.06f, 0.3f, 0.06f));
        b.setMaterial(LEVELS, LEVELS);
        b.addBox(vec3(-0.2f, 0, -0.1f), vec3(0.2f, 0.05f, 0.05f));
        ObjectArchiveWriter::Object sword;
        sword.name = "IT2";
        addShadedMaterials(sword.materials, "IT2", textures["iron"]);
        addShadedMaterials(sword.materials, "IT2", textures["planks"]);
        sword.mesh = b.mesh();
        sword.mesh.vertexPieces.clear();
        equipment.addObject(sword);
    }
    // Written once for both items. A texture newly used by either of them has to be added to this
    // list as well, or its materials would name files the archive lacks.
    writeTextures(equipment,
                  {textures["bark"], textures["crystal"], textures["iron"], textures["planks"]});
    if (!equipment.writeArchive(QDir(m_dir).filePath("gequip.s3d"), "gequip.wld"))
        return fail("gequip.s3d");
    return true;
}

namespace {

// A dome seen from inside around the origin, its texture's v running from the zenith (0) to
// the horizon (1) and below; u wraps around once, or, with a tile size, is planar.
WldGeometryWriter::MeshDef dome(float radius, float flatten, float tile)
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 2;
    const int rings = 8, segments = 16;
    auto point = [&](int r, int i) {
        // Runs from the zenith at ring 0 to 0.25 radians, about 14 degrees, below the horizon at
        // the last ring, so the lower edge stays out of a level view.
        const float lat = PI * 0.5f - (PI * 0.5f + 0.25f) * float(r) / float(rings);
        const float lon = 2.0f * PI * float(i) / float(segments);
        return vec3(radius * std::cos(lat) * std::cos(lon), radius * std::cos(lat) * std::sin(lon),
                    radius * flatten * std::sin(lat));
    };
    for (int r = 0; r <= rings; r++) {
        // Includes a 17th column at the same place as the first, so u can end at 1 where the
        // circle closes. Without it the last strip would squeeze the whole texture backwards.
        for (int i = 0; i <= segments; i++) {
            const vec3 p = point(r, i);
            mesh.vertices.append(p);
            // Points inwards, because the dome is seen from inside.
            mesh.normals.append(vec3(0, 0, 0) - p.normalized());
            if (tile > 0.0f)
                mesh.texCoords.append(vec2(p.x / tile, p.y / tile));
            else
                mesh.texCoords.append(vec2(float(i) / float(segments), float(r) / float(rings)));
        }
    }
    for (int r = 0; r < rings; r++) {
        for (int i = 0; i < segments; i++) {
            // Rows hold 17 vertices, so the one below lies segments + 1 further on. The highest
            // index is 9 * 17 - 1 = 152, well within 16 bits.
            const quint16 a = quint16(r * (segments + 1) + i), b = quint16(a + 1);
            const quint16 c = quint16(a + segments + 1), d = quint16(c + 1);
            // Clockwise as seen from the centre.
            mesh.indices << a << d << b << a << c << d;
            mesh.polygonFlags << 0 << 0;
        }
    }
    // One group covers all 8 * 16 * 2 = 256 triangles, with the first material of the layer.
    mesh.materialGroups = {{quint16(mesh.polygonFlags.size()), 0}};
    return mesh;
}

} // namespace

bool DemoWorld::writeSky()
{
    SkyArchiveWriter sky;
    sky.addTexture("sky_gradient.bmp", TextureWriter::rgbBmp(TexturePainter::skyGradient(
                                           64, QColor(58, 104, 178), QColor(200, 210, 222))));
    sky.addTexture("sky_clouds.dds",
                   TextureWriter::dds(TexturePainter::clouds(128, 31), TextureWriter::DXT5));
    sky.addTexture("sky_dusk.bmp", TextureWriter::rgbBmp(TexturePainter::skyGradient(
                                       64, QColor(40, 30, 80), QColor(230, 140, 90))));
    WldMaterialWriter::Material gradient, clouds, dusk;
    gradient.name = "SKY_GRADIENT_MDF";
    gradient.bitmaps = QStringList{"sky_gradient.bmp"};
    clouds.name = "SKY_CLOUDS_MDF";
    clouds.bitmaps = QStringList{"sky_clouds.dds"};
    dusk.name = "SKY_DUSK_MDF";
    dusk.bitmaps = QStringList{"sky_dusk.bmp"};
    // Layer 2 is drawn first, so the clouds of layer 1 lie over the gradient.
    sky.addLayer(1, 1, {clouds}, dome(900.0f, 0.35f, 600.0f));
    sky.addLayer(1, 2, {gradient}, dome(1000.0f, 0.5f, 0.0f));
    sky.addLayer(2, 2, {dusk}, dome(1000.0f, 0.5f, 0.0f));
    if (!sky.writeFile(m_dir))
        return fail("sky.s3d");
    return true;
}

bool DemoWorld::writeCapsule()
{
    // A capsule of radius 1 from z = -2 to 2, as binary STL triangles.
    QVector<vec3> triangles;
    const int rings = 8, segments = 12;
    auto point = [&](int r, int i) {
        const float lat = -PI * 0.5f + PI * float(r) / float(rings);
        const float lon = 2.0f * PI * float(i) / float(segments);
        const float z = std::sin(lat) + (r >= rings / 2 ? 1.0f : -1.0f);
        return vec3(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), z);
    };
    for (int r = 0; r < rings; r++) {
        for (int i = 0; i < segments; i++) {
            const vec3 a = point(r, i), b = point(r + 1, i), c = point(r + 1, i + 1),
                       d = point(r, i + 1);
            triangles << a << b << c << a << c << d;
        }
    }
    // The band between the two halves.
    for (int i = 0; i < segments; i++) {
        const float l0 = 2.0f * PI * float(i) / float(segments);
        const float l1 = 2.0f * PI * float(i + 1) / float(segments);
        const vec3 a(std::cos(l0), std::sin(l0), -1), b(std::cos(l0), std::sin(l0), 1);
        const vec3 c(std::cos(l1), std::sin(l1), 1), d(std::cos(l1), std::sin(l1), -1);
        triangles << a << b << c << a << c << d;
    }
    WldBody body;
    // Binary STL begins with an 80-byte header and the number of triangles, so the list must be
    // complete before this point. With 216 triangles of 50 bytes the file comes to 84 + 10800 =
    // 10884 bytes.
    body.bytes(QByteArray(80, '\0')).u32(quint32(triangles.size() / 3));
    for (int t = 0; t < triangles.size(); t += 3) {
        // The edges are taken in this order so that the normal points outwards for the corner
        // order used above; swapping them would turn it inwards.
        const vec3 n =
            vec3::cross(triangles[t + 2] - triangles[t], triangles[t + 1] - triangles[t]);
        // Triangles at the poles shrink to almost nothing, and a zero-length normal cannot be
        // normalized, so those get a fixed upward one.
        const vec3 unit = n.lengthSquared() > 0 ? n.normalized() : vec3(0, 0, 1);
        body.f32(unit.x).f32(unit.y).f32(unit.z);
        for (int k = 0; k < 3; k++)
            body.f32(triangles[t + k].x).f32(triangles[t + k].y).f32(triangles[t + k].z);
        body.u16(0);
    }
    QFile file(QDir(m_dir).filePath("capsule.stl"));
    // Compares the number of bytes written as well, so a partial write also counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(body.data()) != body.data().size())
        return fail("capsule.stl");
    return true;
}
