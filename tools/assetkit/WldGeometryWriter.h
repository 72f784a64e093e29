#ifndef TARVANE_TOOLS_ASSETKIT_WLDGEOMETRYWRITER_H
#define TARVANE_TOOLS_ASSETKIT_WLDGEOMETRYWRITER_H

#include "core/math/AABox.h"
#include "core/math/Vectors.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "tools/assetkit/WldRef.h"

#include <QString>
#include <QVector>

class WldWriter;

// Writes the texture, material and mesh fragments from typed descriptions
// whose fields mirror the loaded fragment classes. Each add function appends
// one fragment to the writer and returns its ID. Optional fields are written
// exactly when the description's flags announce them, and values the file
// keeps in fixed point are rounded to the nearest step (and clamped to the
// stored range).
class WldGeometryWriter
{
public:
    struct SpriteDef
    {
        // 0x4 writes param, 0x8 duration.
        quint32 flags = 0;
        quint32 param = 0;
        quint32 duration = 0;
        QVector<WldRef> bitmaps;
    };

    struct Sprite
    {
        WldRef def;
        quint32 flags = 0;
    };

    struct MaterialDef
    {
        quint32 flags = 0;
        quint32 renderMode = 0;
        quint32 param1 = 0;
        float param2 = 0.0f;
        float param3 = 0.0f;
        WldRef sprite;
        float param4 = 0.0f;
    };

    struct MaterialPalette
    {
        quint32 flags = 0;
        QVector<WldRef> materials;
    };

    struct MeshDef
    {
        quint32 flags = 0;
        WldRef palette;
        WldRef refs[3];
        vec3 center;
        quint32 params[3] = {0, 0, 0};
        float paramF = 0.0f;
        // Written as the stored box; the exact box of the vertices when unset.
        bool hasStoredBox = false;
        AABox storedBox;
        quint16 size9 = 0;
        // Lists are counted in 16 bits: keep each below 65536 items.
        // Vertices are stored in steps of 1/2^scaleShift.
        qint16 scaleShift = 0;
        QVector<vec3> vertices;
        QVector<vec2> texCoords;
        QVector<vec3> normals;
        // 0xAARRGGBB, as MeshDefFragment holds them.
        QVector<quint32> colors;
        QVector<quint16> polygonFlags;
        // Three per polygon.
        QVector<quint16> indices;
        QVector<MeshDefFragment::Group> vertexPieces;
        QVector<MeshDefFragment::Group> materialGroups;
        QVector<MeshDefFragment::Group> vertexMaterialGroups;
    };

    struct Mesh
    {
        WldRef def;
        quint32 flags = 0;
    };

    struct MeshLightingDef
    {
        quint32 flags = 0;
        quint32 param1 = 0;
        quint32 param2 = 0;
        quint32 param3 = 0;
        // Stored as the little-endian word.
        QVector<quint32> colors;
    };

    struct MeshLighting
    {
        WldRef def;
        quint32 flags = 0;
    };

    static unsigned int addBitmapName(WldWriter &wld, const QString &name, const QString &fileName,
                                      quint32 param = 0);
    static unsigned int addSpriteDef(WldWriter &wld, const QString &name, const SpriteDef &def);
    static unsigned int addSprite(WldWriter &wld, const QString &name, const Sprite &sprite);
    static unsigned int addMaterialDef(WldWriter &wld, const QString &name, const MaterialDef &def);
    static unsigned int addMaterialPalette(WldWriter &wld, const QString &name,
                                           const MaterialPalette &palette);
    static unsigned int addMeshDef(WldWriter &wld, const QString &name, const MeshDef &def);
    static unsigned int addMesh(WldWriter &wld, const QString &name, const Mesh &mesh);
    static unsigned int addMeshLightingDef(WldWriter &wld, const QString &name,
                                           const MeshLightingDef &def);
    static unsigned int addMeshLighting(WldWriter &wld, const QString &name,
                                        const MeshLighting &lighting);

    // value × scale rounded to the nearest integer and clamped to 16 bits.
    static qint16 toFixed16(float value, float scale);
};

#endif
