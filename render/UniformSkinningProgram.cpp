/*
 * Looks up the bone array's uniform once in init() and sends the whole palette to it whenever a
 * skinned mesh begins.
 */
#include "render/UniformSkinningProgram.h"

#include <GL/glew.h>

UniformSkinningProgram::UniformSkinningProgram(RenderContext *ctx) : RenderProgram(ctx) {}

UniformSkinningProgram::~UniformSkinningProgram() = default;

bool UniformSkinningProgram::init()
{
    m_bonesLocation = glGetUniformLocation(program(), "u_bones");
    // A location of -1 means the linked program has no active u_bones.
    return m_bonesLocation >= 0;
}

void UniformSkinningProgram::beginSkinMesh()
{
    static_assert(sizeof(vec4) == 4 * sizeof(float), "bones are uploaded as packed floats");
    // The count is in vec4, two per bone.
    glUniform4fv(m_bonesLocation, 2 * MAX_BONES, reinterpret_cast<const GLfloat *>(m_bones.data()));
}

void UniformSkinningProgram::endSkinMesh() {}
