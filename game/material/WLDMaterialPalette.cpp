/*
 * Turns a palette's material definitions into render materials and keeps track of where they land
 * in the exported array. Slots are made first, one per definition, and meshes can add skin
 * variants to them by position. Exporting loads the textures, puts the materials in the array and
 * writes the resulting indices back to the slots, so skin maps have to be filled after it.
 * Animation changes the offsets in the map and does nothing until both the array and the map
 * exist.
 */
#include "game/material/WLDMaterialPalette.h"

#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/fragments/BitmapNameFragment.h"
#include "core/wld/fragments/MaterialDefFragment.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "core/wld/fragments/SpriteDefFragment.h"
#include "core/wld/fragments/SpriteFragment.h"
#include "game/material/WLDMaterialSlot.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialMap.h"
#include "render/TextureFile.h"

#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Applies the definition's render mode to the colour table of every paletted image; false for
// the modes that draw with alpha blending.
bool applyRenderMode(const MaterialDefFragment *def, QVector<QImage> &images,
                     const QString &spriteName)
{
    if (!def->hasCustomRenderMode())
        return true;
    const quint32 value = def->customRenderMode();
    const char *unsupported = nullptr;
    switch (value) {
    case 1:
    case 20:
        return true;
    case 5:
    case 19:
    case 23:
        for (QImage &image : images) {
            // Images without a colour table are left as they are, yet the mode still makes the
            // material non-opaque. colorTable() returns a copy, hence the setColorTable call
            // below.
            QVector<QRgb> table = image.colorTable();
            if (table.isEmpty())
                continue;
            // Entry 0 becomes fully transparent, as a QRgb of 0 has zero alpha.
            if (value == MaterialDefFragment::COLOUR_KEY_MODE) {
                table[0] = 0;
            } else {
                for (QRgb &colour : table) {
                    // Mode 5 gives one alpha to the whole table. Otherwise the alpha is the mean
                    // of the channels, so brighter entries are more solid: (200, 100, 30) gives
                    // 110.
                    const int alpha =
                        value == 5 ? 0x7F : (qRed(colour) + qGreen(colour) + qBlue(colour)) / 3;
                    colour = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
                }
            }
            image.setColorTable(table);
        }
        return false;
    case 9:
        unsupported = "USERDEFINED 10";
        break;
    case 11:
        unsupported = "USERDEFINED 12";
        break;
    case 13:
        unsupported = "USERDEFINED 14";
        break;
    case 15:
        unsupported = "USERDEFINED 16";
        break;
    case 18:
        unsupported = "USERDEFINED 19";
        break;
    default:
        // Logged in hexadecimal, so mode 26 appears as 1a, while the case labels above are
        // decimal.
        LoadMessages::write(QStringLiteral("Unknown render mode %1").arg(value, 0, 16));
        return true;
    }
    LoadMessages::write(QStringLiteral("Unsupported render mode %1 (%2)")
                            .arg(QLatin1String(unsupported), spriteName));
    return true;
}

} // namespace

WLDMaterialPalette::WLDMaterialPalette(PFSArchive *archive) : m_archive(archive) {}

// The palette owns its slots and what createArray and createMap return, so those pointers end with
// it. The archive is not deleted here.
WLDMaterialPalette::~WLDMaterialPalette()
{
    qDeleteAll(m_slots);
    delete m_array;
    delete m_map;
}

// Slots are appended in definition order to keep slot i and definition i together, which
// addMeshMaterials relies on. A repeated call would append a second set. Without withDefs the base
// materials stay empty.
void WLDMaterialPalette::createSlots(bool withDefs)
{
    if (!m_def)
        return;
    for (MaterialDefFragment *matDef : m_def->materials) {
        WLDMaterialSlot *slot = new WLDMaterialSlot(matDef->name());
        if (withDefs)
            slot->baseMaterial().setDef(matDef);
        slot->setVisible(matDef->isDrawn());
        m_slots.append(slot);
    }
}

void WLDMaterialPalette::addMeshMaterials(MeshDefFragment *mesh, unsigned skin)
{
    if (!mesh || !m_def)
        return;
    for (const MeshDefFragment::Group &group : mesh->materialGroups) {
        const int index = group.index;
        if (index >= m_slots.size() || index >= m_def->materials.size())
            continue;
        m_slots[index]->addSkinMaterial(skin, m_def->materials[index]);
    }
}

WLDMaterialSlot *WLDMaterialPalette::slotByName(const QString &name) const
{
    for (WLDMaterialSlot *slot : m_slots) {
        if (slot->name() == name)
            return slot;
    }
    return nullptr;
}

bool WLDMaterialPalette::explodeName(const QString &name, QString &charName, unsigned &skinID,
                                     QString &partName)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("\\w{5}\\d{4}_MDF")));
    if (!pattern.match(name).hasMatch())
        return false;
    // ABCDE0102_MDF gives the character ABC, skin 1 and part DE02: the part joins the two
    // characters before the skin number to the two digits after it. The outputs are untouched when
    // the name does not match.
    charName = name.left(3);
    skinID = name.mid(5, 2).toUInt();
    partName = name.mid(3, 2) + name.mid(7, 2);
    return true;
}

bool WLDMaterialPalette::explodeName(const MaterialDefFragment *def, QString &charName,
                                     unsigned &skinID, QString &partName)
{
    return def && explodeName(def->name(), charName, skinID, partName);
}

// Exports once and then returns the same array, so skin materials added after the first call do
// not get into it.
MaterialArray *WLDMaterialPalette::createArray()
{
    if (!m_array) {
        m_array = new MaterialArray();
        exportTo(m_array);
    }
    return m_array;
}

void WLDMaterialPalette::exportMaterial(MaterialArray *array, unsigned &offset,
                                        MaterialDefFragment *def, Material *&material,
                                        uint32_t &index) const
{
    material = (def && def->isDrawn()) ? loadMaterial(def) : nullptr;
    // A material that is not drawn or cannot be loaded still takes its place in the array as null,
    // but its index is marked invalid.
    index = material ? offset : WLDMaterial::INVALID_INDEX;
    array->setMaterial(offset, material);
    offset++;
}

void WLDMaterialPalette::exportTo(MaterialArray *array)
{
    if (!array)
        return;
    unsigned offset = unsigned(array->materials().size());
    m_arrayOffset = offset;
    int maxSkins = 0;
    // Base materials go first in slot order, then the skin materials one skin at a time. With 3
    // slots and an empty array the bases take 0 to 2 and the first skin material takes 3.
    for (WLDMaterialSlot *slot : m_slots) {
        WLDMaterial &base = slot->baseMaterial();
        Material *material = nullptr;
        uint32_t index = WLDMaterial::INVALID_INDEX;
        exportMaterial(array, offset, base.def(), material, index);
        base.setMaterial(material);
        base.setIndex(index);
        maxSkins = std::max(maxSkins, int(slot->skinMaterials().size()));
    }
    for (int skin = 0; skin < maxSkins; skin++) {
        for (WLDMaterialSlot *slot : m_slots) {
            if (skin >= slot->skinMaterials().size())
                continue;
            WLDMaterial &skinMaterial = slot->skinMaterials()[skin];
            // Unlike a base, a skin material without a definition takes no place in the array.
            if (!skinMaterial.def())
                continue;
            Material *material = nullptr;
            uint32_t index = WLDMaterial::INVALID_INDEX;
            exportMaterial(array, offset, skinMaterial.def(), material, index);
            skinMaterial.setMaterial(material);
            skinMaterial.setIndex(index);
        }
    }
}

MaterialMap *WLDMaterialPalette::createMap()
{
    if (!m_map) {
        m_map = new MaterialMap();
        m_map->resize(unsigned(m_slots.size()));
    }
    return m_map;
}

// Falls back from the wanted skin to the base material and then to the first valid skin material.
// INVALID_INDEX means that the slot has nothing exported to draw with.
uint32_t WLDMaterialPalette::findMaterialIndex(WLDMaterialSlot *slot, unsigned skin) const
{
    if (!slot)
        return WLDMaterial::INVALID_INDEX;
    const WLDMaterial *wanted = slot->material(skin);
    if (wanted && wanted->isValid())
        return wanted->index();
    if (slot->baseMaterial().isValid())
        return slot->baseMaterial().index();
    for (const WLDMaterial &skinMaterial : slot->skinMaterials()) {
        if (skinMaterial.isValid())
            return skinMaterial.index();
    }
    return WLDMaterial::INVALID_INDEX;
}

void WLDMaterialPalette::makeSkinMap(unsigned skin, MaterialMap *map) const
{
    if (!map)
        return;
    const unsigned count = std::min(unsigned(m_slots.size()), map->count());
    for (unsigned i = 0; i < count; i++)
        map->setMappingAt(i, findMaterialIndex(m_slots[int(i)], skin));
}

void WLDMaterialPalette::animate(double time)
{
    if (!m_array || !m_map)
        return;
    for (unsigned i = 0; i < m_map->count(); i++) {
        const Material *material = m_array->material(i);
        unsigned offset = 0;
        if (material && material->duration() != 0 && material->subTextureCount() > 0) {
            const unsigned n = material->subTextureCount();
            // A frame lasts 50 / duration in the units of time. With a duration of 100 and 4
            // textures the period is 2.0; at time 5.3 the remainder is 1.3 and the frame is
            // floor(2.6), so the offset is 2.
            const double period = (1.0 / material->duration()) * n * 50.0;
            const double frame = std::floor((std::fmod(time, period) / period) * n);
            // A negative time gives a negative frame, which leaves the offset at 0; the upper
            // limit keeps rounding from passing the last texture.
            if (frame > 0)
                offset = frame < double(n - 1) ? unsigned(frame) : n - 1;
        }
        m_map->setOffsetAt(i, offset);
    }
}

Material *WLDMaterialPalette::loadMaterial(MaterialDefFragment *def) const
{
    const SpriteDefFragment *sprite = def->sprite ? def->sprite->def : nullptr;
    if (!sprite || sprite->bitmaps.isEmpty())
        return nullptr;
    QVector<QImage> images;
    bool usedDDS = false;
    if (m_archive) {
        for (const BitmapNameFragment *bitmap : sprite->bitmaps) {
            const QString name = bitmap->fileName.toLower();
            const QByteArray data = m_archive->unpackFile(name);
            QImage image;
            bool fromDDS = false;
            QString problem;
            // Empty data alone does not prove that the texture is missing, so the entry is looked
            // up too. One that exists but is empty goes on to the decoder.
            if (data.isEmpty() && !m_archive->findEntry(name, nullptr)) {
                LoadMessages::write(QStringLiteral("%1: texture '%2' is not in the archive")
                                        .arg(m_archive->path(), name));
                continue;
            }
            if (!TextureFile::decode(data, m_archive->path(), name, &image, &fromDDS, &problem)) {
                LoadMessages::write(QStringLiteral("%1: cannot decode '%2': %3")
                                        .arg(m_archive->path(), name, problem));
                continue;
            }
            usedDDS = usedDDS || fromDDS;
            images.append(image);
        }
    }
    // Has to run before setImages, because it changes the colour tables in the list. A material is
    // returned even when no image was loaded.
    const bool opaque = applyRenderMode(def, images, sprite->name());
    Material *material = new Material();
    material->setOpaque(opaque);
    material->setImages(images);
    material->setOrigin(usedDDS ? Material::FromDDS : Material::FromBitmap);
    material->setDuration(sprite->duration);
    return material;
}
