#ifndef TARVANE_UI_SCENE_SCENEVIEWPORT_H
#define TARVANE_UI_SCENE_SCENEVIEWPORT_H

#include "ui/scene/FramePacer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QSurfaceFormat>
#include <QVector>
#include <QWidget>

class QOpenGLContext;
class QPaintDevice;
class QPainter;
class QTimer;
class RenderContext;
class Scene;
class SceneWindow;

// The OpenGL view in the centre of every window: initialises the scene's render context,
// hands sizing, painting and input to the scene, repaints continuously while animation is on
// and paints the statistics and the scene's text elements over each frame. Repaints, those of
// input included, are paced to at most maxFrameRate a second ("maxFrameRate" in the settings,
// 60 by default, 0 for no cap); once the window has been deactivated, to at most
// backgroundFrameRate while it is not the active window ("backgroundFrameRate", 15 by default;
// 0 paints only the frames that input or the scene asks for). A hidden or minimised window
// paints nothing. The frame has the samples of "multisampling" in the settings (0 for none);
// without that setting, those of the default format, or none when the GL renderer draws on the
// CPU, where multisampling costs more than the scene itself. The frames are drawn straight
// into a native window that fills the widget; its input comes to the widget.
class SceneViewport : public QWidget
{
    Q_OBJECT

public:
    // The scene and its render context are not owned and must outlive the widget.
    explicit SceneViewport(Scene *scene, QWidget *parent = nullptr);
    ~SceneViewport() override;

    static const char *const MAX_FRAME_RATE_KEY;
    static const char *const BACKGROUND_FRAME_RATE_KEY;
    static const char *const MULTISAMPLING_KEY;

    // Makes the programs' GL format the default (a compatibility context, depth, stencil and
    // alpha, multisampling, the swap interval: 1 waits for the display, 0 does not, for
    // benchmarks); call it after creating the application and before the first viewport.
    static void setDefaultFormat(int swapInterval = 1);

    Scene *scene() const { return m_scene; }
    bool animation() const { return m_animation; }
    void setAnimation(bool animation);
    bool showStats() const;
    int maxFrameRate() const { return m_pacer.maxFrameRate(); }
    void setMaxFrameRate(int rate);
    int backgroundFrameRate() const { return m_pacer.backgroundFrameRate(); }
    void setBackgroundFrameRate(int rate);
    // The cap in force now, 0 for none.
    int frameRate() const { return m_pacer.frameRate(); }
    // Whether a frame painted now would be seen: shown, not minimised, and exposed.
    bool canRender() const;
    // Whether the native window inside, the one the frames go to, is exposed: it may be later
    // than the window around it.
    bool viewExposed() const;
    // Whether this machine's GL renderer is one that draws on the CPU; asked of a context of
    // its own once a process.
    static bool softwareRenderer();

    // Whether the GL context exists and the scene's render context has been initialised with it.
    bool isValid() const;
    QOpenGLContext *context() const;
    // The format the frames have, once there is a context; the one asked for before.
    QSurfaceFormat format() const;
    void makeCurrent();
    void doneCurrent();
    // Paints a frame now, outside the pace, and reads it back in device pixels; a null image
    // when the view cannot be seen or has no context.
    QImage grabFramebuffer();

    // The averages shown, in the order of the render context's statistics.
    const QVector<float> &statsValues() const { return m_statsValues; }
    // The statistics overlay: one "name: value" line per statistic.
    QString statsText() const;
    // Frames painted since the viewport was made, as the pacer counted them.
    qint64 framesPainted() const { return m_pacer.framesStarted(); }

signals:
    void initialized();
    // A frame has been handed to the window system.
    void frameSwapped();

public slots:
    void setShowStats(bool show);
    void updateStats();
    // Asks for a frame as soon as the pace allows; requests before it are merged.
    void requestFrame();
    // The paced frame's turn: repaints when the window can be seen. While it cannot, an
    // animating viewport only looks again a few times a second.
    void frameDue();
    // Paints a frame now, outside the pace; false when the view cannot show one.
    bool renderNow();

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    friend class SceneWindow;
    void initializeGL();
    // w and h in device-independent pixels.
    void resizeGL(int w, int h);
    void paintGL(QPaintDevice &device);
    void paintInitError(QPainter &painter);
    void paintStats(QPainter &painter);
    void paintTextElements(QPainter &painter);
    void paintProgress(QPainter &painter);

    Scene *m_scene;
    RenderContext *m_renderContext;
    SceneWindow *m_window;
    QWidget *m_container;
    // Where the frame painted now is read back to, if anywhere.
    QImage *m_grab = nullptr;
    bool m_rendered = false;
    // Whether the paint under way is one that renderNow asked for.
    bool m_asked = false;
    QTimer *m_frameTimer;
    FramePacer m_pacer;
    QElapsedTimer m_clock;
    bool m_animation = false;
    QTimer *m_statsTimer;
    QVector<float> m_statsValues;
};

#endif
