/*
 * Gathers a zone's description through the add and set methods and turns it into archive bytes on
 * request. toByteArray builds up to three WLD files, each with its own WldWriter, and packs them
 * with the textures and extra files; writeFile saves that and then the object archive. The
 * builders are const and start afresh at each call, so additions made between calls show up in the
 * next result. Fragments refer to one another by ID, which is why each builder adds a target
 * before whatever points to it. floorRegion and stripTree supply ready-made input for addRegion
 * and setRegionTree.
 */
#include "tools/assetkit/ZoneArchiveWriter.h"

#include "core/wld/fragments/LightDefFragment.h"
#include "core/wld/fragments/RegionFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldRegionWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QDir>

#include <algorithm>

namespace {

// The shift is a power of two: 2^4 = 16 steps to the unit.
const qint16 VERTEX_SCALE_SHIFT = 4;

// Used both for the bitmap names in mainWld and for the archive entries in toByteArray, which must
// agree for a texture to be found. Material "Stone" with k = 0 gives "stone0.bmp".
QString textureFileName(const QString &material, int k)
{
    return QString("%1%2.bmp").arg(material.toLower()).arg(k);
}

} // namespace

ZoneArchiveWriter::ZoneArchiveWriter(const QString &zoneName) : m_zoneName(zoneName) {}

void ZoneArchiveWriter::addMaterial(const Material &material)
{
    m_materials.append(material);
}

// The size after appending is the region's 1-based number, the form that visibleRegions and the
// tree's region fields use. RegionType::regions counts from 0, so subtract 1 there.
unsigned ZoneArchiveWriter::addRegion(const Region &region)
{
    m_regions.append(region);
    return unsigned(m_regions.size());
}

// The mesh's visibleRegions are not used, as no region fragment is written for it.
void ZoneArchiveWriter::addMesh(const QString &name, const Region &mesh)
{
    m_meshes.append(qMakePair(name, mesh));
}

// Replaces any earlier tree, whereas the add methods accumulate.
void ZoneArchiveWriter::setRegionTree(const QVector<RegionTreeFragment::Node> &nodes)
{
    m_tree = nodes;
}

void ZoneArchiveWriter::addRegionType(const RegionType &type)
{
    m_regionTypes.append(type);
}

void ZoneArchiveWriter::addObject(const PlacedObject &object)
{
    m_objects.append(object);
}

void ZoneArchiveWriter::addLight(const Light &light)
{
    m_lights.append(light);
}

void ZoneArchiveWriter::addFile(const QString &name, const QByteArray &data)
{
    m_files.append(qMakePair(name, data));
}

// Shared by region meshes and extra meshes. It brings the per-polygon data into step with the
// index list before passing it on.
void ZoneArchiveWriter::writeMesh(WldWriter &wld, const QString &name, const Region &mesh,
                                  const WldRef &palette) const
{
    WldGeometryWriter::MeshDef def;
    def.palette = palette;
    def.center = mesh.center;
    def.scaleShift = VERTEX_SCALE_SHIFT;
    def.vertices = mesh.vertices;
    def.texCoords = mesh.texCoords;
    def.indices = mesh.indices;
    // Three indices make a polygon; a remainder is not counted, so 7 indices give 2 polygons.
    const int polygons = mesh.indices.size() / 3;
    // Surplus flags are cut off here and missing ones filled with 0 below, so that there is
    // exactly one per polygon.
    def.polygonFlags = mesh.polygonFlags.mid(0, polygons);
    while (def.polygonFlags.size() < polygons)
        def.polygonFlags.append(0);
    def.materialGroups = mesh.materialGroups;
    // Without groups the polygons would have no material, so a single run covers them all with
    // palette entry 0. A mesh without polygons gets no group.
    if (def.materialGroups.isEmpty() && polygons > 0) {
        MeshDefFragment::Group all;
        all.count = quint16(polygons);
        all.index = 0;
        def.materialGroups.append(all);
    }
    WldGeometryWriter::addMeshDef(wld, name, def);
}

// Each material is built from the bottom up, from bitmap names to sprite definition, sprite and
// material definition, because each step needs the ID of the one before. The palette follows, then
// the meshes that refer to it.
QByteArray ZoneArchiveWriter::mainWld() const
{
    WldWriter wld;
    WldRef paletteRef;
    // Without materials no palette is written, and the meshes receive a default-constructed
    // reference.
    if (!m_materials.isEmpty()) {
        WldGeometryWriter::MaterialPalette palette;
        for (const Material &material : m_materials) {
            WldGeometryWriter::SpriteDef spriteDef;
            // The frame count comes from the same list as the names below: files if it has
            // entries, otherwise textures.
            const int frames =
                material.files.isEmpty() ? material.textures.size() : material.files.size();
            for (int k = 0; k < frames; k++) {
                const unsigned bitmap = WldGeometryWriter::addBitmapName(
                    wld, QString("%1_BMP%2").arg(material.name).arg(k),
                    material.files.isEmpty() ? textureFileName(material.name, k)
                                             : material.files[k]);
                spriteDef.bitmaps.append(WldRef::fragment(bitmap));
            }
            // The flag and the value are set together, so a duration of 0 leaves the flag clear.
            if (material.duration != 0) {
                spriteDef.flags |= SpriteDefFragment::HAS_DURATION;
                spriteDef.duration = material.duration;
            }
            WldGeometryWriter::Sprite sprite;
            sprite.def = WldRef::fragment(
                WldGeometryWriter::addSpriteDef(wld, material.name + "_SPRITE", spriteDef));
            WldGeometryWriter::MaterialDef def;
            def.renderMode = material.renderMode;
            def.sprite =
                WldRef::fragment(WldGeometryWriter::addSprite(wld, material.name + "_SPR", sprite));
            palette.materials.append(WldRef::fragment(
                WldGeometryWriter::addMaterialDef(wld, material.name + "_MDF", def)));
        }
        paletteRef = WldRef::fragment(
            WldGeometryWriter::addMaterialPalette(wld, "TERRAIN_PALETTE", palette));
    }

    // Names follow the region number, not a count of meshes: if region 2 has no vertices, the
    // names run R1_DMSPRITEDEF, R3_DMSPRITEDEF.
    for (int i = 0; i < m_regions.size(); i++) {
        if (!m_regions[i].vertices.isEmpty())
            writeMesh(wld, QString("R%1_DMSPRITEDEF").arg(i + 1), m_regions[i], paletteRef);
    }
    for (const auto &mesh : m_meshes)
        writeMesh(wld, mesh.first, mesh.second, paletteRef);

    // Just the first tree is named; repeats are identical but nameless, and a count of 0 writes
    // none.
    for (int i = 0; i < m_treeCount; i++)
        WldRegionWriter::addRegionTree(wld, i == 0 ? "ZONE_BSP" : QString(), m_tree);

    for (int i = 0; i < m_regions.size(); i++) {
        QVector<quint16> visible = m_regions[i].visibleRegions;
        // std::unique removes only neighbouring duplicates, so the list must be sorted first: 3,
        // 1, 3 becomes 1, 3. This works on a copy, leaving the stored region as it was given.
        std::sort(visible.begin(), visible.end());
        visible.erase(std::unique(visible.begin(), visible.end()), visible.end());
        WldRegionWriter::Region region;
        region.flags = RegionFragment::BYTE_CODED_VISIBILITY;
        region.visibleLists.append(visible);
        // The number is padded to six digits here, so region 1 is R000001, while its mesh is
        // R1_DMSPRITEDEF.
        WldRegionWriter::addRegion(wld, QString("R%1").arg(i + 1, 6, 10, QLatin1Char('0')), region);
    }

    for (const RegionType &type : m_regionTypes) {
        WldRegionWriter::RegionType fragment;
        fragment.regions = type.regions;
        // The type's name is used twice, as the fragment's name and as data in its body.
        fragment.nameData = type.name.toLatin1();
        WldRegionWriter::addRegionType(wld, type.name, fragment);
    }
    return wld.toByteArray();
}

QByteArray ZoneArchiveWriter::objectsWld() const
{
    WldWriter wld;
    for (int i = 0; i < m_objects.size(); i++) {
        const PlacedObject &object = m_objects[i];
        WldSkeletonWriter::Actor actor;
        // The reference goes by name because this WLD holds no actor definitions, so there is no
        // fragment ID to use.
        actor.def = WldRef::named(object.model + "_ACTORDEF");
        actor.location = object.location;
        actor.rotation = object.rotation;
        actor.scale = object.scale;
        // The lighting pair is added before its actor, which needs the ID. The object's index in
        // the names keeps them distinct even when a model is placed several times. Without colours
        // the actor keeps its default lighting reference.
        if (!object.colors.isEmpty()) {
            WldGeometryWriter::MeshLightingDef lightingDef;
            lightingDef.colors = object.colors;
            WldGeometryWriter::MeshLighting lighting;
            lighting.def = WldRef::fragment(WldGeometryWriter::addMeshLightingDef(
                wld, QString("OBJ%1_LDEF").arg(i), lightingDef));
            actor.lighting = WldRef::fragment(
                WldGeometryWriter::addMeshLighting(wld, QString("OBJ%1_LINST").arg(i), lighting));
        }
        WldSkeletonWriter::addActor(wld, QString(), actor);
    }
    return wld.toByteArray();
}

// Each light becomes a chain of three fragments: the definition holds the colour, the light points
// to the definition, and the source points to the light and adds position and radius.
QByteArray ZoneArchiveWriter::lightsWld() const
{
    WldWriter wld;
    for (int i = 0; i < m_lights.size(); i++) {
        const Light &light = m_lights[i];
        WldRegionWriter::LightDef def;
        def.flags = LightDefFragment::HAS_COLOR;
        def.level = 1.0f;
        def.color = light.color;
        WldRegionWriter::Light instance;
        instance.def = WldRef::fragment(
            WldRegionWriter::addLightDef(wld, QString("LIGHT%1_LDEF").arg(i), def));
        WldRegionWriter::LightSource source;
        source.light =
            WldRef::fragment(WldRegionWriter::addLight(wld, QString("LIGHT%1_L").arg(i), instance));
        source.position = light.position;
        source.radius = light.radius;
        WldRegionWriter::addLightSource(wld, QString("LIGHT%1").arg(i), source);
    }
    return wld.toByteArray();
}

QByteArray ZoneArchiveWriter::toByteArray() const
{
    PfsWriter pfs;
    if (m_writeMain)
        pfs.addFile(m_zoneName + ".wld", mainWld());
    if (m_writeObjects)
        pfs.addFile("objects.wld", objectsWld());
    if (m_writeLights)
        pfs.addFile("lights.wld", lightsWld());
    // Goes by textures alone, even for a material that names files; those contents must come in
    // through addFile.
    for (const Material &material : m_materials) {
        for (int k = 0; k < material.textures.size(); k++)
            pfs.addFile(textureFileName(material.name, k), material.textures[k]);
    }
    for (const auto &file : m_files)
        pfs.addFile(file.first, file.second);
    return pfs.toByteArray();
}

// The object archive is attempted only once the zone archive's bytes have been accepted, so a
// false result can leave one file without the other. With the object archive switched off, the
// first write decides the result.
bool ZoneArchiveWriter::writeFile(const QString &assetDir) const
{
    QFile file(QDir(assetDir).filePath(m_zoneName + ".s3d"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toByteArray();
    if (file.write(data) != data.size())
        return false;
    return !m_writeObjectArchive ||
           m_objectArchive.writeArchive(QDir(assetDir).filePath(m_zoneName + "_obj.s3d"),
                                        m_zoneName + "_obj.wld");
}

// From (0, 0) to (10, 20) at z = 5, the centre is (5, 10, 5) and the corners lie at ±5 and ±10
// around it, with z 0 because the centre carries the height. Keep x0 < x1 and y0 < y1: swapping
// just one pair mirrors the square and turns its polygons to face down.
ZoneArchiveWriter::Region ZoneArchiveWriter::floorRegion(float x0, float y0, float x1, float y1,
                                                         float z)
{
    Region region;
    region.center = vec3((x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z);
    const float hx = (x1 - x0) * 0.5f;
    const float hy = (y1 - y0) * 0.5f;
    region.vertices = {vec3(-hx, -hy, 0), vec3(hx, -hy, 0), vec3(hx, hy, 0), vec3(-hx, hy, 0)};
    region.texCoords = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    // Clockwise seen from above, as terrain is wound.
    region.indices = {0, 2, 1, 0, 3, 2};
    return region;
}

QVector<RegionTreeFragment::Node> ZoneArchiveWriter::stripTree(unsigned count, float start,
                                                               float width)
{
    QVector<RegionTreeFragment::Node> nodes;
    // A count of 0 gives an empty tree; the recursion needs at least one region to end on.
    if (count > 0)
        addStripNodes(nodes, 1, count, start, width);
    return nodes;
}

// Adds the subtree for regions first to last and returns its root's 1-based node number, which the
// parent stores as its link. Needs first <= last. The parent is appended before its children, so
// the root of the whole tree is node 1. Two regions give three nodes: the split, then the leaf for
// region 2, then the leaf for region 1.
unsigned ZoneArchiveWriter::addStripNodes(QVector<RegionTreeFragment::Node> &nodes, unsigned first,
                                          unsigned last, float start, float width)
{
    nodes.append(RegionTreeFragment::Node());
    const unsigned number = unsigned(nodes.size());
    // A single region left makes a leaf, which names the region and has no split.
    if (first == last) {
        nodes[int(number - 1)].region = first;
        return number;
    }
    // Rounding up keeps middle above first, so neither half is empty. For regions 1 to 4 with
    // start 0 and width 10, middle is 3 and split is 20: regions 3 and 4 go left, 1 and 2 go
    // right.
    const unsigned middle = (first + last + 1) / 2;
    const float split = start + float(middle - 1) * width;
    // The node's side is the sign of x - split: at or past the split goes left.
    const unsigned left = addStripNodes(nodes, middle, last, start, width);
    const unsigned right = addStripNodes(nodes, first, middle - 1, start, width);
    // The reference is taken only after both recursive calls, since their appends can reallocate
    // the vector and would leave an earlier one dangling.
    RegionTreeFragment::Node &node = nodes[int(number - 1)];
    node.normal = vec3(1.0f, 0.0f, 0.0f);
    // With normal (1, 0, 0), the plane value at x is x + distance, so -split makes it 0 exactly at
    // the split.
    node.distance = -split;
    node.left = left;
    node.right = right;
    return number;
}
