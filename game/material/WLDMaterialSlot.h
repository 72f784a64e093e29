#ifndef TARVANE_GAME_MATERIAL_WLDMATERIALSLOT_H
#define TARVANE_GAME_MATERIAL_WLDMATERIALSLOT_H

#include "game/material/SlotID.h"
#include "game/material/WLDMaterial.h"

#include <QString>
#include <QVector>

class MaterialDefFragment;

// One entry of a material palette: the material of skin 0 and those of further skins.
class WLDMaterialSlot
{
public:
    // The name is the part name (such as CH01) of a character material, otherwise the
    // definition's name without "_MDF".
    explicit WLDMaterialSlot(const QString &defName);

    QString name() const { return m_name; }
    SlotID slotType() const { return m_slotType; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    WLDMaterial &baseMaterial() { return m_baseMaterial; }
    const WLDMaterial &baseMaterial() const { return m_baseMaterial; }
    // Element k - 1 is the material of skin k.
    QVector<WLDMaterial> &skinMaterials() { return m_skinMaterials; }
    const QVector<WLDMaterial> &skinMaterials() const { return m_skinMaterials; }

    // The base material for skin 0, else that skin's material; null past the last skin.
    WLDMaterial *material(unsigned skin);
    // Sets the definition of that skin's material, adding skins up to it as needed.
    void addSkinMaterial(unsigned skin, MaterialDefFragment *def);

    // From the first two characters of a slot name.
    static SlotID slotTypeFromName(const QString &name);

private:
    QString m_name;
    SlotID m_slotType;
    WLDMaterial m_baseMaterial;
    QVector<WLDMaterial> m_skinMaterials;
    bool m_visible = false;
};

#endif
