/*
 * Unpacks a mesh body: a fixed header, ten 16-bit fields, then the lists those fields size, in
 * stored order. Positions, texture coordinates, normals and groups are read straight into the
 * members, while colours and polygons pass through temporary records and are converted. Each exit
 * of unpack returns true, so a body that ends early leaves a mesh holding what was read up to
 * there.
 */
#include "core/wld/fragments/MeshDefFragment.h"

#include "core/wld/fragments/FragmentBody.h"

namespace {

// Four bytes without padding, as readList needs for the format "BBBB".
struct Byte4
{
    quint8 b[4];
};

struct Polygon
{
    quint16 flags;
    quint16 index[3];
};

// The order is that of the stored fields, since the values index the array read from the body.
// COUNT_FIELDS must stay last, as it sizes that array.
enum Count
{
    VERTICES,
    TEX_COORDS,
    NORMALS,
    COLORS,
    POLYGONS,
    VERTEX_PIECES,
    MATERIAL_GROUPS,
    VERTEX_MATERIAL_GROUPS,
    SIZE9,
    SCALE_SHIFT,
    COUNT_FIELDS
};

} // namespace

MeshDefFragment::MeshDefFragment() {}

MeshDefFragment::~MeshDefFragment() {}

bool MeshDefFragment::unpack(WLDReader *reader)
{
    FragmentBody body(reader);
    if (!reader->unpackFields("I", &flags) || !body.readRef(&palette)) {
        return true;
    }
    for (WLDFragmentRef &ref : refs) {
        if (!reader->unpackField('R', &ref)) {
            return true;
        }
    }
    // The stored box is not trusted; it is rebuilt from the vertices.
    float storedBox[6];
    quint16 counts[COUNT_FIELDS];
    if (!reader->unpackFields("fff", &center.x, &center.y, &center.z) ||
        !reader->unpackArray("I", 3, params) || !reader->unpackFields("f", &paramF) ||
        !reader->unpackArray("f", 6, storedBox) ||
        !reader->unpackArray("H", COUNT_FIELDS, counts)) {
        return true;
    }
    size9 = counts[SIZE9];
    // The remainder keeps the shift below the width of the word, where it is defined: 3 gives a
    // scale of 0.125, 35 gives the same, and -1 becomes 31. The scale must be set before the box
    // is built, because vertex() multiplies by it.
    const unsigned int shift = unsigned(qint16(counts[SCALE_SHIFT])) % 32;
    scale = 1.0f / float(1u << shift);

    const bool allVertices = body.readList("hhh", counts[VERTICES], positions);
    for (int i = 0; i < positions.size(); ++i) {
        const vec3 v = vertex(i);
        // The first vertex starts the box, so the origin is not included unless the vertices reach
        // it.
        if (i == 0) {
            boundingBox = AABox(v, v);
        } else {
            boundingBox.extendTo(v);
        }
    }
    // After a short or refused list the read position is not at the start of the next one, so
    // nothing further can be read.
    if (!allVertices) {
        return true;
    }

    if (!body.readList("hh", counts[TEX_COORDS], texCoords) ||
        !body.readList("bbb", counts[NORMALS], normals)) {
        return true;
    }

    QVector<Byte4> storedColors;
    const bool allColors = body.readList("BBBB", counts[COLORS], storedColors);
    if (!body.claimConverted(quint64(storedColors.size()), sizeof(Byte4), sizeof(quint32))) {
        return true;
    }
    colors.reserve(storedColors.size());
    colors.resize(storedColors.size());
    quint32 *color = colors.data();
    for (int i = 0; i < storedColors.size(); ++i) {
        const Byte4 &c = storedColors.at(i);
        // Stored bytes 10 20 30 FF (hex) become 0xFF102030. Each byte is widened to unsigned
        // before shifting so that a high alpha does not overflow an int.
        color[i] =
            quint32(c.b[3]) << 24 | quint32(c.b[0]) << 16 | quint32(c.b[1]) << 8 | quint32(c.b[2]);
    }
    if (!allColors) {
        return true;
    }

    QVector<Polygon> polygons;
    const bool allPolygons = body.readList("HHHH", counts[POLYGONS], polygons);
    // One flag word and three index words are kept per polygon.
    if (!body.claimConverted(quint64(polygons.size()), sizeof(Polygon), 4 * sizeof(quint16))) {
        return true;
    }
    polygonFlags.reserve(polygons.size());
    polygonFlags.resize(polygons.size());
    indices.reserve(polygons.size() * 3);
    indices.resize(polygons.size() * 3);
    quint16 *flag = polygonFlags.data();
    quint16 *index = indices.data();
    // Polygon i fills indices 3i to 3i + 2, so polygon 2 takes 6, 7 and 8.
    for (int i = 0; i < polygons.size(); ++i) {
        const Polygon &p = polygons.at(i);
        flag[i] = p.flags;
        index[3 * i] = p.index[0];
        index[3 * i + 1] = p.index[1];
        index[3 * i + 2] = p.index[2];
    }
    if (!allPolygons) {
        return true;
    }

    if (body.readList("HH", counts[VERTEX_PIECES], vertexPieces) &&
        body.readList("HH", counts[MATERIAL_GROUPS], materialGroups)) {
        body.readList("HH", counts[VERTEX_MATERIAL_GROUPS], vertexMaterialGroups);
    }
    return true;
}
