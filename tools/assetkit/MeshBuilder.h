#ifndef TARVANE_TOOLS_ASSETKIT_MESHBUILDER_H
#define TARVANE_TOOLS_ASSETKIT_MESHBUILDER_H

#include "core/math/Vectors.h"
#include "tools/assetkit/WldGeometryWriter.h"

#include <QVector>

// Builds meshes from boxes, cylinders, cones and ellipsoids, wound clockwise as seen from
// outside. Each face is lit by a sun: it takes the palette entry base + shade level (0 for
// faces turned to the sun, up to levels - 1 for those turned away), so that textures shaded
// in steps stand in for lighting; each vertex gets a baked colour, darker near the mesh's
// base. Vertices added after setBone belong to that bone: add bones in ascending order.
class MeshBuilder
{
public:
    explicit MeshBuilder(const vec3 &towardSun = vec3(0.45f, -0.35f, 0.82f));

    void setMaterial(int base, int levels = 1);
    void setBone(int bone);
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

    // The geometry with material runs and bone pieces; palette and centre left unset.
    WldGeometryWriter::MeshDef mesh() const;
    // One 0xAARRGGBB colour per vertex.
    QVector<quint32> bakedColors() const;

private:
    struct Face
    {
        quint16 a, b, c;
        int material;
    };

    quint16 addVertex(const vec3 &p, const vec2 &uv, const vec3 &normal);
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
    QVector<Face> m_faces;
};

#endif
