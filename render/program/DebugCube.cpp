/*
 * Builds a box of separate triangles that share no vertices, so that each face can have its own
 * flat normal. The constructor sets up the mesh and its material group once, fill() rewrites the
 * vertices in main memory for each new set of corners, and materials() creates the texture when it
 * is first asked for.
 */
#include "render/program/DebugCube.h"

#include "core/math/Vectors.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialGroup.h"
#include "render/MeshBuffer.h"

#include <GL/glew.h>

#include <cstring>

namespace {

// Two triangles per face, wound counter-clockwise seen from outside: {0, 1, 3} and {3, 1, 2} make
// up the face of corners 0 to 3.
const int CUBE_TRIANGLES[12][3] = {{0, 1, 3}, {3, 1, 2}, {2, 1, 6}, {6, 1, 5},
                                   {0, 4, 1}, {1, 4, 5}, {3, 2, 7}, {7, 2, 6},
                                   {4, 7, 5}, {5, 7, 6}, {0, 3, 4}, {4, 3, 7}};

const unsigned CUBE_MATERIAL = 1;

} // namespace

DebugCube::DebugCube(RenderContext *context)
    : m_context(context), m_mesh(new MeshBuffer()), m_materials(new MaterialArray())
{
    m_mesh->vertices.resize(36);
    MaterialGroup group;
    group.offset = 0;
    group.count = 36;
    group.material = CUBE_MATERIAL;
    m_mesh->matGroups.append(group);
    auto *material = new Material();
    material->setOpaque(false);
    m_materials->setMaterial(CUBE_MATERIAL, material);
}

DebugCube::~DebugCube()
{
    m_mesh.reset();
    // The array's destructor cannot be given the context, so the clearing happens here.
    m_materials->clear(m_context);
}

void DebugCube::fill(const vec3 corners[8])
{
    Vertex *vertices = m_mesh->vertices.data();
    for (int k = 0; k < 12; k++) {
        const vec3 &c0 = corners[CUBE_TRIANGLES[k][0]];
        const vec3 &c1 = corners[CUBE_TRIANGLES[k][1]];
        const vec3 &c2 = corners[CUBE_TRIANGLES[k][2]];
        const vec3 normal = vec3::normal(c0, c1, c2);
        for (int i = 0; i < 3; i++) {
            // Triangle k fills vertices 3k to 3k + 2, so the last one, k = 11, ends at vertex 35.
            Vertex &v = vertices[k * 3 + i];
            v.position = corners[CUBE_TRIANGLES[k][i]];
            v.normal = normal;
            // The third coordinate is layer + 1: 1 selects the texture's only layer, where 0 would
            // mean unassigned.
            v.texCoords = vec3(0.0f, 0.0f, 1.0f);
            const GLubyte colour[4] = {0, 0, 0, 255};
            // Copying bytes keeps red first in memory whatever the byte order of the machine.
            memcpy(&v.color, colour, 4);
        }
    }
}

MaterialArray *DebugCube::materials()
{
    Material *material = m_materials->material(CUBE_MATERIAL);
    // A texture name other than 0 marks the texel as already uploaded.
    if (material->texture() != 0)
        return m_materials.get();
    // An alpha of 0x66 is 102 / 255, so the box is 40% opaque.
    static const GLubyte texel[4] = {0x66, 0x33, 0x33, 0x66};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    material->setTexture(texture);
    material->setSubTexture(0);
    return m_materials.get();
}
