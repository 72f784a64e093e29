/*
 * Sets up a context, an offscreen surface and a framebuffer object in that order, each needing the
 * one before, and stops at the first failure with a message in m_error. The destructor frees the
 * framebuffer first, while the context is current.
 */
#include "tests/support/GLTestContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <dlfcn.h>
#include <link.h>

namespace {

// Mesa's driver is unloaded when the display closes, with data still in use. Kept loaded, the
// leak checker sees that data as reachable, instead of reporting it under frames of a module
// that is gone.
int pinDriverModule(struct dl_phdr_info *info, size_t, void *)
{
    const QByteArray name(info->dlpi_name);
    // RTLD_NOLOAD opens only what is already loaded, and RTLD_NODELETE then marks that module to
    // stay.
    if (name.contains("/dri/") || name.contains("libGLX_mesa"))
        dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

} // namespace

GLTestContext::GLTestContext() = default;

GLTestContext::~GLTestContext()
{
    // Deleting the framebuffer's GL objects needs their context current, and another may have
    // become so since create().
    if (m_context)
        m_context->makeCurrent(m_surface.get());
    m_framebuffer.reset();
    if (m_context)
        m_context->doneCurrent();
}

bool GLTestContext::create(int width, int height)
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(format);
    if (!m_context->create()) {
        m_error = "no OpenGL context can be created";
        return false;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    // Takes the format the context really got, which may differ from the one requested, so that
    // the two are compatible.
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get())) {
        m_error = "the OpenGL context cannot be made current on an offscreen surface";
        return false;
    }
    // Only now, since making the context current has brought the driver's modules in.
    pinDriver();
    m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(
        width, height, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!m_framebuffer->isValid() || !m_framebuffer->bind()) {
        m_error = "no framebuffer object can be made";
        return false;
    }
    return true;
}

void GLTestContext::pinDriver()
{
    dl_iterate_phdr(pinDriverModule, nullptr);
}
