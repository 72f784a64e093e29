#ifndef TARVANE_TOOLS_ASSETKIT_CHARACTERARCHIVEWRITER_H
#define TARVANE_TOOLS_ASSETKIT_CHARACTERARCHIVEWRITER_H

#include "core/animation/BoneTransform.h"
#include "tools/assetkit/PfsWriter.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldMaterialWriter.h"
#include "tools/assetkit/WldWriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

// Builds a character archive: one WLD file of character models plus their texture files.
// For a character of code XXX it writes, in this order:
//
//   the palette XXX_MP of the main materials and their chains (see WldMaterialWriter), then
//   the chains of the skin materials, which only their names tie to the character
//   XXX_DMSPRITEDEF, the main mesh, and the further meshes, all using XXX_MP
//   the skin meshes (such as XXXHE01_DMSPRITEDEF), which only their names tie to it
//   a mesh instance (NAME without _DMSPRITEDEF) of the main mesh and of each further mesh
//   with bones: the rest pose, a track definition XXXpart_TRACKDEF and a track XXXpart_TRACK
//   per bone; per animation AAA, a definition AAAXXXpart_TRACKDEF and a track
//   AAAXXXpart_TRACK per bone it moves; the skeleton XXX_HS_DEF (nodes XXXpart_DAG, its
//   skins the mesh instances) and its instance XXX_HS
//   XXX_ACTORDEF, listing the skeleton instance, or the mesh instances without bones
class CharacterArchiveWriter
{
public:
    typedef WldMaterialWriter::Material Material;

    struct Mesh
    {
        QString name;
        // Its palette is set to the character's.
        WldGeometryWriter::MeshDef geometry;
    };

    struct Bone
    {
        // Two letters or so, such as PE.
        QString part;
        QVector<quint32> children;
        QVector<BoneTransform> pose;
    };

    struct Animation
    {
        // Three characters, such as C01.
        QString code;
        // Frames of each bone, by bone index; a bone without frames keeps its rest pose.
        QVector<QVector<BoneTransform>> frames;
    };

    struct Character
    {
        QString code;
        QVector<Material> materials;
        QVector<Material> skinMaterials;
        WldGeometryWriter::MeshDef mainMesh;
        QVector<Mesh> parts;
        QVector<Mesh> skinParts;
        QVector<Bone> bones;
        float boundingRadius = 0.0f;
        QVector<Animation> animations;
    };

    CharacterArchiveWriter() = default;

    // Stored in the archive under the name in lower case.
    void addTexture(const QString &fileName, const QByteArray &data);
    void addCharacter(const Character &character);

    // For anything the descriptions cannot say.
    WldWriter &wldWriter() { return m_wld; }

    QByteArray wld() const { return m_wld.toByteArray(); }
    bool writeArchive(const QString &path, const QString &wldName) const;

private:
    PfsWriter pfs(const QString &wldName) const;

    WldWriter m_wld;
    QList<QPair<QString, QByteArray>> m_textures;
};

#endif
