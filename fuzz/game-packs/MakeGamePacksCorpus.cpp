// Writes seed WLD files for fuzz_game_packs: a character file with skins, skin materials,
// a skeleton and animations, and an object file, made with the asset kit.
#include "fuzz/support/SeedDirectory.h"
#include "tools/assetkit/CharacterArchiveWriter.h"
#include "tools/assetkit/ObjectArchiveWriter.h"

namespace {

WldGeometryWriter::MeshDef triangle(quint16 material)
{
    // The arrays must agree: three vertices, three texture coordinates, and three indices forming
    // the one polygon that has the one flag.
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(0, 1)};
    mesh.indices = {0, 1, 2};
    mesh.polygonFlags = {0};
    mesh.materialGroups = {{1, material}};
    mesh.vertexPieces = {{3, 1}};
    return mesh;
}

WldMaterialWriter::Material material(const QString &name)
{
    WldMaterialWriter::Material m;
    m.name = name;
    m.bitmaps = QStringList{"a.bmp", "b.dds"};
    m.duration = 100;
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    return SeedDirectory::run(argc, argv, [](const SeedDirectory &out) {
        CharacterArchiveWriter characters;
        // The list holds C strings; making each a QString lets the + below join text.
        for (const QString code : {"ELF", "HUF"}) {
            CharacterArchiveWriter::Character c;
            c.code = code;
            // The order matters: the main mesh uses material 0, the CH one, and the head meshes
            // use material 1, the HE one.
            c.materials = {material(code + "CH0001_MDF"), material(code + "HE0001_MDF")};
            c.skinMaterials = {material(code + "CH0101_MDF")};
            c.mainMesh = triangle(0);
            c.parts = {{code + "HE00_DMSPRITEDEF", triangle(1)}};
            c.skinParts = {{code + "HE01_DMSPRITEDEF", triangle(1)}};
            CharacterArchiveWriter::Bone root, head;
            root.part = "PE";
            // An index into the bones list below, where the head comes second, so the two must
            // keep this order.
            root.children = {1};
            root.pose = {BoneTransform::identity()};
            head.part = "HE";
            head.pose = {BoneTransform::identity()};
            c.bones = {root, head};
            // Only ELF gets an animation; HUF has nothing beyond the single pose of each bone, so
            // the seed covers both cases.
            if (code == "ELF") {
                CharacterArchiveWriter::Animation walk;
                walk.code = "C01";
                // The inner lists differ in length: the first is empty, the second holds two
                // transforms.
                walk.frames = {{}, {BoneTransform::identity(), BoneTransform::identity()}};
                c.animations = {walk};
            }
            characters.addCharacter(c);
        }

        ObjectArchiveWriter objects;
        ObjectArchiveWriter::Object tree;
        tree.name = "TREE";
        tree.materials = {material("TREE_MDF")};
        tree.mesh = triangle(0);
        objects.addObject(tree);
        // The same struct is used again, so LAMP keeps the TREE_MDF material and the triangle and
        // differs only in its name and the hierarchical flag.
        tree.name = "LAMP";
        tree.hierarchical = true;
        objects.addObject(tree);

        // If the first save fails, the second is not tried and the callback returns false.
        return out.save("characters.wld", characters.wld()) &&
               out.save("objects.wld", objects.wld());
    });
}
