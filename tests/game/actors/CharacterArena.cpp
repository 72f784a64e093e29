/*
 * Writes the small asset archives the character tests load and makes spawn records that fit them.
 * write() and writeSlopes() each build a zone's geometry and then a character archive named after
 * that zone, while writeEquipment() adds a separate object archive with one held item. The helpers
 * supply the shared triangle, material and bone transforms. Much is tied together by position:
 * regions are numbered from 1 in the order they are added, and bones name their children by index
 * in the bone list. Each writer returns false on failure, and a zone that fails to write stops its
 * character archive from being tried.
 */
#include "CharacterArena.h"

#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/ObjectArchiveWriter.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"

#include <cmath>

namespace CharacterArena {

namespace {

// A transform that only moves: (0, 0, 0, 1) is the quaternion of no rotation.
BoneTransform at(const vec3 &location)
{
    return BoneTransform(location, vec4(0, 0, 0, 1));
}

// The smallest mesh that can be drawn. Its one polygon uses material 0 and its three vertices all
// hang on bone 0, so the counts in the groups must change with the mesh. The female model replaces
// the vertices but keeps three of them, so the rest still fits.
WldGeometryWriter::MeshDef triangle()
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(0, 1)};
    mesh.normals = {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1)};
    mesh.polygonFlags = {0};
    mesh.indices = {0, 1, 2};
    mesh.materialGroups = {{1, 0}};
    mesh.vertexPieces = {{3, 0}};
    return mesh;
}

// Every material points at skin.bmp, so each archive that uses one must also add a texture of that
// name.
WldMaterialWriter::Material material(const QString &name)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{"skin.bmp"};
    return m;
}

// The zone's name goes into the name of the inner .wld file. A caller writing for a zone other
// than the default has to pass it here as well as in the path.
bool writeCharacters(const QString &path, const QString &zone = ZONE)
{
    CharacterArchiveWriter writer;
    writer.addTexture("skin.bmp", TextureWriter::solidBmp(4, 4, qRgb(200, 150, 120)));
    CharacterArchiveWriter::Character human;
    human.code = "HUM";
    human.materials = {material("HUMCH0001_MDF"), material("HUMLG0001_MDF"),
                       material("HUMHE0001_MDF")};
    // The digits after the part give the skin: HUMCH0001 is skin 0 of slot CH01 and HUMCH0101 is
    // skin 1. The head gets no second skin.
    human.skinMaterials = {material("HUMCH0101_MDF"), material("HUMLG0101_MDF")};
    human.mainMesh = triangle();
    CharacterArchiveWriter::Bone root, head, right, left;
    root.part = "PE";
    // Positions in the bone list below, so the order head, right, left there must match.
    root.children = {1, 2, 3};
    root.pose = {at(vec3())};
    head.part = "HEAD_POINT";
    head.pose = {at(HEAD_POINT_REST)};
    right.part = "R_POINT";
    right.pose = {at(R_POINT_REST)};
    left.part = "L_POINT";
    left.pose = {at(vec3(0.5f, 0.3f, 1.5f))};
    human.bones = {root, head, right, left};
    human.boundingRadius = BOUNDING_RADIUS;
    for (const QString &code : animationCodes()) {
        CharacterArchiveWriter::Animation animation;
        animation.code = code;
        animation.frames.resize(1);
        // Frames are kept by bone, then by time. Only the root, bone 0, gets a track of four equal
        // frames; the attachment points have none and stay at their rest pose, where the tests
        // expect them.
        animation.frames[0].fill(at(vec3()), 4);
        human.animations.append(animation);
    }
    writer.addCharacter(human);

    // The female model has no head point: one bone, and a mesh whose top is HUF_TOP above it.
    CharacterArchiveWriter::Character female;
    female.code = "HUF";
    female.materials = {material("HUFCH0001_MDF")};
    female.mainMesh = triangle();
    // Only the third vertex is raised, which puts the top of the mesh at HUF_TOP.
    female.mainMesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 0.5f, HUF_TOP)};
    CharacterArchiveWriter::Bone only;
    only.part = "PE";
    only.pose = {at(vec3())};
    female.bones = {only};
    female.boundingRadius = BOUNDING_RADIUS;
    for (const QString &code : animationCodes()) {
        CharacterArchiveWriter::Animation animation;
        animation.code = code;
        // One track for the only bone, with two equal frames.
        animation.frames = {{at(vec3()), at(vec3())}};
        female.animations.append(animation);
    }
    writer.addCharacter(female);
    return writer.writeArchive(path, QString("%1_chr.wld").arg(zone));
}

// Makes a region from four corners given in order round the edge. The centre is the middle of the
// diagonal from corner 0 to corner 2, and vertices are stored relative to it. Both triangles share
// that diagonal.
ZoneArchiveWriter::Region quad(const vec3 corners[4])
{
    ZoneArchiveWriter::Region region;
    region.center = (corners[0] + corners[2]) * 0.5f;
    for (int i = 0; i < 4; i++)
        region.vertices.append(corners[i] - region.center);
    region.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    // Wound as the kit's floors are.
    region.indices = {0, 2, 1, 0, 3, 2};
    return region;
}

} // namespace

// Both models get all of these. A test that expects another code needs it added here first.
QStringList animationCodes()
{
    return {"P01", "P02", "P05", "L01", "L02", "L03", "L04", "L06", "C03", "C05", "D05"};
}

bool write(const QString &assetDir)
{
    ZoneArchiveWriter zone(ZONE);
    ZoneArchiveWriter::Material stone;
    stone.name = "STONE";
    stone.textures.append(TextureWriter::solidBmp(4, 4, qRgb(120, 120, 120)));
    zone.addMaterial(stone);

    ZoneArchiveWriter::Region first = ZoneArchiveWriter::floorRegion(0, 0, 10, 20, 0);
    // The list includes the region itself.
    first.visibleRegions = {1, 2, 3};
    zone.addRegion(first);

    ZoneArchiveWriter::Region second = ZoneArchiveWriter::floorRegion(10, 0, 20, 20, 0);
    second.visibleRegions = {1, 2, 3};
    zone.addRegion(second);

    ZoneArchiveWriter::Region wall;
    // Halfway up from -1 to 10 is 4.5. Starting below the floor leaves no gap under the wall.
    wall.center = vec3(WALL_X, 10, 4.5f);
    for (const vec3 &corner :
         {vec3(WALL_X, 0, -1), vec3(WALL_X, 20, -1), vec3(WALL_X, 20, 10), vec3(WALL_X, 0, 10)})
        wall.vertices.append(corner - wall.center);
    wall.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    // This order turns the right-hand normals to +x, away from the floors. The slopes built by
    // quad() likewise have theirs on the underside.
    wall.indices = {0, 1, 2, 0, 2, 3};
    wall.visibleRegions = {1, 2, 3};
    zone.addRegion(wall);
    // Three strips of width 10 from x = 0, matched to the regions in the order they were added
    // above.
    zone.setRegionTree(ZoneArchiveWriter::stripTree(3, 0.0f, 10.0f));
    return zone.writeFile(assetDir) &&
           writeCharacters(QString("%1/%2_chr.s3d").arg(assetDir, ZONE));
}

bool writeSlopes(const QString &assetDir)
{
    ZoneArchiveWriter zone(SLOPES);
    ZoneArchiveWriter::Material stone;
    stone.name = "STONE";
    stone.textures.append(TextureWriter::solidBmp(4, 4, qRgb(120, 120, 120)));
    zone.addMaterial(stone);

    ZoneArchiveWriter::Region floor = ZoneArchiveWriter::floorRegion(0, 0, 10, 20, 0);
    floor.visibleRegions = {1, 2};
    zone.addRegion(floor);

    // The face climbs 12 over a run of 3 and the ramp 4 over a run of 10. Only x and z of the two
    // tops are used; the y ranges, 0 to 10 and 10 to 20, are written out here.
    const vec3 face[4] = {vec3(10, 0, 0), vec3(STEEP_TOP.x, 0, STEEP_TOP.z),
                          vec3(STEEP_TOP.x, 10, STEEP_TOP.z), vec3(10, 10, 0)};
    const vec3 ramp[4] = {vec3(10, 10, 0), vec3(RAMP_TOP.x, 10, RAMP_TOP.z),
                          vec3(RAMP_TOP.x, 20, RAMP_TOP.z), vec3(10, 20, 0)};
    ZoneArchiveWriter::Region slopes = quad(face);
    const ZoneArchiveWriter::Region rampRegion = quad(ramp);
    // One region holding both: the ramp's vertices follow the face's.
    const vec3 shift = rampRegion.center - slopes.center;
    // Ramp vertices are relative to the ramp's centre (15, 15, 2) and must become relative to the
    // face's (11.5, 5, 6). The shift is (3.5, 10, -4), so the corner (10, 10, 0) goes from (-5,
    // -5, -2) to (-1.5, 5, -6).
    for (const vec3 &v : rampRegion.vertices)
        slopes.vertices.append(v + shift);
    slopes.texCoords += rampRegion.texCoords;
    // The face's four vertices come first, so the ramp's 0, 2, 1 becomes 4, 6, 5.
    for (quint16 i : rampRegion.indices)
        slopes.indices.append(quint16(i + 4));
    slopes.visibleRegions = {1, 2};
    zone.addRegion(slopes);
    zone.setRegionTree(ZoneArchiveWriter::stripTree(2, 0.0f, 10.0f));
    return zone.writeFile(assetDir) &&
           writeCharacters(QString("%1/%2_chr.s3d").arg(assetDir, SLOPES), SLOPES);
}

bool writeEquipment(const QString &assetDir)
{
    ObjectArchiveWriter writer;
    writer.addTexture("skin.bmp", TextureWriter::solidBmp(4, 4, qRgb(90, 90, 90)));
    ObjectArchiveWriter::Object sword;
    sword.name = "IT15";
    sword.materials = {material("IT15_MDF")};
    sword.mesh = triangle();
    writer.addObject(sword);
    return writer.writeArchive(assetDir + "/gequip.s3d", "gequip.wld");
}

// Race 1 with gender 0 gives the male model; a test wanting the female sets gender to 1
// afterwards. The id in the name keeps records apart, though the displayed name drops its digits.
SpawnInfo spawn(unsigned spawnID, unsigned spawnType, const vec3 &position)
{
    SpawnInfo info;
    info.name = QString("spawn%1").arg(spawnID);
    info.spawnID = spawnID;
    info.spawnType = spawnType;
    info.race = 1;
    info.gender = 0;
    info.state.position = position;
    return info;
}

} // namespace CharacterArena

// A difference equal to the tolerance passes. NaN fails, since no comparison with it holds.
testing::AssertionResult near(float actual, float expected, float tolerance)
{
    if (std::fabs(actual - expected) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << ", expected " << expected;
}
