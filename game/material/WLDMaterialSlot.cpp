/*
 * Derives a slot's name and body slot from a material definition's name and files its definitions
 * by skin: skin 0 in the base material, skin k in element k - 1 of the skin vector.
 */
#include "game/material/WLDMaterialSlot.h"

#include "game/material/WLDMaterialPalette.h"

WLDMaterialSlot::WLDMaterialSlot(const QString &defName)
{
    QString charName, partName;
    unsigned skinID = 0;
    if (WLDMaterialPalette::explodeName(defName, charName, skinID, partName))
        m_name = partName;
    else
        m_name = QString(defName).remove("_MDF");
    m_slotType = slotTypeFromName(m_name);
}

WLDMaterial *WLDMaterialSlot::material(unsigned skin)
{
    if (skin == 0)
        return &m_baseMaterial;
    if (skin <= unsigned(m_skinMaterials.size()))
        return &m_skinMaterials[int(skin - 1)];
    return nullptr;
}

void WLDMaterialSlot::addSkinMaterial(unsigned skin, MaterialDefFragment *def)
{
    if (skin == 0) {
        m_baseMaterial.setDef(def);
        return;
    }
    // The resize creates the skipped skins too: setting skin 3 on an empty vector makes three
    // entries and fills element 2. It can move the entries, so a pointer to a skin's material must
    // not be kept across this call.
    if (unsigned(m_skinMaterials.size()) < skin)
        m_skinMaterials.resize(int(skin));
    m_skinMaterials[int(skin - 1)].setDef(def);
}

SlotID WLDMaterialSlot::slotTypeFromName(const QString &name)
{
    static const struct
    {
        const char *prefix;
        SlotID slot;
    } prefixes[] = {{"HE", Head},  {"CH", Chest}, {"UA", Arms}, {"FA", Forearms},
                    {"HN", Hands}, {"LG", Legs},  {"FT", Feet}};
    const QString prefix = name.left(2);
    for (const auto &entry : prefixes) {
        if (prefix == QLatin1String(entry.prefix))
            return entry.slot;
    }
    return NoSlot;
}
