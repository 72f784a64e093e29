#include "ui/scene/SceneViewport.h"

#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "ui/scene/Scene.h"
#include "ui/scene/SceneWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTextOption>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

const char *const SceneViewport::MAX_FRAME_RATE_KEY = "maxFrameRate";
const char *const SceneViewport::BACKGROUND_FRAME_RATE_KEY = "backgroundFrameRate";
const char *const SceneViewport::MULTISAMPLING_KEY = "multisampling";

namespace {

// How often an animating viewport that cannot be seen checks whether it can again: a window
// coming back is not always repainted by the system.
const int UNSEEN_CHECK_MS = 200;

} // namespace

SceneViewport::SceneViewport(Scene *scene, QWidget *parent)
    : QWidget(parent), m_scene(scene), m_renderContext(scene->renderContext()),
      m_window(new SceneWindow(this))
{
    setMinimumSize(640, 480);
    setAutoFillBackground(false);
    // The native window covers the widget: nothing of the widget itself is ever seen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setFocusPolicy(Qt::NoFocus);
    connect(m_window, &SceneWindow::frameSwapped, this, &SceneViewport::frameSwapped);
    m_frameTimer = new QTimer(this);
    m_frameTimer->setSingleShot(true);
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &SceneViewport::frameDue);
    m_clock.start();
    // The game's settings file; a value that is not a number keeps the default.
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    bool ok = false;
    const int rate = settings.value(MAX_FRAME_RATE_KEY).toInt(&ok);
    if (ok)
        m_pacer.setMaxFrameRate(rate);
    const int backgroundRate = settings.value(BACKGROUND_FRAME_RATE_KEY).toInt(&ok);
    if (ok)
        m_pacer.setBackgroundFrameRate(backgroundRate);
    QSurfaceFormat wanted = QSurfaceFormat::defaultFormat();
    const int samples = settings.value(MULTISAMPLING_KEY).toInt(&ok);
    if (ok)
        wanted.setSamples(std::max(samples, 0));
    else if (wanted.samples() > 0 && softwareRenderer())
        wanted.setSamples(0);
    m_window->setFormat(wanted);
    m_statsTimer = new QTimer(this);
    m_statsTimer->setInterval(1000);
    connect(m_statsTimer, &QTimer::timeout, this, &SceneViewport::updateStats);
}

void SceneViewport::setDefaultFormat(int swapInterval)
{
    // OpenGL 2.0 with extensions, drawn without vertex array objects: a core profile would
    // refuse that.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSamples(4);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(swapInterval);
    QSurfaceFormat::setDefaultFormat(format);
}

SceneViewport::~SceneViewport() = default;

bool SceneViewport::isValid() const
{
    return m_window->isValid();
}

QOpenGLContext *SceneViewport::context() const
{
    return m_window->context();
}

QSurfaceFormat SceneViewport::format() const
{
    return m_window->context() ? m_window->context()->format() : m_window->requestedFormat();
}

void SceneViewport::makeCurrent()
{
    m_window->makeCurrent();
}

void SceneViewport::doneCurrent()
{
    m_window->doneCurrent();
}

QImage SceneViewport::grabFramebuffer()
{
    QImage frame;
    m_grab = &frame;
    renderNow();
    m_grab = nullptr;
    return frame;
}

void SceneViewport::setAnimation(bool animation)
{
    m_animation = animation;
    // One request starts the loop, as paintEvent() asks for the following frames. Stopping the
    // timer drops the waiting frame and ends the loop.
    if (animation)
        requestFrame();
    else
        m_frameTimer->stop();
}

void SceneViewport::setMaxFrameRate(int rate)
{
    // A wait already running keeps its length.
    m_pacer.setMaxFrameRate(rate);
}

void SceneViewport::setBackgroundFrameRate(int rate)
{
    m_pacer.setBackgroundFrameRate(rate);
}

bool SceneViewport::canRender() const
{
    if (!isVisible() || window()->isMinimized())
        return false;
    // There is no handle before the native window is created; that case counts as able to render.
    const QWindow *handle = window()->windowHandle();
    return !handle || handle->isExposed();
}

bool SceneViewport::viewExposed() const
{
    return m_window->isExposed();
}

bool SceneViewport::softwareRenderer()
{
    static const bool software = [] {
        QOpenGLContext *current = QOpenGLContext::currentContext();
        QSurface *currentSurface = current ? current->surface() : nullptr;
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        if (!context.create() || !context.makeCurrent(&surface))
            return false;
        const GLubyte *name = context.functions()->glGetString(GL_RENDERER);
        const QByteArray renderer = name ? reinterpret_cast<const char *>(name) : "";
        context.doneCurrent();
        if (current)
            current->makeCurrent(currentSurface);
        for (const char *cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
            if (renderer.contains(cpu))
                return true;
        }
        return false;
    }();
    return software;
}

void SceneViewport::requestFrame()
{
    // Requests made while the timer runs share its frame, so ten mouse moves within one wait give
    // one repaint. At 60 frames a second, 5 ms into an interval, the wait is 12 ms.
    if (!m_frameTimer->isActive())
        m_frameTimer->start(m_pacer.delayMs(m_clock.nsecsElapsed()));
}

void SceneViewport::frameDue()
{
    // A window coming back is exposed before the view's own, which paints when it is.
    if (canRender() && renderNow())
        return;
    if (m_animation)
        m_frameTimer->start(UNSEEN_CHECK_MS);
}

bool SceneViewport::renderNow()
{
    // Through the widget's paint event, so that what watches the widget's paints sees frames.
    m_rendered = false;
    m_asked = true;
    QPaintEvent paint(rect());
    QCoreApplication::sendEvent(this, &paint);
    m_asked = false;
    return m_rendered;
}

void SceneViewport::paintEvent(QPaintEvent *)
{
    // The window system's own paints follow the rules of the paced ones.
    if (m_asked || canRender())
        m_rendered = m_window->render(m_grab);
}

bool SceneViewport::showStats() const
{
    // The running timer is itself the flag for showing stats, so the two cannot disagree.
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
        // Averages are taken once a second, so a stat added since the last tick has no value yet
        // and shows as 0.
        const float value = (i < m_statsValues.size()) ? m_statsValues[i] : 0.0f;
        text += QString("%1: %2\n").arg(stats[i]->name(), QString::number(value, 'g', 4));
    }
    return text;
}

void SceneViewport::initializeGL()
{
    if (!m_renderContext->init())
        return;
    // The scene is set up before the signal, so that listeners can already use it. When the
    // context fails, neither happens.
    m_scene->init();
    emit initialized();
}

void SceneViewport::resizeGL(int w, int h)
{
    if (m_renderContext->isValid())
        m_renderContext->setupViewport(w, h);
}

void SceneViewport::paintGL(QPaintDevice &device)
{
    QPainter painter(&device);
    if (!m_renderContext->isValid()) {
        paintInitError(painter);
        return;
    }
    m_pacer.frameStarted(m_clock.nsecsElapsed());
    // This frame answers every request so far; the next one is paced from it.
    m_frameTimer->stop();
    painter.setRenderHint(QPainter::Antialiasing);
    // The scene draws with raw GL; the painter restores its own state afterwards.
    painter.beginNativePainting();
    m_scene->update();
    m_scene->draw();
    painter.endNativePainting();
    if (m_statsTimer->isActive())
        paintStats(painter);
    paintTextElements(painter);
    paintProgress(painter);
    painter.end();
    if (m_animation && !m_pacer.paused())
        requestFrame();
}

void SceneViewport::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The container, shown before its parent, has made the native window by now.
    m_window->initialize();
    if (m_animation)
        requestFrame();
}

void SceneViewport::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_container->setGeometry(rect());
    if (isValid()) {
        makeCurrent();
        resizeGL(width(), height());
    }
}

// A window is taken as active until it is first deactivated: without a window manager, none
// ever is. The window passes both events on to its widgets.
bool SceneViewport::event(QEvent *e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
        const bool active = e->type() == QEvent::WindowActivate;
        if (active != m_pacer.isActive()) {
            m_pacer.setActive(active);
            // The frame asked for on the old pace is asked for again on the new one.
            if (m_animation && !m_pacer.paused()) {
                m_frameTimer->stop();
                requestFrame();
            }
        }
    }
    return handled;
}

// The user sees why nothing is drawn, not only the error output.
void SceneViewport::paintInitError(QPainter &painter)
{
    const QString message = m_renderContext->errorMessage();
    if (message.isEmpty())
        return;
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
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    // White on a dark translucent panel reads over any scene, a white one included.
    const QString text = statsText();
    const QRectF area(10, 5, width(), height());
    const QRectF used = painter.boundingRect(area, text, QTextOption());
    painter.fillRect(used.adjusted(-6, -3, 6, 3), QColor(0, 0, 0, 180));
    painter.setPen(Qt::white);
    painter.drawText(area, text, QTextOption());
}

void SceneViewport::paintTextElements(QPainter &painter)
{
    // Each text is outlined in black, or in white when it is dark itself, so that it stands
    // out from light and dark backgrounds alike.
    static const QPointF OUTLINE[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                      {-1, 0},  {1, 0},  {0, -1}, {0, 1}};
    for (const TextElement &element : m_scene->textElements()) {
        const QColor colour(element.color);
        // Yellow has a lightness of 0.5 and gets a black outline; a dark red of 128, 0, 0 has
        // about 0.25 and gets a white one.
        const QColor outline =
            colour.lightnessF() > 0.45 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 200);
        painter.setFont(element.font);
        painter.setPen(outline);
        for (const QPointF &offset : OUTLINE)
            painter.drawText(element.rect.translated(offset), element.text, QTextOption());
        // The text itself goes last, over its eight shifted copies, which then show only as a rim.
        painter.setPen(colour);
        painter.drawText(element.rect, element.text, QTextOption());
    }
}

void SceneViewport::paintProgress(QPainter &painter)
{
    const ProgressElement &progress = m_scene->progress();
    if (!progress.isShown())
        return;
    const QRectF bar(width() * 0.25, height() * 0.75, width() * 0.5, 16.0);
    const double done = std::min(std::max(double(progress.fraction), 0.0), 1.0);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRect(bar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(
        QRectF(bar.left() + 2.0, bar.top() + 2.0, (bar.width() - 4.0) * done, bar.height() - 4.0));
    QFont font;
    font.setPointSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF label(bar.left(), bar.top() - 30.0, bar.width(), 26.0);
    painter.drawText(label, Qt::AlignHCenter | Qt::AlignBottom, progress.text);
}

void SceneViewport::keyPressEvent(QKeyEvent *e)
{
    m_scene->keyPressEvent(e);
    QWidget::keyPressEvent(e);
    requestFrame();
}

void SceneViewport::keyReleaseEvent(QKeyEvent *e)
{
    m_scene->keyReleaseEvent(e);
    QWidget::keyReleaseEvent(e);
    requestFrame();
}

void SceneViewport::mouseMoveEvent(QMouseEvent *e)
{
    m_scene->mouseMoveEvent(e);
    QWidget::mouseMoveEvent(e);
    requestFrame();
}

void SceneViewport::mousePressEvent(QMouseEvent *e)
{
    m_scene->mousePressEvent(e);
    QWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        setFocus(Qt::OtherFocusReason);
    requestFrame();
}

void SceneViewport::mouseReleaseEvent(QMouseEvent *e)
{
    m_scene->mouseReleaseEvent(e);
    QWidget::mouseReleaseEvent(e);
    requestFrame();
}

void SceneViewport::wheelEvent(QWheelEvent *e)
{
    m_scene->wheelEvent(e);
    QWidget::wheelEvent(e);
    requestFrame();
}
