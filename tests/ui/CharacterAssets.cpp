/*
 * Builds small character descriptions in memory and has the asset kit write them, with three
 * solid-colour textures, into one archive. A character is put together from fixed meshes,
 * materials that name their textures by file name and, if asked for, a two-bone skeleton with
 * animations. Positions in the lists act as references: mesh groups point at materials, vertex
 * pieces and animation tracks at bones, so reordering one list means changing the others.
 */
#include "CharacterAssets.h"

#include "tools/assetkit/TextureWriter.h"

#include <QFileInfo>
#include <QImage>

namespace CharacterAssets {

namespace {

WldGeometryWriter::MeshDef square()
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    // Lower half on the root bone, upper half on the second bone, whose rest pose lifts it by
    // one unit; skinning in the wrong place shows as a misplaced upper half.
    mesh.vertices = {vec3(0, -2, 0), vec3(0, 2, 0), vec3(0, 2, 2), vec3(0, -2, 2),
                     vec3(0, -2, 1), vec3(0, 2, 1), vec3(0, 2, 3), vec3(0, -2, 3)};
    mesh.texCoords = QVector<vec2>(8, vec2(0.5f, 0.5f));
    mesh.normals = QVector<vec3>(8, vec3(1, 0, 0));
    // Each triangle comes twice with opposite winding, as 0 1 2 and 0 2 1, so it shows from both
    // sides; that makes the 8 triangles which the flags and the material group count.
    mesh.indices = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 4, 6, 5, 4, 7, 6};
    mesh.polygonFlags = QVector<quint16>(8, 0);
    mesh.materialGroups = {{8, 0}};
    // The first 4 vertices follow bone 0 and the next 4 bone 1, so the vertex order above matters.
    mesh.vertexPieces = {{4, 0}, {4, 1}};
    return mesh;
}

WldGeometryWriter::MeshDef head()
{
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(0, -0.5f, 3), vec3(0, 0.5f, 3), vec3(0, 0, 3.5f)};
    mesh.texCoords = QVector<vec2>(3, vec2(0.5f, 0.5f));
    mesh.normals = QVector<vec3>(3, vec3(1, 0, 0));
    mesh.indices = {0, 1, 2, 0, 2, 1};
    mesh.polygonFlags = {0, 0};
    // Both triangles use material 1, the green one, which character() must keep second in its
    // list.
    mesh.materialGroups = {{2, 1}};
    mesh.vertexPieces = {{3, 0}};
    return mesh;
}

WldMaterialWriter::Material material(const QString &name, const QString &bitmap)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{bitmap};
    return m;
}

BoneTransform at(float x, float y, float z)
{
    return BoneTransform(vec3(x, y, z), vec4(0, 0, 0, 1));
}

} // namespace

CharacterArchiveWriter::Character character(const QString &code, bool skinned, bool withBones,
                                            const QStringList &animations)
{
    CharacterArchiveWriter::Character c;
    c.code = code;
    c.materials = {material(code + "CH0001_MDF", "red.bmp"),
                   material(code + "HE0001_MDF", "green.bmp")};
    c.mainMesh = square();
    c.parts = {{code + "HE00_DMSPRITEDEF", head()}};
    if (skinned) {
        c.skinParts = {{code + "HE01_DMSPRITEDEF", head()}};
        c.skinMaterials = {material(code + "CH0101_MDF", "blue.bmp")};
    }
    // Without bones the animations are ignored too, as there is nothing for them to move.
    if (!withBones)
        return c;
    CharacterArchiveWriter::Bone root, upper;
    root.part = "PE";
    root.children = {1};
    root.pose = {at(0, 0, 0)};
    upper.part = "CH";
    upper.pose = {at(0, 0, 1)};
    c.bones = {root, upper};
    c.boundingRadius = 3.0f;
    for (const QString &code : animations) {
        CharacterArchiveWriter::Animation animation;
        animation.code = code;
        // Tracks are indexed by bone: the root's stays empty, the second bone rises from 1.0 to
        // 1.9.
        animation.frames.resize(2);
        for (int i = 0; i < 10; i++)
            animation.frames[1].append(at(0, 0, 1 + i * 0.1f));
        c.animations.append(animation);
    }
    return c;
}

void addStillAnimation(CharacterArchiveWriter::Character &c, const QString &code, float height)
{
    CharacterArchiveWriter::Animation animation;
    animation.code = code;
    animation.frames.resize(2);
    animation.frames[1] = QVector<BoneTransform>(10, at(0, 0, height));
    c.animations.append(animation);
}

bool writeArchive(const QString &path, const QVector<CharacterArchiveWriter::Character> &chars)
{
    CharacterArchiveWriter writer;
    writer.addTexture("red.bmp", TextureWriter::solidBmp(8, 8, qRgb(220, 30, 30)));
    writer.addTexture("green.bmp", TextureWriter::solidBmp(8, 8, qRgb(30, 220, 30)));
    writer.addTexture("blue.bmp", TextureWriter::solidBmp(8, 8, qRgb(30, 30, 220)));
    for (const auto &c : chars)
        writer.addCharacter(c);
    // The WLD inside takes the archive's name: hum_chr.s3d holds hum_chr.wld.
    return writer.writeArchive(path, QFileInfo(path).completeBaseName() + ".wld");
}

} // namespace CharacterAssets
