#ifndef TARVANE_UI_SCENE_SCENEVIEWPORT_H
#define TARVANE_UI_SCENE_SCENEVIEWPORT_H

#include <QGLWidget>
#include <QString>
#include <QVector>

class QPainter;
class QTimer;
class RenderContext;
class Scene;

// The OpenGL widget in the centre of every window: initialises the scene's render context,
// hands sizing, painting and input to the scene, repaints continuously while animation is on
// and paints the statistics and the scene's text elements over each frame.
class SceneViewport : public QGLWidget
{
    Q_OBJECT

public:
    // The scene and its render context are not owned and must outlive the widget.
    explicit SceneViewport(Scene *scene, QWidget *parent = nullptr);
    ~SceneViewport() override;

    // Makes the programs' GL format the default (alpha, sample buffers, no vertical
    // sync); call it after creating the application and before the first viewport.
    static void setDefaultFormat();

    Scene *scene() const { return m_scene; }
    bool animation() const { return m_animation; }
    void setAnimation(bool animation);
    bool showStats() const;

    // The averages shown, in the order of the render context's statistics.
    const QVector<float> &statsValues() const { return m_statsValues; }
    // The statistics overlay: one "name: value" line per statistic.
    QString statsText() const;

signals:
    void initialized();

public slots:
    void setShowStats(bool show);
    void updateStats();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintEvent(QPaintEvent *e) override;

    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void paintInitError();
    void paintStats(QPainter &painter);
    void paintTextElements(QPainter &painter);

    Scene *m_scene;
    RenderContext *m_renderContext;
    QTimer *m_animationTimer;
    bool m_animation = false;
    QTimer *m_statsTimer;
    QVector<float> m_statsValues;
};

#endif
