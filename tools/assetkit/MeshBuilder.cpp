/*
 * Collects vertices and faces from simple shapes and turns them into an indexed mesh with baked
 * colours. Most shapes break down into quads and triangles that own their vertices and so look
 * flat, while addTube shares vertices between its bands. Bone and material are state that is
 * stamped on what is added next, so setBone and setMaterial must come before the shape they are
 * meant for. mesh() and bakedColors() change nothing in the builder and both follow vertexOrder(),
 * which keeps the colours matched to the vertices.
 */
#include "tools/assetkit/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

const float PI = 3.14159265f;

// The operands are ordered so that clockwise corners give a normal towards the viewer: (0,0,0),
// (0,1,0), (1,0,0), clockwise from above, give (0,0,1). Corners that span almost no area give
// straight up instead of dividing by a length near zero.
vec3 faceNormal(const vec3 &a, const vec3 &b, const vec3 &c)
{
    const vec3 n = vec3::cross(c - a, b - a);
    return n.lengthSquared() > 1e-12f ? n.normalized() : vec3(0, 0, 1);
}

float length(const vec3 &v)
{
    return std::sqrt(v.lengthSquared());
}

} // namespace

MeshBuilder::MeshBuilder(const vec3 &towardSun) : m_sun(towardSun.normalized()) {}

void MeshBuilder::setMaterial(int base, int levels)
{
    m_base = base;
    m_levels = std::max(1, levels);
}

void MeshBuilder::setBone(int bone)
{
    m_bone = bone;
}

// The four vertex arrays grow together and share one index. That index has 16 bits, so a mesh must
// stay within 65536 vertices.
quint16 MeshBuilder::addVertex(const vec3 &p, const vec2 &uv, const vec3 &normal)
{
    m_vertices.append(p);
    m_texCoords.append(uv);
    m_normals.append(normal);
    m_bones.append(m_bone);
    return quint16(m_vertices.size() - 1);
}

int MeshBuilder::shadeLevel(const vec3 &normal) const
{
    if (m_levels <= 1)
        return 0;
    // Faces turned away from the sun count as unlit. With 4 levels, light 1 gives level 0, light
    // 0.5 gives 2, and light 0 gives 4, which the final min brings down to 3.
    const float light = std::max(0.0f, vec3::dot(normal, m_sun));
    const int level = int((1.0f - light) * float(m_levels));
    return std::min(m_levels - 1, level);
}

void MeshBuilder::addQuad(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3)
{
    vec3 n = faceNormal(p0, p1, p2);
    // When p1 and p2 coincide, as at the tip of a cone or the upper pole of an ellipsoid, the
    // first triangle has no area and the second one supplies the normal.
    if (vec3::cross(p2 - p0, p1 - p0).lengthSquared() < 1e-12f)
        n = faceNormal(p0, p2, p3);
    // The texture is measured along the two edges that meet at p0: at scale 4, a quad 8 wide and 4
    // high repeats it 2 by 1 times.
    const float u = length(p3 - p0) / m_texScale;
    const float v = length(p1 - p0) / m_texScale;
    const quint16 a = addVertex(p0, vec2(0, 0), n);
    const quint16 b = addVertex(p1, vec2(0, v), n);
    const quint16 c = addVertex(p2, vec2(u, v), n);
    const quint16 d = addVertex(p3, vec2(u, 0), n);
    const int material = m_base + shadeLevel(n);
    // Both triangles share the diagonal from a to c and keep the clockwise order of the corners.
    m_faces.append({a, b, c, material});
    m_faces.append({a, c, d, material});
}

void MeshBuilder::addTriangle(const vec3 &p0, const vec3 &p1, const vec3 &p2)
{
    const vec3 n = faceNormal(p0, p1, p2);
    // The texture is laid out as if the corner at p0 were a right angle, with p1 along v and p2
    // along u.
    const quint16 a = addVertex(p0, vec2(0, 0), n);
    const quint16 b = addVertex(p1, vec2(0, length(p1 - p0) / m_texScale), n);
    const quint16 c = addVertex(p2, vec2(length(p2 - p0) / m_texScale, 0), n);
    m_faces.append({a, b, c, m_base + shadeLevel(n)});
}

void MeshBuilder::addBox(const vec3 &c, const vec3 &h)
{
    // Corners 0 to 3 run counter-clockwise round the bottom as seen from above, and corner i + 4
    // lies straight above corner i.
    const vec3 p[8] = {c + vec3(-h.x, -h.y, -h.z), c + vec3(h.x, -h.y, -h.z),
                       c + vec3(h.x, h.y, -h.z),   c + vec3(-h.x, h.y, -h.z),
                       c + vec3(-h.x, -h.y, h.z),  c + vec3(h.x, -h.y, h.z),
                       c + vec3(h.x, h.y, h.z),    c + vec3(-h.x, h.y, h.z)};
    // Each face: bottom left, top left, top right, bottom right as seen from outside.
    addQuad(p[0], p[4], p[5], p[1]); // -y
    addQuad(p[1], p[5], p[6], p[2]); // +x
    addQuad(p[2], p[6], p[7], p[3]); // +y
    addQuad(p[3], p[7], p[4], p[0]); // -x
    addQuad(p[7], p[6], p[5], p[4]); // top
    addQuad(p[0], p[1], p[2], p[3]); // bottom
}

void MeshBuilder::addCylinder(const vec3 &base, float radius, float topRadius, float height,
                              int segments, bool caps)
{
    // Points run counter-clockwise as seen from above, so from outside the next point lies to the
    // right, as addQuad's corner order needs. At i = segments the angle is a full turn, which
    // closes the side.
    auto ring = [&](float r, float z, int i) {
        const float t = 2.0f * PI * float(i) / float(segments);
        return base + vec3(r * std::cos(t), r * std::sin(t), z);
    };
    for (int i = 0; i < segments; i++) {
        addQuad(ring(radius, 0, i), ring(topRadius, height, i), ring(topRadius, height, i + 1),
                ring(radius, 0, i + 1));
    }
    if (!caps)
        return;
    const vec3 top = base + vec3(0, 0, height);
    for (int i = 0; i < segments; i++) {
        // A cone ends in a point and has no top to close. The two fans run in opposite directions,
        // so that each is clockwise from its own outer side.
        if (topRadius > 0.0f)
            addTriangle(top, ring(topRadius, height, i + 1), ring(topRadius, height, i));
        addTriangle(base, ring(radius, 0, i), ring(radius, 0, i + 1));
    }
}

// Joins existing vertices. The shade comes from the face's own plane, not from the smooth vertex
// normals, and counts from the given base instead of m_base.
void MeshBuilder::addFace(quint16 a, quint16 b, quint16 c, int base)
{
    const vec3 n = faceNormal(m_vertices[a], m_vertices[b], m_vertices[c]);
    m_faces.append({a, b, c, base + shadeLevel(n)});
}

void MeshBuilder::addTube(const QVector<Ring> &rings, int segments, bool capFirst, bool capLast)
{
    if (rings.size() < 2 || segments < 3)
        return;
    // The bands are wound as the cylinder's, whose rings go upwards.
    const bool upwards = rings.last().center.z >= rings.first().center.z;
    // Each ring overwrites m_bone for its own vertices, so the caller's bone is put back at the
    // end.
    const int savedBone = m_bone;
    QVector<quint16> first;
    QVector<quint16> previous;
    float along = 0.0f;
    for (int k = 0; k < rings.size(); k++) {
        const Ring &ring = rings[k];
        if (k > 0)
            along += length(ring.center - rings[k - 1].center);
        m_bone = ring.bone;
        // Approximates the girth of an ellipse and is exact for a circle: radii of 2 and 2 give 4
        // PI.
        const float around = PI * (ring.radii.x + ring.radii.y);
        QVector<quint16> current;
        // One vertex more than segments: the last repeats the first with the texture's end.
        for (int i = 0; i <= segments; i++) {
            const float t = 2.0f * PI * float(i) / float(segments);
            const vec3 offset(ring.radii.x * std::cos(t), ring.radii.y * std::sin(t), 0.0f);
            // Dividing by the radii leaves a horizontal normal of cosine and sine, so neither a
            // flattened ring nor a change of width along the tube tilts it. The lower limit avoids
            // dividing by a radius of zero.
            const vec3 normal = vec3(offset.x / std::max(ring.radii.x, 1e-6f),
                                     offset.y / std::max(ring.radii.y, 1e-6f), 0.0f)
                                    .normalized();
            current.append(addVertex(
                ring.center + offset,
                vec2(around * float(i) / float(segments) / m_texScale, along / m_texScale),
                normal));
        }
        if (k > 0) {
            // Swapping the rings for a tube listed downwards keeps the faces turned outwards in
            // both directions.
            const QVector<quint16> &low = upwards ? previous : current;
            const QVector<quint16> &high = upwards ? current : previous;
            for (int i = 0; i < segments; i++) {
                // The band takes the material of the ring that ends it, so the first ring's
                // material shows only in its cap.
                addFace(low[i], high[i], high[i + 1], ring.material);
                addFace(low[i], high[i + 1], low[i + 1], ring.material);
            }
        } else {
            first = current;
        }
        previous = current;
    }
    // Caps: a fan from the centre, facing down at the bottom and up at the top.
    auto cap = [&](const Ring &ring, const QVector<quint16> &rim, bool bottom) {
        m_bone = ring.bone;
        // Only the centre is a new vertex; the rim is shared with the side and keeps its
        // horizontal normals.
        const quint16 centre = addVertex(ring.center, vec2(0, 0), vec3(0, 0, bottom ? -1 : 1));
        for (int i = 0; i < segments; i++) {
            if (bottom)
                addFace(centre, rim[i], rim[i + 1], ring.material);
            else
                addFace(centre, rim[i + 1], rim[i], ring.material);
        }
    };
    // The first ring is the bottom of a tube listed upwards and the top of one listed downwards;
    // for the last ring it is the reverse.
    if (capFirst)
        cap(rings.first(), first, upwards);
    if (capLast)
        cap(rings.last(), previous, !upwards);
    m_bone = savedBone;
}

void MeshBuilder::addEllipsoid(const vec3 &center, const vec3 &radii, int rings, int segments)
{
    auto point = [&](int ringIndex, int i) {
        // Latitude runs from pole to pole: 4 rings give -90, -45, 0, 45 and 90 degrees. At the
        // poles one edge of each quad shrinks to a point.
        const float lat = -PI * 0.5f + PI * float(ringIndex) / float(rings);
        const float lon = 2.0f * PI * float(i) / float(segments);
        return center + vec3(radii.x * std::cos(lat) * std::cos(lon),
                             radii.y * std::cos(lat) * std::sin(lon), radii.z * std::sin(lat));
    };
    for (int r = 0; r < rings; r++) {
        for (int i = 0; i < segments; i++)
            addQuad(point(r, i), point(r + 1, i), point(r + 1, i + 1), point(r, i + 1));
    }
}

QVector<int> MeshBuilder::vertexOrder() const
{
    QVector<int> order(m_vertices.size());
    for (int i = 0; i < order.size(); i++)
        order[i] = i;
    // The stable sort keeps the order of adding within a bone: bones {1, 0, 1, 0} give the order
    // {1, 3, 0, 2}.
    std::stable_sort(order.begin(), order.end(),
                     [this](int x, int y) { return m_bones[x] < m_bones[y]; });
    return order;
}

WldGeometryWriter::MeshDef MeshBuilder::mesh() const
{
    WldGeometryWriter::MeshDef def;
    def.scaleShift = 6;
    // Faces follow the vertices to their places in the runs by bone.
    const QVector<int> order = vertexOrder();
    QVector<quint16> moved(order.size());
    QVector<int> bones;
    for (int i = 0; i < order.size(); i++) {
        const int v = order[i];
        // moved is the inverse of order: {1, 3, 0, 2} gives {2, 0, 3, 1}, so a face that used
        // vertex 0 now uses 2.
        moved[v] = quint16(i);
        const int bone = m_bones[v];
        // Origins are applied here and not on adding, so the last ones set count for all vertices,
        // earlier ones included. A bone without an entry falls back to vec3().
        const vec3 origin = bone >= 0 && bone < m_origins.size() ? m_origins[bone] : vec3();
        def.vertices.append(m_vertices[v] - origin);
        def.texCoords.append(m_texCoords[v]);
        def.normals.append(m_normals[v]);
        bones.append(bone);
    }
    QVector<Face> faces = m_faces;
    for (Face &f : faces) {
        f.a = moved[f.a];
        f.b = moved[f.b];
        f.c = moved[f.c];
    }
    // Sorting gives each material a single run: faces with materials 2, 0, 2 become one group of 1
    // face for 0 and one of 2 faces for 2.
    std::stable_sort(faces.begin(), faces.end(),
                     [](const Face &x, const Face &y) { return x.material < y.material; });
    for (const Face &f : faces) {
        def.indices << f.a << f.b << f.c;
        def.polygonFlags.append(0);
        if (def.materialGroups.isEmpty() || def.materialGroups.last().index != f.material)
            def.materialGroups.append({0, quint16(f.material)});
        def.materialGroups.last().count++;
    }
    // The vertices already lie grouped by bone, so each bone yields exactly one piece.
    for (int bone : bones) {
        if (def.vertexPieces.isEmpty() || def.vertexPieces.last().index != bone)
            def.vertexPieces.append({0, quint16(bone)});
        def.vertexPieces.last().count++;
    }
    return def;
}

QVector<quint32> MeshBuilder::bakedColors() const
{
    float low = 0.0f, high = 0.0f;
    for (int i = 0; i < m_vertices.size(); i++) {
        low = i == 0 ? m_vertices[i].z : std::min(low, m_vertices[i].z);
        high = i == 0 ? m_vertices[i].z : std::max(high, m_vertices[i].z);
    }
    QVector<quint32> colors;
    for (int i : vertexOrder()) {
        // Height runs from 0 at the lowest vertex to 1 at the highest, measured on positions as
        // added, before bone origins are subtracted. A mesh without height counts as all top.
        const float lift = high > low ? (m_vertices[i].z - low) / (high - low) : 1.0f;
        const float light = 0.35f + 0.45f * std::max(0.0f, vec3::dot(m_normals[i], m_sun));
        // A vertex at the base turned away from the sun gets about 255 * 0.35 * 0.55 = 49, and one
        // at the top facing it about 255 * 0.8 = 204.
        const int level = std::min(255, int(255.0f * light * (0.55f + 0.45f * lift)));
        colors.append(0xFF000000u | quint32(level) << 16 | quint32(level) << 8 | quint32(level));
    }
    return colors;
}
