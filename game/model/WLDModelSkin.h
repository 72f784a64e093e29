#ifndef TARVANE_GAME_MODEL_WLDMODELSKIN_H
#define TARVANE_GAME_MODEL_WLDMODELSKIN_H

#include "core/animation/BoneTransform.h"
#include "core/math/AABox.h"

#include <QList>
#include <QString>
#include <QVector>

class CharacterModel;
class MaterialMap;
class MeshDefFragment;
class RenderProgram;
class WLDMesh;

// One outfit of a character: its part meshes, indexed by part number. The model owns the
// meshes.
class WLDModelSkin
{
public:
    WLDModelSkin(unsigned id, CharacterModel *model);
    virtual ~WLDModelSkin();
    WLDModelSkin(const WLDModelSkin &) = delete;
    WLDModelSkin &operator=(const WLDModelSkin &) = delete;

    unsigned id() const { return m_id; }
    CharacterModel *model() const { return m_model; }
    const QList<WLDMesh *> &parts() const { return m_parts; }
    // Empty without parts.
    const AABox &boundsAA() const { return m_bounds; }

    // A new part numbered after the last, also added to the model's meshes; null for no
    // definition.
    WLDMesh *addPart(MeshDefFragment *def);
    // Puts a new mesh of the definition in the old part's place when that part is still there
    // and has another definition.
    void replacePart(WLDMesh *old, MeshDefFragment *def);
    // Sets the parts as they are, for a skin that starts as a copy of another.
    void setParts(const QList<WLDMesh *> &parts);

    // Draws the parts from the model's buffer with the main palette's array; a map replaces
    // each group's material and is handed to the program.
    void draw(RenderProgram *program, const QVector<BoneTransform> &bones, MaterialMap *map);

    // Actor name, mesh name (possibly empty) and skin number of names such as HUMHE01
    // _DMSPRITEDEF (HUM, HE, 1).
    static bool explodeMeshName(const QString &name, QString &actorName, QString &meshName,
                                unsigned &skinID);

private:
    void updateBounds();

    unsigned m_id;
    CharacterModel *m_model;
    QList<WLDMesh *> m_parts;
    AABox m_bounds;
};

#endif
