#ifndef TARVANE_TESTS_SUPPORT_GLCALLCOUNTER_H
#define TARVANE_TESTS_SUPPORT_GLCALLCOUNTER_H

// Counts draw calls and texture binds at the GL entry points themselves, apart from what the
// renderer counts: the executable that links this defines glDrawElements, glDrawArrays and
// glBindTexture (it must export its symbols, ENABLE_EXPORTS) and so stands between the
// renderer's libraries and the driver, and install() puts counting functions in GLEW's
// pointers to the instanced draws.
class GLCallCounter
{
public:
    // After the GL entry points were loaded (the first render context's init); false when
    // the driver's functions could not be found.
    static bool install();
    // Every glDraw* call, instanced ones included, since the last reset.
    static long drawCalls();
    // Binds of a texture array other than 0, as materials are bound.
    static long textureBinds();
    static void reset();
};

#endif
