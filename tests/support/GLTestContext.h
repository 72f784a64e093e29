#ifndef TARVANE_TESTS_SUPPORT_GLTESTCONTEXT_H
#define TARVANE_TESTS_SUPPORT_GLTESTCONTEXT_H

#include <QString>

#include <memory>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

// An offscreen compatibility-profile GL context with a bound RGBA framebuffer object that
// has depth and stencil. Kept free of Qt's GL headers' clash with GLEW.
class GLTestContext
{
public:
    GLTestContext();
    ~GLTestContext();

    // Makes the context current and binds the framebuffer; false with error() when it cannot.
    bool create(int width, int height);
    QString error() const { return m_error; }

    // Keeps the loaded GL driver in memory to the process's end; for any context, once current.
    static void pinDriver();

private:
    QString m_error;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
};

#endif
