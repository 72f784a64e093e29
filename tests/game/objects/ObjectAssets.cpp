/*
 * Builds the small archives that the object tests load. addModel() adds one textured square to an
 * archive writer. objectZone() uses it to fill a zone's object archive and then places the models,
 * while writeEquipment() writes an archive of its own. Tests refer to placed objects by number, so
 * the order of the addObject() calls matters.
 */
#include "ObjectAssets.h"

#include "TestZone.h"

#include "tools/assetkit/TextureWriter.h"

#include <QDir>

namespace ObjectAssets {

void addModel(ObjectArchiveWriter &writer, const QString &name, QRgb colour)
{
    // The texture file and the material must use the same name, or the material would point at a
    // bitmap that the archive lacks.
    const QString bitmap = name.toLower() + ".bmp";
    writer.addTexture(bitmap, TextureWriter::solidBmp(4, 4, colour));
    ObjectArchiveWriter::Object object;
    object.name = name;
    WldMaterialWriter::Material material;
    material.name = name + "_MDF";
    material.bitmaps = QStringList{bitmap};
    object.materials = {material};
    WldGeometryWriter::MeshDef &mesh = object.mesh;
    mesh.scaleShift = 4;
    mesh.vertices = {vec3(-2, -2, 0), vec3(2, -2, 0), vec3(2, 2, 0), vec3(-2, 2, 0)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    mesh.normals = {vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1), vec3(0, 0, 1)};
    mesh.polygonFlags = {0, 0};
    // Clockwise seen from above, as the terrain is wound.
    mesh.indices = {0, 2, 1, 0, 3, 2};
    // Both triangles use material 0, the single entry of the list above.
    mesh.materialGroups = {{2, 0}};
    writer.addObject(object);
}

ZoneArchiveWriter objectZone(const QString &name)
{
    ZoneArchiveWriter zone = stripZone(name);
    addModel(zone.objectArchive(), "TREE", qRgb(0, 160, 0));
    addModel(zone.objectArchive(), "ROCK", qRgb(160, 160, 160));

    ZoneArchiveWriter::PlacedObject tree;
    tree.model = "TREE";
    tree.location = vec3(5, 5, 1);
    // Green, whichever way round the bytes are read.
    tree.colors = {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
    zone.addObject(tree);
    ZoneArchiveWriter::PlacedObject turned;
    turned.model = "TREE";
    turned.location = vec3(15, 5, 1);
    turned.rotation = vec3(0, 0, 90);
    // The side along x grows from 4 to 8 and is then turned onto y, so the object covers x =
    // 13..17 and y = 1..9.
    turned.scale = vec3(2, 1, 1);
    zone.addObject(turned);
    ZoneArchiveWriter::PlacedObject rock;
    rock.model = "ROCK";
    rock.location = vec3(25, 5, 1);
    zone.addObject(rock);
    ZoneArchiveWriter::PlacedObject far;
    far.model = "ROCK";
    // Far from the other objects in both x and z, which makes it the one that view culling drops
    // and that widens the zone's bounds.
    far.location = vec3(-40, 5, 60);
    zone.addObject(far);
    // No model of this name is added above, so loading has a placement it cannot resolve.
    ZoneArchiveWriter::PlacedObject ghost;
    ghost.model = "GHOST";
    zone.addObject(ghost);
    return zone;
}

bool writeEquipment(const QString &assetDir)
{
    ObjectArchiveWriter writer;
    addModel(writer, "IT15", qRgb(200, 0, 0));
    addModel(writer, "IT63", qRgb(0, 0, 200));
    return writer.writeArchive(QDir(assetDir).filePath("gequip.s3d"), "gequip.wld");
}

} // namespace ObjectAssets
