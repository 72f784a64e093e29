/*
 * Builds the small asset directory that the zone tests load. Each zone is laid out around its
 * catalogue safe point, so tests can work out positions from that point alone. Zones get an
 * archive with floor, posts and light plus a sound trigger file, and the characters go into an
 * archive of their own. Every step reports success as a bool, and the first failure ends the
 * writing.
 */
#include "ZoneAssets.h"

#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/SoundTriggerWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

namespace ZoneAssets {

namespace {

// Half the floor's width, and also the full width along x of each of its two regions.
const float HALF_WIDTH = 100.0f;

WldMaterialWriter::Material material(const QString &name, const QString &bitmap)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{bitmap};
    return m;
}

// An upright square of the given size in the y-z plane, seen from both sides.
WldGeometryWriter::MeshDef upright(float width, float height)
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    const float w = width / 2.0f;
    // The base is at height 0 and centred on y, so a placed object stands on its location.
    mesh.vertices = {vec3(0, -w, 0), vec3(0, w, 0), vec3(0, w, height), vec3(0, -w, height)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    mesh.normals = QVector<vec3>(4, vec3(1, 0, 0));
    // Two triangles make the square, then the same two with reversed winding make its back.
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh.polygonFlags = QVector<quint16>(4, 0);
    // All four triangles use material 0. The 4 in the next line counts the vertices instead, so a
    // change of shape may alter one and not the other.
    mesh.materialGroups = {{4, 0}};
    mesh.vertexPieces = {{4, 0}};
    return mesh;
}

bool writeZone(const QString &assetDir, const ZoneInfo &info)
{
    const vec3 safe = info.safePosition;
    ZoneArchiveWriter zone(info.shortName);
    ZoneArchiveWriter::Material grass;
    grass.name = "GRASS";
    grass.textures.append(TextureWriter::solidBmp(4, 4, qRgb(0, 200, 0)));
    zone.addMaterial(grass);
    const float floorZ = safe.z - 2.0f;
    for (int r = 0; r < 2; r++) {
        // The first region runs from safe.x - 100 to safe.x and the second from there to safe.x +
        // 100, so the safe point lies on their border.
        const float x0 = safe.x - HALF_WIDTH + r * HALF_WIDTH;
        ZoneArchiveWriter::Region region = ZoneArchiveWriter::floorRegion(
            x0, safe.y - HALF_WIDTH, x0 + HALF_WIDTH, safe.y + HALF_WIDTH, floorZ);
        // Regions are numbered from 1 here, and each one sees itself and the other.
        region.visibleRegions = {1, 2};
        zone.addRegion(region);
    }
    // Start, width and count must match the loop above, or the tree would lead to the wrong
    // region.
    zone.setRegionTree(ZoneArchiveWriter::stripTree(2, safe.x - HALF_WIDTH, HALF_WIDTH));

    ObjectArchiveWriter::Object post;
    post.name = "POST";
    post.materials = {material("POST_MDF", "post.bmp")};
    post.mesh = upright(4.0f, 8.0f);
    // The texture name must be the one given in the material.
    zone.objectArchive().addTexture("post.bmp", TextureWriter::solidBmp(4, 4, qRgb(200, 0, 0)));
    zone.objectArchive().addObject(post);
    for (const vec3 &offset : {vec3(10, 0, 0), vec3(-10, 0, 0), vec3(0, 10, 0), vec3(0, -10, 0)}) {
        ZoneArchiveWriter::PlacedObject placed;
        placed.model = "POST";
        // Placed at floor level, 2 below the safe point, so an 8 unit post reaches 6 above it.
        placed.location = vec3(safe.x + offset.x, safe.y + offset.y, floorZ);
        zone.addObject(placed);
    }

    ZoneArchiveWriter::Light light;
    light.position = safe + vec3(0, 0, 10);
    light.radius = 50.0f;
    light.color = vec3(1, 1, 1);
    zone.addLight(light);

    SoundTriggerWriter sounds;
    sounds.addTrigger(SoundTriggerWriter::entry(TRIGGER_ID, safe, 20.0f, SOUND_ID1, SOUND_ID2));
    return zone.writeFile(assetDir) && sounds.writeFile(assetDir, info.shortName);
}

bool writeCharacters(const QString &assetDir)
{
    CharacterArchiveWriter writer;
    writer.addTexture("skin.bmp", TextureWriter::solidBmp(4, 4, qRgb(220, 40, 40)));
    CharacterArchiveWriter::Character human;
    human.code = "HUM";
    human.materials = {material("HUMCH0001_MDF", "skin.bmp")};
    human.mainMesh = upright(2.0f, 3.0f);
    CharacterArchiveWriter::Bone root, head;
    root.part = "PE";
    // Children are indices into the bones list, so the head must stay second there.
    root.children = {1};
    root.pose = {BoneTransform(vec3(), vec4(0, 0, 0, 1))};
    head.part = "HEAD_POINT";
    // As high as the top edge of the 3 unit mesh.
    head.pose = {BoneTransform(vec3(0, 0, 3), vec4(0, 0, 0, 1))};
    human.bones = {root, head};
    human.boundingRadius = 1.5f;
    // Standing, walking and running, each holding the rest pose.
    for (const char *code : {"P01", "L01", "L02"}) {
        CharacterArchiveWriter::Animation animation;
        animation.code = code;
        // A single frame keeps the pose still however long the animation plays.
        animation.frames.resize(1);
        animation.frames[0].fill(BoneTransform(vec3(), vec4(0, 0, 0, 1)), 4);
        human.animations.append(animation);
    }
    writer.addCharacter(human);
    return writer.writeArchive(assetDir + "/global_chr.s3d", "global_chr.wld");
}

} // namespace

ZoneInfo zone(int which)
{
    ZoneInfo info;
    info.findByIndex(which);
    return info;
}

bool write(const QString &assetDir)
{
    return writeZone(assetDir, zone(0)) && writeZone(assetDir, zone(1)) &&
           writeCharacters(assetDir);
}

} // namespace ZoneAssets
