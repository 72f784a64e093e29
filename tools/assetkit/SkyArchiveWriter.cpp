/*
 * Collects sky meshes and textures and packs them into one archive. Palettes and meshes go into a
 * WLD document as they are added, while textures wait in a list; archive() joins the two, and both
 * toByteArray() and writeFile() work from its result.
 */
#include "tools/assetkit/SkyArchiveWriter.h"

#include <QDir>

void SkyArchiveWriter::addTexture(const QString &fileName, const QByteArray &data)
{
    m_textures.append(qMakePair(fileName.toLower(), data));
}

void SkyArchiveWriter::addLayer(int sky, int layer, const QVector<Material> &materials,
                                const WldGeometryWriter::MeshDef &mesh)
{
    // Sky 1, layer 2 gives "LAYER12". The digits are joined without a separator, so sky 1 layer 12
    // and sky 11 layer 2 would share a name.
    addMesh(QString("LAYER%1%2").arg(sky).arg(layer), materials, mesh);
}

void SkyArchiveWriter::addMesh(const QString &name, const QVector<Material> &materials,
                               const WldGeometryWriter::MeshDef &mesh)
{
    WldGeometryWriter::MeshDef def = mesh;
    // The palette is added first because the mesh stores a reference to its fragment; this
    // replaces any palette set in the caller's mesh.
    def.palette = WldRef::fragment(WldMaterialWriter::addPalette(m_wld, name + "_MP", materials));
    WldGeometryWriter::addMeshDef(m_wld, name + "_DMSPRITEDEF", def);
}

PfsWriter SkyArchiveWriter::archive() const
{
    PfsWriter pfs;
    if (m_writeWld)
        pfs.addFile("sky.wld", wld());
    for (const auto &texture : m_textures)
        pfs.addFile(texture.first, texture.second);
    return pfs;
}

QByteArray SkyArchiveWriter::toByteArray() const
{
    return archive().toByteArray();
}

bool SkyArchiveWriter::writeFile(const QString &assetDir) const
{
    return archive().writeFile(QDir(assetDir).filePath("sky.s3d"));
}

WldGeometryWriter::MeshDef SkyArchiveWriter::wall(float distance, float size, float z)
{
    const float h = size * 0.5f;
    WldGeometryWriter::MeshDef mesh;
    mesh.scaleShift = 4;
    mesh.center = vec3(0.0f, distance, z);
    mesh.vertices = {vec3(-h, 0, -h), vec3(h, 0, -h), vec3(h, 0, h), vec3(-h, 0, h)};
    mesh.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    mesh.normals = {vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, -1, 0), vec3(0, -1, 0)};
    mesh.polygonFlags = {0, 0};
    // Clockwise as seen from the origin, as the terrain is wound.
    mesh.indices = {0, 2, 1, 0, 3, 2};
    // One run: both triangles use palette entry 0.
    mesh.materialGroups = {{2, 0}};
    return mesh;
}
