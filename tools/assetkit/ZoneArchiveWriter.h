#ifndef TARVANE_TOOLS_ASSETKIT_ZONEARCHIVEWRITER_H
#define TARVANE_TOOLS_ASSETKIT_ZONEARCHIVEWRITER_H

#include "core/math/Vectors.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/RegionTreeFragment.h"
#include "tools/assetkit/ObjectArchiveWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class WldRef;
class WldWriter;

// Builds a zone's archive "<zone>.s3d" from an in-memory description. It holds:
//
//   <zone>.wld    the terrain: a palette of the materials (bitmap name, sprite definition,
//                 sprite and material definition for each), one mesh definition per region
//                 with a mesh, named R<n>_DMSPRITEDEF and using the palette, any extra meshes,
//                 one region tree, one region fragment per region with its visibility list
//                 byte-coded, and the region types
//   objects.wld   one actor fragment per placed object, referring to "<model>_ACTORDEF" by
//                 name, with a mesh lighting definition and instance for baked colours
//   lights.wld    per light a light definition, a light and a light source
//   textures      the materials' files, "<material name in lower case><k>.bmp"
//
// Beside it, "<zone>_obj.s3d" is the zone's object archive with "<zone>_obj.wld", holding the
// models that objectArchive() was given (none unless added).
//
// Each of the three WLD files and the object archive can be left out, and the region tree
// written any number of times, to build zones that must fail to load.
class ZoneArchiveWriter
{
public:
    struct Material
    {
        // The definition is named name + "_MDF".
        QString name;
        quint32 renderMode = 0x80000001;
        // File contents; more than one makes an animated texture.
        QVector<QByteArray> textures;
        // Written only when not 0.
        quint32 duration = 0;
        // When not empty, the names of files given to addFile, used instead of textures, so
        // that materials can share their files.
        QStringList files;
    };

    // A terrain region, or an extra mesh. Vertices are relative to center and stored in
    // steps of 1/16.
    struct Region
    {
        vec3 center;
        QVector<vec3> vertices;
        QVector<vec2> texCoords;
        // Three per polygon.
        QVector<quint16> indices;
        // One per polygon; missing ones are 0.
        QVector<quint16> polygonFlags;
        // Runs of polygons and their palette index; empty gives every polygon material 0.
        QVector<MeshDefFragment::Group> materialGroups;
        // 1-based numbers of the regions visible from this one, in any order.
        QVector<quint16> visibleRegions;
    };

    struct RegionType
    {
        // The fragment's name, such as WT_ZONE.
        QString name;
        // 0-based region indices; 0xFFFFFFFF for none.
        QVector<quint32> regions;
    };

    struct PlacedObject
    {
        // The model name, without "_ACTORDEF".
        QString model;
        vec3 location;
        // Degrees about x, y and z.
        vec3 rotation;
        vec3 scale = vec3(1.0f, 1.0f, 1.0f);
        // Baked vertex colours, 0xAARRGGBB; none when empty.
        QVector<quint32> colors;
    };

    struct Light
    {
        vec3 position;
        float radius = 0.0f;
        vec3 color;
    };

    explicit ZoneArchiveWriter(const QString &zoneName);

    QString zoneName() const { return m_zoneName; }

    void addMaterial(const Material &material);
    // A region without vertices gets a region fragment but no mesh. Returns its number.
    unsigned addRegion(const Region &region);
    // A mesh definition of that name that is not one of the regions' own.
    void addMesh(const QString &name, const Region &mesh);
    void setRegionTree(const QVector<RegionTreeFragment::Node> &nodes);
    void addRegionType(const RegionType &type);
    void addObject(const PlacedObject &object);
    void addLight(const Light &light);
    // Any other file for the archive.
    void addFile(const QString &name, const QByteArray &data);
    // The models and textures of the zone's object archive.
    ObjectArchiveWriter &objectArchive() { return m_objectArchive; }

    // Raw controls: leave files out, or write the region tree that many times.
    void setWriteMainWld(bool write) { m_writeMain = write; }
    void setWriteObjectsWld(bool write) { m_writeObjects = write; }
    void setWriteLightsWld(bool write) { m_writeLights = write; }
    void setWriteObjectArchive(bool write) { m_writeObjectArchive = write; }
    void setRegionTreeCount(int count) { m_treeCount = count; }

    QByteArray mainWld() const;
    QByteArray objectsWld() const;
    QByteArray lightsWld() const;
    QByteArray toByteArray() const;
    // Writes "<assetDir>/<zone>.s3d" and "<assetDir>/<zone>_obj.s3d".
    bool writeFile(const QString &assetDir) const;

    // A flat square from (x0, y0) to (x1, y1) at height z, two polygons facing up, centred.
    static Region floorRegion(float x0, float y0, float x1, float y1, float z);
    // A tree for regions 1 to count lying side by side along x: region r covers
    // start + (r - 1) × width ≤ x < start + r × width, the first and last reaching on to
    // infinity. Nodes split in halves, so the depth grows with log2(count).
    static QVector<RegionTreeFragment::Node> stripTree(unsigned count, float start, float width);

private:
    static unsigned addStripNodes(QVector<RegionTreeFragment::Node> &nodes, unsigned first,
                                  unsigned last, float start, float width);
    void writeMesh(WldWriter &wld, const QString &name, const Region &mesh,
                   const WldRef &palette) const;

    QString m_zoneName;
    QList<Material> m_materials;
    QList<Region> m_regions;
    QList<QPair<QString, Region>> m_meshes;
    QVector<RegionTreeFragment::Node> m_tree;
    QList<RegionType> m_regionTypes;
    QList<PlacedObject> m_objects;
    QList<Light> m_lights;
    QList<QPair<QString, QByteArray>> m_files;
    ObjectArchiveWriter m_objectArchive;
    bool m_writeMain = true;
    bool m_writeObjects = true;
    bool m_writeLights = true;
    bool m_writeObjectArchive = true;
    int m_treeCount = 1;
};

#endif
