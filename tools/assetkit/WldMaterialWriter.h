#ifndef TARVANE_TOOLS_ASSETKIT_WLDMATERIALWRITER_H
#define TARVANE_TOOLS_ASSETKIT_WLDMATERIALWRITER_H

#include <QString>
#include <QStringList>
#include <QVector>

class WldWriter;

// Writes the whole fragment chain of a material: a bitmap name per texture file, the sprite
// definition (with its duration when one is set), the sprite and the material definition,
// named NAME_SPRITEDEF, NAME_SPRITE and the material's own name; and palettes of them.
class WldMaterialWriter
{
public:
    struct Material
    {
        // Such as HUMCH0001_MDF.
        QString name;
        // Bit 31 plus the mode's value; 0 makes the material invisible.
        quint32 renderMode = 0x80000001u;
        // File names as stored; the archive holds them in lower case.
        QStringList bitmaps;
        // Animated textures only.
        quint32 duration = 0;
    };

    // Returns the material definition's ID.
    static unsigned int addMaterial(WldWriter &wld, const Material &material);
    // The materials' chains, then the palette listing them in order; returns the palette's ID.
    static unsigned int addPalette(WldWriter &wld, const QString &name,
                                   const QVector<Material> &materials);
};

#endif
