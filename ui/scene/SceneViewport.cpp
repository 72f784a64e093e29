#include "ui/scene/SceneViewport.h"

#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "ui/scene/Scene.h"

#include <QGLFormat>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QTimer>
#include <QWheelEvent>

SceneViewport::SceneViewport(Scene *scene, QWidget *parent)
    : QGLWidget(parent), m_scene(scene), m_renderContext(scene->renderContext())
{
    setMinimumSize(640, 480);
    setAutoFillBackground(false);
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(0);
    connect(m_animationTimer, &QTimer::timeout, this, QOverload<>::of(&QWidget::update));
    m_statsTimer = new QTimer(this);
    m_statsTimer->setInterval(1000);
    connect(m_statsTimer, &QTimer::timeout, this, &SceneViewport::updateStats);
}

void SceneViewport::setDefaultFormat()
{
    QGLFormat format;
    format.setAlpha(true);
    format.setSampleBuffers(true);
    format.setSwapInterval(0);
    QGLFormat::setDefaultFormat(format);
}

SceneViewport::~SceneViewport() = default;

void SceneViewport::setAnimation(bool animation)
{
    m_animation = animation;
    if (animation)
        m_animationTimer->start();
    else
        m_animationTimer->stop();
}

bool SceneViewport::showStats() const
{
    return m_statsTimer->isActive();
}

void SceneViewport::setShowStats(bool show)
{
    if (show) {
        for (FrameStat *stat : m_renderContext->stats())
            stat->clear();
        m_statsTimer->start();
    } else {
        m_statsTimer->stop();
    }
}

void SceneViewport::updateStats()
{
    const QVector<FrameStat *> &stats = m_renderContext->stats();
    if (m_statsValues.size() < stats.size())
        m_statsValues.resize(stats.size());
    for (int i = 0; i < stats.size(); i++)
        m_statsValues[i] = stats[i]->average();
}

QString SceneViewport::statsText() const
{
    QString text;
    const QVector<FrameStat *> &stats = m_renderContext->stats();
    for (int i = 0; i < stats.size(); i++) {
        const float value = (i < m_statsValues.size()) ? m_statsValues[i] : 0.0f;
        text += QString("%1: %2\n").arg(stats[i]->name(), QString::number(value, 'g', 4));
    }
    return text;
}

void SceneViewport::initializeGL()
{
    if (!m_renderContext->init())
        return;
    m_scene->init();
    emit initialized();
}

void SceneViewport::resizeGL(int w, int h)
{
    if (m_renderContext->isValid())
        m_renderContext->setupViewport(w, h);
}

void SceneViewport::paintEvent(QPaintEvent *)
{
    if (!m_renderContext->isValid()) {
        paintInitError();
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scene draws with raw GL; the painter restores its own state afterwards.
    painter.beginNativePainting();
    m_scene->update();
    m_scene->draw();
    painter.endNativePainting();
    if (m_statsTimer->isActive())
        paintStats(painter);
    paintTextElements(painter);
    painter.end();
}

// The user sees why nothing is drawn, not only the error output.
void SceneViewport::paintInitError()
{
    const QString message = m_renderContext->errorMessage();
    if (message.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    QFont font;
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    painter.drawText(QRectF(rect()).adjusted(20, 20, -20, -20), message, option);
}

void SceneViewport::paintStats(QPainter &painter)
{
    QFont font;
    font.setPointSize(16);
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(10, 5, width(), height()), statsText(), QTextOption());
}

void SceneViewport::paintTextElements(QPainter &painter)
{
    for (const TextElement &element : m_scene->textElements()) {
        painter.setFont(element.font);
        painter.setPen(QColor(element.color));
        painter.drawText(element.rect, element.text, QTextOption());
    }
}

void SceneViewport::keyPressEvent(QKeyEvent *e)
{
    m_scene->keyPressEvent(e);
    QGLWidget::keyPressEvent(e);
    update();
}

void SceneViewport::keyReleaseEvent(QKeyEvent *e)
{
    m_scene->keyReleaseEvent(e);
    QGLWidget::keyReleaseEvent(e);
    update();
}

void SceneViewport::mouseMoveEvent(QMouseEvent *e)
{
    m_scene->mouseMoveEvent(e);
    QGLWidget::mouseMoveEvent(e);
    update();
}

void SceneViewport::mousePressEvent(QMouseEvent *e)
{
    m_scene->mousePressEvent(e);
    QGLWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        setFocus(Qt::OtherFocusReason);
    update();
}

void SceneViewport::mouseReleaseEvent(QMouseEvent *e)
{
    m_scene->mouseReleaseEvent(e);
    QGLWidget::mouseReleaseEvent(e);
    update();
}

void SceneViewport::wheelEvent(QWheelEvent *e)
{
    m_scene->wheelEvent(e);
    QGLWidget::wheelEvent(e);
    update();
}
