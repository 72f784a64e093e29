#ifndef TARVANE_GAME_MATERIAL_WLDMATERIALPALETTE_H
#define TARVANE_GAME_MATERIAL_WLDMATERIALPALETTE_H

#include <QString>
#include <QVector>

#include <cstdint>

class Material;
class MaterialArray;
class MaterialDefFragment;
class MaterialMap;
class MaterialPaletteFragment;
class MeshDefFragment;
class PFSArchive;
class WLDMaterialSlot;

// The materials of one mesh: a slot per material definition of its palette fragment, the
// render materials exported from them and the map that picks skins and animation frames.
class WLDMaterialPalette
{
public:
    explicit WLDMaterialPalette(PFSArchive *archive);
    virtual ~WLDMaterialPalette();
    WLDMaterialPalette(const WLDMaterialPalette &) = delete;
    WLDMaterialPalette &operator=(const WLDMaterialPalette &) = delete;

    MaterialPaletteFragment *def() const { return m_def; }
    void setDef(MaterialPaletteFragment *def) { m_def = def; }
    const QVector<WLDMaterialSlot *> &materialSlots() const { return m_slots; }
    unsigned arrayOffset() const { return m_arrayOffset; }
    void setArrayOffset(unsigned offset) { m_arrayOffset = offset; }
    PFSArchive *archive() const { return m_archive; }
    // Null until createArray() and createMap().
    MaterialArray *array() const { return m_array; }
    MaterialMap *map() const { return m_map; }

    // One slot per definition of the palette fragment, in order; withDefs makes each
    // definition its slot's base material.
    void createSlots(bool withDefs);
    // Makes the palette's definitions that the mesh's material groups use the materials of
    // that skin in their slots.
    void addMeshMaterials(MeshDefFragment *mesh, unsigned skin);
    WLDMaterialSlot *slotByName(const QString &name) const;

    // Character material names: three letters of character, two of part, two digits of skin
    // and two of part number, then "_MDF" (HUMCH0102_MDF: HUM, skin 1, part CH02).
    static bool explodeName(const QString &name, QString &charName, unsigned &skinID,
                            QString &partName);
    static bool explodeName(const MaterialDefFragment *def, QString &charName, unsigned &skinID,
                            QString &partName);

    // Exports into a new array owned by the palette, once.
    MaterialArray *createArray();
    // Appends every base material in slot order, then skin 1 of each slot that has one, then
    // skin 2 and so on. Each definition takes a position, whether or not it made a material.
    void exportTo(MaterialArray *array);
    // One identity entry per slot, once.
    MaterialMap *createMap();

    // The array index to draw for the slot in that skin, falling back to the slot's first
    // material that has one.
    uint32_t findMaterialIndex(WLDMaterialSlot *slot, unsigned skin) const;
    void makeSkinMap(unsigned skin, MaterialMap *map) const;

    // Moves the map's offsets to the current frame of each animated material.
    void animate(double time);

private:
    Material *loadMaterial(MaterialDefFragment *def) const;
    void exportMaterial(MaterialArray *array, unsigned &offset, MaterialDefFragment *def,
                        Material *&material, uint32_t &index) const;

    MaterialPaletteFragment *m_def = nullptr;
    QVector<WLDMaterialSlot *> m_slots;
    unsigned m_arrayOffset = 0;
    PFSArchive *m_archive;
    MaterialArray *m_array = nullptr;
    MaterialMap *m_map = nullptr;
};

#endif
