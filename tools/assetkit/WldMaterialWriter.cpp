/*
 * Builds each chain from the bitmap names upwards, because a fragment stores the IDs of those it
 * refers to and so has to be added after them. addPalette runs addMaterial for each entry and
 * collects the returned IDs; a material listed twice gets two chains.
 */
#include "tools/assetkit/WldMaterialWriter.h"

#include "core/wld/fragments/SpriteDefFragment.h"
#include "tools/assetkit/WldGeometryWriter.h"
#include "tools/assetkit/WldWriter.h"

unsigned int WldMaterialWriter::addMaterial(WldWriter &wld, const Material &material)
{
    QString base = material.name;
    // HUMCH0001_MDF leads to HUMCH0001_SPRITEDEF and HUMCH0001_SPRITE; a name without _MDF is kept
    // whole.
    base.remove("_MDF");
    WldGeometryWriter::SpriteDef spriteDef;
    for (const QString &file : material.bitmaps) {
        spriteDef.bitmaps.append(
            WldRef::fragment(WldGeometryWriter::addBitmapName(wld, QString(), file)));
    }
    // Flag and value are set together, since addSpriteDef writes the duration only under
    // HAS_DURATION.
    if (material.duration) {
        spriteDef.flags |= SpriteDefFragment::HAS_DURATION;
        spriteDef.duration = material.duration;
    }
    WldGeometryWriter::Sprite sprite;
    sprite.def =
        WldRef::fragment(WldGeometryWriter::addSpriteDef(wld, base + "_SPRITEDEF", spriteDef));
    WldGeometryWriter::MaterialDef def;
    def.renderMode = material.renderMode;
    def.sprite = WldRef::fragment(WldGeometryWriter::addSprite(wld, base + "_SPRITE", sprite));
    return WldGeometryWriter::addMaterialDef(wld, material.name, def);
}

unsigned int WldMaterialWriter::addPalette(WldWriter &wld, const QString &name,
                                           const QVector<Material> &materials)
{
    WldGeometryWriter::MaterialPalette palette;
    for (const Material &material : materials)
        palette.materials.append(WldRef::fragment(addMaterial(wld, material)));
    return WldGeometryWriter::addMaterialPalette(wld, name, palette);
}
