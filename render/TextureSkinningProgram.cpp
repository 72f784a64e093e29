/*
 * Supplies bone transforms to the vertex shader through a float texture. After linking, init
 * checks the capabilities and allocates the texture; beginSkinMesh then uploads the palette and
 * binds it to unit 1, and endSkinMesh unbinds it.
 */
#include "render/TextureSkinningProgram.h"

#include <GL/glew.h>

#include <cstdio>

TextureSkinningProgram::TextureSkinningProgram(RenderContext *ctx) : RenderProgram(ctx) {}

TextureSkinningProgram::~TextureSkinningProgram()
{
    // Still 0 when init failed a check or never ran; otherwise deleting needs the GL context to be
    // current.
    if (m_bonesTexture != 0)
        glDeleteTextures(1, &m_bonesTexture);
}

bool TextureSkinningProgram::init()
{
    GLint vertexUnits = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    m_bonesLocation = glGetUniformLocation(program(), "u_bones");
    if (m_bonesLocation < 0) {
        fprintf(stderr, "error: uniform 'u_bones' is inactive.\n");
        return false;
    }
    if (vertexUnits < 2) {
        fprintf(stderr, "error: vertex texture fetch is not supported.\n");
        return false;
    }
    if (!GLEW_ARB_texture_float) {
        fprintf(stderr, "error: extension 'ARB_texture_float' is not supported.\n");
        return false;
    }
    glGenTextures(1, &m_bonesTexture);
    setBoneTransforms(nullptr, 0);
    glBindTexture(GL_TEXTURE_2D, m_bonesTexture);
    // Allocates storage only; beginSkinMesh fills it. Each row is one bone, two RGBA texels or
    // eight floats.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 2, MAX_BONES, 0, GL_RGBA, GL_FLOAT, nullptr);
    // Nearest filtering keeps neighbouring bones from blending, and the default minifying filter
    // would need mipmaps that this texture lacks.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void TextureSkinningProgram::beginSkinMesh()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_bonesTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, MAX_BONES, GL_RGBA, GL_FLOAT, m_bones.data());
    glActiveTexture(GL_TEXTURE0);
    // The sampler takes the unit number, not the texture name, and the call affects the program in
    // use, so this one must be current.
    glUniform1i(m_bonesLocation, 1);
    m_textureBinds++;
}

void TextureSkinningProgram::endSkinMesh()
{
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}
