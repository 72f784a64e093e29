/*
 * Turns static objects into WLD fragments and packs them with their textures into one archive.
 * addObject writes to m_wld at once and works upwards from palette to mesh, instance and actor,
 * since later fragments refer to earlier ones by the numbers returned. Textures are only collected
 * until writeArchive, so the two add methods may be called in any order before it.
 */
#include "tools/assetkit/ObjectArchiveWriter.h"

#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

void ObjectArchiveWriter::addTexture(const QString &fileName, const QByteArray &data)
{
    m_textures.append(qMakePair(fileName.toLower(), data));
}

void ObjectArchiveWriter::addObject(const Object &object)
{
    // A copy, because the palette reference is known only now and the caller's object is const.
    WldGeometryWriter::MeshDef mesh = object.mesh;
    mesh.palette = WldRef::fragment(
        WldMaterialWriter::addPalette(m_wld, object.name + "_MP", object.materials));
    WldGeometryWriter::Mesh instance;
    instance.def =
        WldRef::fragment(WldGeometryWriter::addMeshDef(m_wld, object.name + "_DMSPRITEDEF", mesh));
    const unsigned int meshRef = WldGeometryWriter::addMesh(m_wld, object.name, instance);
    WldSkeletonWriter::ActorDef actor;
    if (object.hierarchical) {
        WldSkeletonWriter::HierSpriteDef skeleton;
        WldSkeletonWriter::Node node;
        node.name = object.name + "_DAG";
        // The mesh hangs on the node itself, not in the skeleton's skins as for a character with
        // bones.
        node.mesh = WldRef::fragment(meshRef);
        skeleton.nodes.append(node);
        WldSkeletonWriter::HierSprite sprite;
        sprite.def = WldRef::fragment(
            WldSkeletonWriter::addHierSpriteDef(m_wld, object.name + "_HS_DEF", skeleton));
        actor.models.append(
            WldRef::fragment(WldSkeletonWriter::addHierSprite(m_wld, object.name + "_HS", sprite)));
    } else {
        actor.models.append(WldRef::fragment(meshRef));
    }
    WldSkeletonWriter::addActorDef(m_wld, object.name + "_ACTORDEF", actor);
}

bool ObjectArchiveWriter::writeArchive(const QString &path, const QString &wldName) const
{
    PfsWriter pfs;
    pfs.addFile(wldName, wld());
    for (const auto &texture : m_textures)
        pfs.addFile(texture.first, texture.second);
    return pfs.writeFile(path);
}
