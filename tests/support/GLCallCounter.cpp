/*
 * Counts GL calls by standing in front of the driver. The three plain entry points defined here
 * count and then forward to the functions dlsym finds, while the instanced draws are reached
 * through GLEW's pointers, which install() swaps for counting functions after saving the old ones.
 * Both routes add to the same counters, which run on until reset().
 */
#include "tests/support/GLCallCounter.h"

#include <GL/glew.h>

#include <dlfcn.h>

namespace {

long g_drawCalls = 0;
long g_textureBinds = 0;

using DrawArrays = void (*)(GLenum, GLint, GLsizei);
using DrawElements = void (*)(GLenum, GLsizei, GLenum, const void *);
using BindTexture = void (*)(GLenum, GLuint);

template <typename F>
F driverFunction(const char *name)
{
    // RTLD_NEXT searches only the modules after this one, so it finds the driver's function and
    // not the one of the same name below, which would call itself without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

DrawArrays realDrawArrays = driverFunction<DrawArrays>("glDrawArrays");
DrawElements realDrawElements = driverFunction<DrawElements>("glDrawElements");
BindTexture realBindTexture = driverFunction<BindTexture>("glBindTexture");
PFNGLDRAWARRAYSINSTANCEDPROC realDrawArraysInstanced = nullptr;
PFNGLDRAWELEMENTSINSTANCEDPROC realDrawElementsInstanced = nullptr;

void GLAPIENTRY countDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    g_drawCalls++;
    realDrawArraysInstanced(mode, first, count, instances);
}

void GLAPIENTRY countDrawElementsInstanced(GLenum mode, GLsizei count, GLenum type,
                                           const void *indices, GLsizei instances)
{
    g_drawCalls++;
    realDrawElementsInstanced(mode, count, type, indices, instances);
}

} // namespace

extern "C" {

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    g_drawCalls++;
    realDrawArrays(mode, first, count);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    g_drawCalls++;
    realDrawElements(mode, count, type, indices);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    // Binding array 7 and then 0 adds one; binds to other targets are only forwarded.
    if (target == GL_TEXTURE_2D_ARRAY && texture != 0)
        g_textureBinds++;
    realBindTexture(target, texture);
}
}

bool GLCallCounter::install()
{
    if (!realDrawArrays || !realDrawElements || !realBindTexture)
        return false;
    // The second test lets install() run again: saving the counting function as the real one would
    // make it recurse. A pointer GLEW left null is skipped.
    if (__glewDrawArraysInstanced && __glewDrawArraysInstanced != countDrawArraysInstanced) {
        realDrawArraysInstanced = __glewDrawArraysInstanced;
        __glewDrawArraysInstanced = countDrawArraysInstanced;
    }
    if (__glewDrawElementsInstanced && __glewDrawElementsInstanced != countDrawElementsInstanced) {
        realDrawElementsInstanced = __glewDrawElementsInstanced;
        __glewDrawElementsInstanced = countDrawElementsInstanced;
    }
    return true;
}

long GLCallCounter::drawCalls()
{
    return g_drawCalls;
}

long GLCallCounter::textureBinds()
{
    return g_textureBinds;
}

void GLCallCounter::reset()
{
    g_drawCalls = 0;
    g_textureBinds = 0;
}
