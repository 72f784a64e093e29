#ifndef TARVANE_UI_SCENE_SCENEWINDOW_H
#define TARVANE_UI_SCENE_SCENEWINDOW_H

#include <QImage>
#include <QWindow>
#include <qopengl.h>

#include <memory>

class QOpenGLContext;
class QOpenGLFramebufferObject;
class QOpenGLPaintDevice;
class SceneViewport;

// The native window inside the viewport that the frames are drawn and swapped into: no
// framebuffer of its own to compose into the window afterwards. Frames are painted when asked,
// not on the window system's updates, so that the viewport's pace is the only one. Samples the
// window cannot have (no multisampled visual) are drawn into a buffer of their own, resolved
// into the window. Input that
// arrives at the window goes on to the viewport, as if the viewport had received it itself.
class SceneWindow : public QWindow
{
    Q_OBJECT

public:
    // Draws with the viewport's format; the viewport owns the window through its container.
    explicit SceneWindow(SceneViewport *viewport);
    ~SceneWindow() override;

    QOpenGLContext *context() const { return m_context.get(); }
    // Whether the context exists and the viewport has been initialised with it.
    bool isValid() const;
    // Makes the context once the window exists and initialises the viewport with it; true
    // when the context is valid.
    bool initialize();
    bool makeCurrent();
    void doneCurrent();
    // Paints a frame and shows it; false when the window cannot show one. With grab, also
    // reads the frame back as drawn, in device pixels.
    bool render(QImage *grab = nullptr);

signals:
    void frameSwapped();

protected:
    void exposeEvent(QExposeEvent *e) override;
    bool event(QEvent *e) override;

private:
    // The multisampled buffer to draw into, made or resized for pixels; null when the window
    // has the samples asked for itself.
    QOpenGLFramebufferObject *multisampled(const QSize &pixels);
    QImage readFrame(const QSize &pixels);

    SceneViewport *m_viewport;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<QOpenGLPaintDevice> m_device;
    std::unique_ptr<QOpenGLFramebufferObject> m_multisampled;
    GLint m_windowSamples = 0;
    bool m_initialized = false;
};

#endif
