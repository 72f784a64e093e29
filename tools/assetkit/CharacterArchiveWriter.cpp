/*
 * Turns character descriptions into WLD fragments and packs them with texture files into one
 * archive. addCharacter appends to the shared m_wld at once, definitions before the fragments that
 * use them, because the number one call returns becomes the reference given to a later one.
 * Textures only wait in m_textures until pfs() adds them behind the WLD, so characters and
 * textures may be added in either order before writeArchive.
 */
#include "tools/assetkit/CharacterArchiveWriter.h"

#include "core/wld/fragments/HierSpriteDefFragment.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldSkeletonWriter.h"

namespace {

// The definition goes in first, as the track refers to it by number.
unsigned int addTrack(WldWriter &wld, const QString &name, const QVector<BoneTransform> &frames)
{
    WldSkeletonWriter::TrackDef def;
    def.frames = frames;
    WldSkeletonWriter::Track track;
    track.def = WldRef::fragment(WldSkeletonWriter::addTrackDef(wld, name + "_TRACKDEF", def));
    return WldSkeletonWriter::addTrack(wld, name + "_TRACK", track);
}

} // namespace

void CharacterArchiveWriter::addTexture(const QString &fileName, const QByteArray &data)
{
    m_textures.append(qMakePair(fileName.toLower(), data));
}

void CharacterArchiveWriter::addCharacter(const Character &character)
{
    const QString code = character.code;
    const unsigned int palette =
        WldMaterialWriter::addPalette(m_wld, code + "_MP", character.materials);
    for (const Material &material : character.skinMaterials)
        WldMaterialWriter::addMaterial(m_wld, material);

    // The main mesh sits at index 0; defs and instances are filled in the same order, so one index
    // fits all three lists.
    QVector<Mesh> listed;
    listed.append({code + "_DMSPRITEDEF", character.mainMesh});
    listed += character.parts;
    QVector<unsigned int> defs;
    for (Mesh mesh : listed) {
        mesh.geometry.palette = WldRef::fragment(palette);
        defs.append(WldGeometryWriter::addMeshDef(m_wld, mesh.name, mesh.geometry));
    }
    // Their numbers are dropped and they get no instance, since no later fragment refers to them.
    for (Mesh mesh : character.skinParts) {
        mesh.geometry.palette = WldRef::fragment(palette);
        WldGeometryWriter::addMeshDef(m_wld, mesh.name, mesh.geometry);
    }
    QVector<WldRef> instances;
    for (int i = 0; i < listed.size(); i++) {
        WldGeometryWriter::Mesh instance;
        instance.def = WldRef::fragment(defs[i]);
        // XXX_DMSPRITEDEF becomes XXX; a mesh name without that suffix would give the instance the
        // same name as its definition.
        instances.append(WldRef::fragment(WldGeometryWriter::addMesh(
            m_wld, QString(listed[i].name).remove("_DMSPRITEDEF"), instance)));
    }

    WldSkeletonWriter::ActorDef actor;
    if (character.bones.isEmpty()) {
        actor.models = instances;
    } else {
        WldSkeletonWriter::HierSpriteDef skeleton;
        skeleton.flags =
            HierSpriteDefFragment::HAS_BOUNDING_RADIUS | HierSpriteDefFragment::HAS_SKINS;
        skeleton.boundingRadius = character.boundingRadius;
        skeleton.skins = instances;
        // Nodes are appended in bone order, so a node's index equals the bone index that
        // animation.frames uses.
        for (const Bone &bone : character.bones) {
            WldSkeletonWriter::Node node;
            node.name = code + bone.part + "_DAG";
            node.track = WldRef::fragment(addTrack(m_wld, code + bone.part, bone.pose));
            node.children = bone.children;
            skeleton.nodes.append(node);
        }
        for (const Animation &animation : character.animations) {
            // Both bounds matter: frames beyond the last bone are ignored, and an animation
            // listing fewer bones leaves the others without a track of its own.
            for (int b = 0; b < animation.frames.size() && b < character.bones.size(); b++) {
                if (!animation.frames[b].isEmpty()) {
                    addTrack(m_wld, animation.code + code + character.bones[b].part,
                             animation.frames[b]);
                }
            }
        }
        WldSkeletonWriter::HierSprite instance;
        instance.def = WldRef::fragment(
            WldSkeletonWriter::addHierSpriteDef(m_wld, code + "_HS_DEF", skeleton));
        actor.models.append(
            WldRef::fragment(WldSkeletonWriter::addHierSprite(m_wld, code + "_HS", instance)));
    }
    WldSkeletonWriter::addActorDef(m_wld, code + "_ACTORDEF", actor);
}

PfsWriter CharacterArchiveWriter::pfs(const QString &wldName) const
{
    PfsWriter pfs;
    // The WLD keeps the case of wldName, unlike the texture names.
    pfs.addFile(wldName, wld());
    for (const auto &texture : m_textures)
        pfs.addFile(texture.first, texture.second);
    return pfs;
}

bool CharacterArchiveWriter::writeArchive(const QString &path, const QString &wldName) const
{
    return pfs(wldName).writeFile(path);
}
