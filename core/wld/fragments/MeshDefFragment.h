#ifndef TARVANE_CORE_WLD_FRAGMENTS_MESHDEFFRAGMENT_H
#define TARVANE_CORE_WLD_FRAGMENTS_MESHDEFFRAGMENT_H

#include "core/math/AABox.h"
#include "core/math/Vectors.h"
#include "core/wld/WLDFragment.h"
#include "core/wld/WLDFragmentRef.h"
#include "core/wld/fragments/MaterialPaletteFragment.h"

#include <QVector>

// A mesh stored in fixed point: positions relative to center, in 1/2^S units.
class MeshDefFragment : public WLDFragment
{
public:
    static constexpr unsigned int KIND = 0x36;

    // A run of items that share one index: the next count vertices belong to
    // bone index, or the next count polygons use material index.
    struct Group
    {
        quint16 count = 0;
        quint16 index = 0;
    };

    // Normals and texture coordinates stay as stored, a quarter and a half of their
    // floats, since the terrain of a large zone keeps millions of them.
    struct StoredNormal
    {
        qint8 x = 0;
        qint8 y = 0;
        qint8 z = 0;

        vec3 vector() const { return vec3(x / 127.0f, y / 127.0f, z / 127.0f); }
    };

    struct StoredTexCoord
    {
        qint16 u = 0;
        qint16 v = 0;

        vec2 vector() const { return vec2(u / 256.0f, v / 256.0f); }
    };

    MeshDefFragment();
    ~MeshDefFragment() override;
    bool unpack(WLDReader *reader) override;

    quint32 flags = 0;
    MaterialPaletteFragment *palette = nullptr;
    WLDFragmentRef refs[3];
    vec3 center;
    quint32 params[3] = {0, 0, 0};
    float paramF = 0.0f;
    // The exact box of the vertices, relative to center; all zero without any.
    AABox boundingBox;
    quint16 size9 = 0;
    QVector<vec3> vertices;
    QVector<StoredTexCoord> texCoords;
    QVector<StoredNormal> normals;
    // 0xAARRGGBB from the stored bytes R G B A.
    QVector<quint32> colors;
    QVector<quint16> polygonFlags;
    // Three vertex indices per polygon.
    QVector<quint16> indices;
    QVector<Group> vertexPieces;
    QVector<Group> materialGroups;
    QVector<Group> vertexMaterialGroups;
};

#endif
