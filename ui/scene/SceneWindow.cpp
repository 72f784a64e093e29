#include "ui/scene/SceneWindow.h"

#include "ui/scene/SceneViewport.h"

#include <QCoreApplication>
#include <QExposeEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QVector>

namespace {

// The contexts of the views that exist: each new one shares with them, so that what was
// uploaded through one view draws in another, as the widgets' contexts in a window share.
QVector<QOpenGLContext *> &viewContexts()
{
    static QVector<QOpenGLContext *> contexts;
    return contexts;
}

} // namespace

SceneWindow::SceneWindow(SceneViewport *viewport) : m_viewport(viewport)
{
    setSurfaceType(QSurface::OpenGLSurface);
    // Keyboard focus stays with the viewport's own window, where the widgets' focus rules hold.
    setFlags(flags() | Qt::WindowDoesNotAcceptFocus);
}

SceneWindow::~SceneWindow()
{
    if (m_context && makeCurrent()) {
        m_device.reset();
        m_multisampled.reset();
    }
    viewContexts().removeAll(m_context.get());
}

bool SceneWindow::isValid() const
{
    return m_initialized && m_context->isValid();
}

bool SceneWindow::initialize()
{
    if (m_context)
        return m_context->isValid();
    // Until the container has made it, the window would be a top-level one.
    if (!handle())
        return false;
    m_context = std::make_unique<QOpenGLContext>();
    m_context->setFormat(requestedFormat());
    QOpenGLContext *share = QOpenGLContext::globalShareContext();
    if (!share && !viewContexts().isEmpty())
        share = viewContexts().first();
    m_context->setShareContext(share);
    if (!m_context->create() || !m_context->makeCurrent(this)) {
        qWarning("no OpenGL context for the view");
        return false;
    }
    // What the drawable has, which a software renderer may report otherwise in its format.
    QOpenGLFunctions *gl = m_context->functions();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, m_context->defaultFramebufferObject());
    gl->glGetIntegerv(GL_SAMPLES, &m_windowSamples);
    viewContexts().append(m_context.get());
    m_initialized = true;
    m_viewport->initializeGL();
    m_viewport->resizeGL(m_viewport->width(), m_viewport->height());
    return true;
}

bool SceneWindow::makeCurrent()
{
    return m_context && m_context->makeCurrent(this);
}

void SceneWindow::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

bool SceneWindow::render(QImage *grab)
{
    // Not the window's own exposure: on some platforms it only comes once a frame has been
    // shown. Whether the frame can be seen is the viewport's question.
    if (!isVisible() || !initialize() || !makeCurrent())
        return false;
    const qreal ratio = devicePixelRatio();
    // The widget's size: the window's own follows it a little later.
    const QSize pixels = m_viewport->size() * ratio;
    QOpenGLFunctions *gl = m_context->functions();
    QOpenGLFramebufferObject *target = multisampled(pixels);
    if (target)
        target->bind();
    else
        QOpenGLFramebufferObject::bindDefault();
    gl->glViewport(0, 0, pixels.width(), pixels.height());
    if (!m_device)
        m_device = std::make_unique<QOpenGLPaintDevice>();
    m_device->setSize(pixels);
    m_device->setDevicePixelRatio(ratio);
    m_viewport->paintGL(*m_device);
    if (target) {
        const QRect all(QPoint(0, 0), pixels);
        QOpenGLFramebufferObject::blitFramebuffer(nullptr, all, target, all);
        QOpenGLFramebufferObject::bindDefault();
    }
    if (grab)
        *grab = readFrame(pixels);
    m_context->swapBuffers(this);
    emit frameSwapped();
    return true;
}

QOpenGLFramebufferObject *SceneWindow::multisampled(const QSize &pixels)
{
    const int samples = requestedFormat().samples();
    if (samples <= m_windowSamples || !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit()) {
        m_multisampled.reset();
        return nullptr;
    }
    if (!m_multisampled || m_multisampled->size() != pixels) {
        QOpenGLFramebufferObjectFormat format;
        format.setSamples(samples);
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        m_multisampled = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    }
    return m_multisampled->isValid() ? m_multisampled.get() : nullptr;
}

QImage SceneWindow::readFrame(const QSize &pixels)
{
    const bool alpha = m_context->format().alphaBufferSize() > 0;
    QImage frame(pixels, alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBX8888);
    if (frame.isNull())
        return frame;
    QOpenGLFunctions *gl = m_context->functions();
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.bits());
    // GL's rows start at the bottom.
    frame = frame.mirrored();
    frame.setDevicePixelRatio(devicePixelRatio());
    return frame;
}

void SceneWindow::exposeEvent(QExposeEvent *e)
{
    e->accept();
    // An exposure that comes late must not paint a window that has been hidden since.
    if (isExposed() && m_viewport->canRender())
        m_viewport->renderNow();
}

bool SceneWindow::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseMove:
        // A widget without mouse tracking only sees moves with a button held.
        if (static_cast<QMouseEvent *>(e)->buttons() == Qt::NoButton &&
            !m_viewport->hasMouseTracking())
            return true;
        QCoreApplication::sendEvent(m_viewport, e);
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        QCoreApplication::sendEvent(m_viewport, e);
        return true;
    default:
        return QWindow::event(e);
    }
}
