#ifndef TARVANE_TOOLS_ASSETKIT_MESHBUILDER_H
#define TARVANE_TOOLS_ASSETKIT_MESHBUILDER_H

#include "core/math/Vectors.h"
#include "tools/assetkit/WldGeometryWriter.h"

#include <QVector>

// Builds meshes from boxes, cylinders, cones and ellipsoids, wound clockwise as seen from
// outside. Each face is lit by a sun: it takes the palette entry base + shade level (0 for
// faces turned to the sun, up to levels - 1 for those turned away), so that textures shaded
// in steps stand in for lighting; each vertex gets a baked colour, darker near the mesh's
// base. Vertices added after setBone belong to that bone, in any order of bones.
class MeshBuilder
{
public:
    // A horizontal ring of a tube: its centre, its radii along x and y, the bone its vertices
    // belong to and the base material of the band that ends at it.
    struct Ring
    {
        vec3 center;
        vec2 radii;
        int bone = 0;
        int material = 0;
    };

    explicit MeshBuilder(const vec3 &towardSun = vec3(0.45f, -0.35f, 0.82f));

    void setMaterial(int base, int levels = 1);
    void setBone(int bone);
    // From now on positions are in the model space of a rest pose that turns no bone, with
    // each bone's origin there; every vertex is stored relative to its bone's origin.
    void setBoneOrigins(const QVector<vec3> &origins) { m_origins = origins; }
    // World units per texture repeat.
    void setTextureScale(float units) { m_texScale = units; }

    // Corners clockwise as seen from the front.
    void addQuad(const vec3 &p0, const vec3 &p1, const vec3 &p2, const vec3 &p3);
    void addTriangle(const vec3 &p0, const vec3 &p1, const vec3 &p2);
    void addBox(const vec3 &center, const vec3 &half);
    // Rings from base upwards; a top radius of 0 makes a cone.
    void addCylinder(const vec3 &base, float radius, float topRadius, float height, int segments,
                     bool caps = true);
    void addEllipsoid(const vec3 &center, const vec3 &radii, int rings, int segments);
    // A tube through the rings (listed upwards or downwards), with the shade levels of the
    // last setMaterial. Neighbouring bands share the vertices of the ring between them, so a
    // band between rings of two bones stretches when the bones turn instead of opening a gap.
    void addTube(const QVector<Ring> &rings, int segments, bool capFirst, bool capLast);

    // The geometry with material runs and bone pieces; palette and centre left unset.
    WldGeometryWriter::MeshDef mesh() const;
    // One 0xAARRGGBB colour per vertex, in the order of mesh().
    QVector<quint32> bakedColors() const;

private:
    struct Face
    {
        quint16 a, b, c;
        int material;
    };

    quint16 addVertex(const vec3 &p, const vec2 &uv, const vec3 &normal);
    void addFace(quint16 a, quint16 b, quint16 c, int base);
    // Vertex indices in their stored order: grouped by bone, in the order added within one.
    QVector<int> vertexOrder() const;
    int shadeLevel(const vec3 &normal) const;

    vec3 m_sun;
    int m_base = 0;
    int m_levels = 1;
    int m_bone = 0;
    float m_texScale = 4.0f;
    QVector<vec3> m_vertices;
    QVector<vec2> m_texCoords;
    QVector<vec3> m_normals;
    QVector<int> m_bones;
    QVector<vec3> m_origins;
    QVector<Face> m_faces;
};

#endif
