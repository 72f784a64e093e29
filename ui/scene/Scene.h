#ifndef TARVANE_UI_SCENE_SCENE_H
#define TARVANE_UI_SCENE_SCENE_H

#include "ui/scene/ProgressElement.h"
#include "ui/scene/TextElement.h"

#include <QObject>
#include <QVector>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class RenderContext;

// What a viewport shows: draws frames into the render context and handles the viewport's
// input. The input handlers of the base mark every event ignored.
class Scene : public QObject
{
    Q_OBJECT

public:
    // The render context is not owned.
    explicit Scene(RenderContext *renderContext, QObject *parent = nullptr);
    ~Scene() override;

    // Called once, when the render context has been initialised.
    virtual void init();
    // Called before every draw().
    virtual void update();
    virtual void draw() = 0;

    virtual void keyPressEvent(QKeyEvent *e);
    virtual void keyReleaseEvent(QKeyEvent *e);
    virtual void mouseMoveEvent(QMouseEvent *e);
    virtual void mousePressEvent(QMouseEvent *e);
    virtual void mouseReleaseEvent(QMouseEvent *e);
    virtual void wheelEvent(QWheelEvent *e);

    RenderContext *renderContext() const { return m_renderContext; }
    // Rebuilt by the scene every frame, painted by the viewport in list order.
    const QVector<TextElement> &textElements() const { return m_textElements; }
    // Rebuilt by the scene every frame too, painted over the texts.
    const ProgressElement &progress() const { return m_progress; }

protected:
    RenderContext *m_renderContext;
    QVector<TextElement> m_textElements;
    ProgressElement m_progress;
};

#endif
