/*
 * Describes the smallest characters and objects that still exercise the pack loaders, ready for
 * the archive writers to turn into files. Everything is built from one-triangle meshes and
 * single-bitmap materials, and the textures those materials name are added to the writer by a
 * separate call. Material indices, bone indices and frame lists refer to positions in other lists,
 * so the order of those lists matters.
 */
#include "PackAssets.h"

#include "tools/assetkit/TextureWriter.h"

#include <QImage>

namespace PackAssets {

namespace {

// The x offset keeps meshes apart, and material is an index into the owner's material list.
WldGeometryWriter::MeshDef triangle(float x, quint16 material)
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(x, 0, 0), vec3(x + 1, 0, 0), vec3(x, 1, 0)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(0, 1)};
    mesh.normals = {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1)};
    mesh.polygonFlags = {0};
    mesh.indices = {0, 1, 2};
    mesh.materialGroups = {{1, material}};
    mesh.vertexPieces = {{3, 1}};
    return mesh;
}

WldMaterialWriter::Material material(const QString &name, const QString &bitmap)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{bitmap};
    return m;
}

// A translation with the identity rotation.
BoneTransform at(float x, float y, float z)
{
    return BoneTransform(vec3(x, y, z), vec4(0, 0, 0, 1));
}

} // namespace

CharacterArchiveWriter::Character character(const QString &code, bool skinned, bool animated)
{
    CharacterArchiveWriter::Character c;
    c.code = code;
    // The order fixes the indices used by the meshes: 0 is the chest, 1 the head. The upper-case
    // bitmap name differs from the stored chest.bmp, so loading it depends on a lookup that
    // ignores case.
    c.materials = {material(code + "CH0001_MDF", "CHEST.BMP"),
                   material(code + "HE0001_MDF", "head.dds")};
    c.mainMesh = triangle(0, 0);
    c.parts = {{code + "HE00_DMSPRITEDEF", triangle(2, 1)}};
    if (skinned) {
        // Skin 1 replaces the head mesh and the chest material but gives no head material and no
        // body mesh, which leaves the loader to fall back on the base ones.
        c.skinParts = {{code + "HE01_DMSPRITEDEF", triangle(4, 1)}};
        c.skinMaterials = {material(code + "CH0101_MDF", "chest.bmp")};
    }
    CharacterArchiveWriter::Bone root, head;
    root.part = "PE";
    // An index into c.bones, where the head must therefore stay second.
    root.children = {1};
    root.pose = {at(0, 0, 0)};
    head.part = "HE";
    head.pose = {at(0, 0, 1)};
    c.bones = {root, head};
    c.boundingRadius = 3.0f;
    if (animated) {
        CharacterArchiveWriter::Animation walk, run;
        walk.code = "C01";
        // One frame list per bone. The root's list stays empty, so it has no track in this
        // animation. The head rises by 0.25 a frame, from z = 1 at frame 0 to 3.25 at frame 9.
        walk.frames.resize(2);
        for (int i = 0; i < 10; i++)
            walk.frames[1].append(at(0, 0, 1 + i * 0.25f));
        run.code = "L01";
        run.frames.resize(2);
        // Moves along x at a constant height, from 0 to 2 in five frames.
        for (int i = 0; i < 5; i++)
            run.frames[1].append(at(i * 0.5f, 0, 1));
        c.animations = {walk, run};
    }
    return c;
}

void addCharacterTextures(CharacterArchiveWriter &writer)
{
    writer.addTexture("chest.bmp", TextureWriter::solidBmp(8, 8, qRgb(200, 40, 40)));
    QImage head(8, 8, QImage::Format_ARGB32);
    head.fill(qRgb(40, 200, 40));
    // A compressed DDS image beside the plain bitmap lets tests tell the two material origins
    // apart.
    writer.addTexture("head.dds", TextureWriter::dds(head, TextureWriter::DXT1));
}

ObjectArchiveWriter::Object object(const QString &name)
{
    ObjectArchiveWriter::Object o;
    o.name = name;
    o.materials = {material(name + "_MDF", "chest.bmp")};
    o.mesh = triangle(0, 0);
    return o;
}

void addObjectTextures(ObjectArchiveWriter &writer)
{
    writer.addTexture("chest.bmp", TextureWriter::solidBmp(8, 8, qRgb(200, 40, 40)));
}

} // namespace PackAssets
