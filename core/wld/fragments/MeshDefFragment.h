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

    // Positions, normals and texture coordinates stay as stored, in a half, a quarter and a
    // half of the bytes of their floats, since the terrain of a large zone keeps millions.
    struct StoredPosition
    {
        qint16 x = 0;
        qint16 y = 0;
        qint16 z = 0;

        vec3 vector(float scale) const { return vec3(x * scale, y * scale, z * scale); }
    };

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

    int vertexCount() const { return positions.size(); }
    // Vertex i relative to center; i must be below vertexCount().
    vec3 vertex(int i) const { return positions.at(i).vector(scale); }

    quint32 flags = 0;
    MaterialPaletteFragment *palette = nullptr;
    WLDFragmentRef refs[3];
    vec3 center;
    quint32 params[3] = {0, 0, 0};
    float paramF = 0.0f;
    // The exact box of the vertices, relative to center; all zero without any.
    AABox boundingBox;
    quint16 size9 = 0;
    QVector<StoredPosition> positions;
    // What one stored position unit measures.
    float scale = 1.0f;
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
