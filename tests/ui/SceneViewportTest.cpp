/*
 * Puts a SceneViewport with a recording scene into a window and checks when it draws, what it
 * passes to the scene and what it paints on top. The fixture builds the objects without showing
 * them; a test first sets what must be in place before OpenGL starts, then shows the window or
 * skips if that fails. From then on, paints, input and window changes go through the viewport, and
 * the tests read the traces in the scene, the viewport's timers or the pixels of a grabbed frame.
 * Stored settings and the default surface format outlive the fixture, so tests that write settings
 * remove their keys at the end.
 */
#include "ui/scene/SceneViewport.h"
#include "UiTestSupport.h"
#include "render/FrameStat.h"
#include "render/RenderContext.h"
#include "tests/support/WaitUntil.h"
#include "ui/scene/Scene.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSettings>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Clears to its background (black unless set) and records what the viewport hands it.
class RecordingScene : public Scene
{
public:
    using Scene::Scene;

    // Counted apart from the calls list, so that a test can clear the list and still see that the
    // scene was initialised once.
    void init() override { inits++; }
    void update() override { calls << "update"; }
    void draw() override
    {
        calls << "draw";
        draws++;
        // This relies on the viewport having made its context current before it calls draw().
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        // Both values are read before beginFrame(), so they show the state the viewport set up:
        // the drawing area in device pixels and the samples of the framebuffer in use.
        gl->glGetIntegerv(GL_VIEWPORT, viewport);
        gl->glGetIntegerv(GL_SAMPLES, &samples);
        // A frame with nothing between its begin and end still clears to the background, which the
        // pixel tests count on.
        renderContext()->beginFrame(background);
        renderContext()->endFrame();
    }
    void keyPressEvent(QKeyEvent *e) override { record(e); }
    void keyReleaseEvent(QKeyEvent *e) override { record(e); }
    void mouseMoveEvent(QMouseEvent *e) override { record(e); }
    void mousePressEvent(QMouseEvent *e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record(e); }
    void wheelEvent(QWheelEvent *e) override { record(e); }

    // The list belongs to the base class. The viewport paints these texts over the scene, so
    // draw() does nothing with them.
    void setTextElements(const QVector<TextElement> &elements) { m_textElements = elements; }

    vec4 background = vec4(0, 0, 0, 1);
    int inits = 0;
    int draws = 0;
    GLint viewport[4] = {};
    // The start value of -1 keeps a scene that was not drawn from passing for one drawn with 0
    // samples.
    GLint samples = -1;
    QStringList calls;
    QVector<QEvent::Type> events;

private:
    void record(QEvent *e)
    {
        events << e->type();
        // Accepting the event leaves a mark: if it is no longer accepted after delivery, a handler
        // that ran after the scene has ignored it.
        e->accept();
    }
};

// The window owns the line edit and the viewport as child widgets, so those two are plain pointers
// and become invalid with the window. The viewport in turn holds a plain pointer to the scene,
// which must therefore outlive the window.
class SceneViewportTest : public ::testing::Test
{
protected:
    // Nothing here needs OpenGL: the window stays hidden, so a test can still change the context
    // or the settings before the viewport is initialised.
    void SetUp() override
    {
        m_context = std::make_unique<RenderContext>();
        m_scene = std::make_unique<RecordingScene>(m_context.get());
        m_window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_window.get());
        m_edit = new QLineEdit(m_window.get());
        layout->addWidget(m_edit);
        m_viewport = new SceneViewport(m_scene.get());
        // The spy is attached before the window is shown, since the signal comes with the first
        // initialisation and would be missed later.
        m_initialized = std::make_unique<QSignalSpy>(m_viewport, &SceneViewport::initialized);
        layout->addWidget(m_viewport);
    }

    void TearDown() override
    {
        // The programs are GL objects of the widget's context.
        if (m_viewport->isValid())
            m_viewport->makeCurrent();
        // The context goes first, while the GL context is still current and the widget that owns
        // it exists. The window comes before the scene because deleting it deletes the viewport,
        // which points to the scene.
        m_context.reset();
        m_initialized.reset();
        m_window.reset();
        m_scene.reset();
    }

    // An empty reason means the window is up with a working GL widget. Otherwise the reason is
    // kept in m_why for the skip message.
    bool show()
    {
        m_why = showWithGL(m_window.get(), m_viewport);
        return m_why.isEmpty();
    }

    std::unique_ptr<RenderContext> m_context;
    std::unique_ptr<RecordingScene> m_scene;
    std::unique_ptr<QWidget> m_window;
    QLineEdit *m_edit = nullptr;
    SceneViewport *m_viewport = nullptr;
    std::unique_ptr<QSignalSpy> m_initialized;
    QString m_why;
};

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave the helper and the test would run on.
#define SHOW_OR_SKIP()                                                                             \
    if (!show())                                                                                   \
    GTEST_SKIP() << "OpenGL widget tests skipped: " << m_why.toStdString()

TEST_F(SceneViewportTest, StartsStillAndWithoutStats)
{
    EXPECT_EQ(m_viewport->minimumSize(), QSize(640, 480));
    EXPECT_FALSE(m_viewport->autoFillBackground());
    EXPECT_FALSE(m_viewport->animation());
    EXPECT_FALSE(m_viewport->showStats());
    // The viewport's timers are its children, so this finds them without access to its private
    // members. None may run before there is something to paint.
    for (QTimer *timer : m_viewport->findChildren<QTimer *>())
        EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(m_scene->inits, 0);
}

TEST_F(SceneViewportTest, InitialisesTheSceneOnceAndDrawsOnPaint)
{
    SHOW_OR_SKIP();
    ASSERT_TRUE(m_context->isValid());
    // Showing the window has already initialised the scene. The count is checked again after the
    // resize, which must not start it a second time.
    EXPECT_EQ(m_scene->inits, 1);
    EXPECT_EQ(m_initialized->count(), 1);
    EXPECT_EQ(m_context->width(), m_viewport->width());
    EXPECT_EQ(m_context->height(), m_viewport->height());

    // Showing the window may already have painted, so the list is emptied to record a single
    // frame.
    m_scene->calls.clear();
    ASSERT_TRUE(paintFrame(m_viewport));
    EXPECT_EQ(m_scene->calls, QStringList({"update", "draw"}));

    m_viewport->resize(700, 500);
    // The new size reaches the render context through the event loop and not within resize(),
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return m_context->width() == 700; }));
    EXPECT_EQ(m_context->height(), 500);
    EXPECT_EQ(m_scene->inits, 1);
}

TEST_F(SceneViewportTest, WithoutARenderContextNothingIsDrawnButInputStillArrives)
{
    // A broken vertex shader in the working directory takes precedence over the built-in one.
    QTemporaryDir dir;
    QFile shader(dir.filePath("vertex.glsl"));
    ASSERT_TRUE(shader.open(QIODevice::WriteOnly));
    shader.write("this is not GLSL");
    shader.close();
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool shown = show();
    // The old directory is restored before the result is looked at, so that a skip does not leave
    // the process in a temporary folder that is about to be removed.
    QDir::setCurrent(previous);
    if (!shown)
        GTEST_SKIP() << "OpenGL widget tests skipped: " << m_why.toStdString();

    EXPECT_FALSE(m_context->isValid());
    EXPECT_EQ(m_scene->inits, 0);
    EXPECT_EQ(m_initialized->count(), 0);
    // Asking for a frame directly must not draw either when the render context is not valid.
    m_viewport->renderNow();
    EXPECT_EQ(m_scene->draws, 0);

    // A lone release sends one event, so the list below has a single entry.
    QTest::keyRelease(m_viewport, Qt::Key_Q);
    EXPECT_EQ(m_scene->events, QVector<QEvent::Type>({QEvent::KeyRelease}));
}

TEST_F(SceneViewportTest, ADriverLackingSyncObjectsShowsWhyOnScreen)
{
    // The mask has to be set before the window is shown, because showing it is what initialises
    // the render context.
    m_context->setMaskedCapabilities({"ARB_sync"});
    SHOW_OR_SKIP();
    EXPECT_FALSE(m_context->isValid());
    EXPECT_TRUE(m_context->errorMessage().contains("ARB_sync"));
    EXPECT_EQ(m_scene->inits, 0);
    // The message is painted in white over black.
    const QImage image = m_viewport->grabFramebuffer();
    // Counts the pixels brighter than middle grey. A plain black frame gives 0, and more than 100
    // means that text is there and not a few stray pixels.
    int light = 0;
    for (int y = 0; y < image.height(); y++)
        for (int x = 0; x < image.width(); x++)
            light += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(light, 100);
    EXPECT_EQ(m_scene->draws, 0);
}

TEST_F(SceneViewportTest, RepaintsContinuouslyOnlyWhileAnimating)
{
    SHOW_OR_SKIP();
    // With no cap the frames follow each other at once, which keeps the wait below short.
    m_viewport->setMaxFrameRate(0);
    m_viewport->setAnimation(true);
    EXPECT_TRUE(m_viewport->animation());
    int start = m_scene->draws;
    ASSERT_TRUE(waitUntil([&] { return m_scene->draws >= start + 3; }));

    m_viewport->setAnimation(false);
    EXPECT_FALSE(m_viewport->animation());
    // A frame asked for before the animation stopped may still be waiting. It is let through
    // first, and the count starts after it.
    QCoreApplication::processEvents();
    start = m_scene->draws;
    // Fifty rounds of the event loop give a wrongly repeated repaint the chance to show up.
    for (int i = 0; i < 50; i++)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_scene->draws, start);

    QTest::keyRelease(m_viewport, Qt::Key_A);
    // One input asks for one frame. The rounds after it show that this frame does not ask for
    // another.
    ASSERT_TRUE(waitUntil([&] { return m_scene->draws == start + 1; }));
    for (int i = 0; i < 50; i++)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_scene->draws, start + 1);
}

TEST_F(SceneViewportTest, PassesEveryInputToTheSceneThenToTheWidget)
{
    SHOW_OR_SKIP();
    const QPoint at(20, 30);
    const QPoint globalAt = m_viewport->mapToGlobal(at);
    struct Case
    {
        const char *name;
        // The events are made by a function so that each is built when its turn comes; the caller
        // takes ownership of the result.
        std::function<QEvent *()> make;
        QEvent::Type type;
    };
    const Case cases[] = {
        {"key press", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier); },
         QEvent::KeyPress},
        {"key release", [] { return new QKeyEvent(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier); },
         QEvent::KeyRelease},
        // Without mouse tracking only moves with a button held reach the widget.
        {"mouse move",
         [&] {
             // A move has no button that caused it, so the first button argument is NoButton, and
             // the second says that the left one is held.
             return new QMouseEvent(QEvent::MouseMove, at, globalAt, Qt::NoButton, Qt::LeftButton,
                                    Qt::NoModifier);
         },
         QEvent::MouseMove},
        {"mouse press",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonPress, at, globalAt, Qt::RightButton,
                                    Qt::RightButton, Qt::NoModifier);
         },
         QEvent::MouseButtonPress},
        {"mouse release",
         [&] {
             return new QMouseEvent(QEvent::MouseButtonRelease, at, globalAt, Qt::RightButton,
                                    Qt::NoButton, Qt::NoModifier);
         },
         QEvent::MouseButtonRelease},
        {"wheel",
         [&] {
             // An angle of 120 is one notch of a common mouse wheel.
             return new QWheelEvent(at, globalAt, QPoint(), QPoint(0, 120), Qt::NoButton,
                                    Qt::NoModifier, Qt::NoScrollPhase, false);
         },
         QEvent::Wheel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_scene->events.clear();
        // sendEvent() delivers at once and does not take the event over, so it can be examined
        // afterwards and is freed here.
        std::unique_ptr<QEvent> event(c.make());
        QCoreApplication::sendEvent(m_viewport, event.get());
        // Comparing the whole list also catches an event handed to the scene twice.
        EXPECT_EQ(m_scene->events, QVector<QEvent::Type>({c.type}));
        // The widget's own handler runs after the scene and lets the event go on to the parent.
        EXPECT_FALSE(event->isAccepted());
    }
}

TEST_F(SceneViewportTest, OnlyTheLeftButtonTakesKeyboardFocus)
{
    SHOW_OR_SKIP();
    m_edit->setFocus();
    // The window's own focus widget is used, since it is known even when the window is not the
    // active one on the desktop.
    ASSERT_EQ(m_window->focusWidget(), m_edit);
    // A right press must leave the focus in the line edit. The left press below then moves it to
    // the viewport.
    QTest::mousePress(m_viewport, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(m_viewport, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(m_window->focusWidget(), m_edit);
    QTest::mousePress(m_viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(m_window->focusWidget(), m_viewport);
}

TEST_F(SceneViewportTest, ShowingStatsResetsTheSamplesAndListsLateStatsAsZero)
{
    SHOW_OR_SKIP();
    // Plays one finished frame for a stat: next() closes the frame that setCurrent() gave a value.
    const auto completeFrame = [](FrameStat *stat, float value) {
        stat->setCurrent(value);
        stat->next();
    };
    FrameStat *objects = m_context->createStat("Objects", FrameStat::Counter);
    completeFrame(objects, 1.0f);
    // Two frames are needed because the first does not count towards the average: the text below
    // expects 1235, while the mean of 1 and 1234.5678 would be about 618.
    completeFrame(objects, 1234.5678f);
    ASSERT_GT(objects->average(), 0.0f);

    m_viewport->setShowStats(true);
    EXPECT_TRUE(m_viewport->showStats());
    // Showing the stats starts the measurement afresh, so values gathered while they were hidden
    // do not flow into the first display.
    for (FrameStat *stat : m_context->stats())
        EXPECT_EQ(stat->average(), 0.0f) << stat->name().toStdString();

    completeFrame(objects, 1.0f);
    completeFrame(objects, 1234.5678f);
    // updateStats() takes a snapshot of the averages, in the same order as the context's list,
    // which is why the index from one list fits the other.
    m_viewport->updateStats();
    ASSERT_EQ(m_viewport->statsValues().size(), m_context->stats().size());
    const int index = m_context->stats().indexOf(objects);
    EXPECT_EQ(m_viewport->statsValues()[index], objects->average());
    EXPECT_TRUE(m_viewport->statsText().contains("Objects: 1235\n"))
        << m_viewport->statsText().toStdString();

    // A stat created after the snapshot has no value in it yet. The text takes its names from the
    // current list, so the new one appears with 0 until the next update, even though its average
    // is already 7.
    FrameStat *late = m_context->createStat("Characters", FrameStat::Counter);
    completeFrame(late, 7.0f);
    completeFrame(late, 7.0f);
    EXPECT_TRUE(m_viewport->statsText().endsWith("Objects: 1235\nCharacters: 0\n"))
        << m_viewport->statsText().toStdString();
    m_viewport->updateStats();
    EXPECT_TRUE(m_viewport->statsText().endsWith("Characters: 7\n"));

    m_viewport->setShowStats(false);
    EXPECT_FALSE(m_viewport->showStats());
    m_context->deleteStat(late);
    m_context->deleteStat(objects);
}

TEST_F(SceneViewportTest, PaintsStatsAndTextElementsOverTheFrame)
{
    SHOW_OR_SKIP();
    QFont font;
    font.setPixelSize(40);
    font.setBold(true);
    // This area lies apart from the stats in the top left corner, so the pixels of the two can be
    // counted separately.
    const QRect textRect(300, 300, 300, 100);
    m_scene->setTextElements({{"MMMM", textRect, Qt::red, font}});
    const QRect statsRect(0, 0, 300, 200);
    // The limits leave out the mixed colours at the smoothed edges of the letters, so what is
    // counted is the solid colour of the text.
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
    const auto white = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };

    QImage frame = paintAndGrab(m_viewport);
    ASSERT_FALSE(frame.isNull());
    // With true the pixels inside the rectangle are counted, with false those outside it. Together
    // they show that the text is drawn and stays within its bounds.
    EXPECT_GT(countPixels(frame, textRect, true, red), 100);
    EXPECT_EQ(countPixels(frame, textRect, false, red), 0);
    EXPECT_EQ(countPixels(frame, statsRect, true, white), 0);
    EXPECT_EQ(frame.pixel(5, frame.height() - 5), qRgb(0, 0, 0)) << "the scene's clear colour";

    m_viewport->setShowStats(true);
    frame = paintAndGrab(m_viewport);
    EXPECT_GT(countPixels(frame, statsRect, true, white), 50);
    // united() gives the smallest rectangle around both, here 600 by 400 from the top left corner,
    // so the gap between the two areas is not checked for white.
    EXPECT_EQ(countPixels(frame, statsRect.united(textRect), false, white), 0);
    EXPECT_GT(countPixels(frame, textRect, true, red), 100);
}

// Run once more on a screen scaled 2x (QT_SCALE_FACTOR=2): the scene gets every pixel, the
// text keeps its size in points.
TEST_F(SceneViewportTest, DrawsAtTheDevicePixelRatioAndTextAtItsSizeInPoints)
{
    SHOW_OR_SKIP();
    const qreal ratio = m_viewport->devicePixelRatioF();
    QFont font;
    font.setPixelSize(40);
    const QRect textRect(300, 300, 300, 100);
    m_scene->setTextElements({{"MMMM", textRect, Qt::red, font}});
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };

    const QImage frame = paintAndGrab(m_viewport);
    // The scene has to fill the frame in device pixels: a widget of 640 by 480 at a ratio of 2
    // gives 1280 by 960.
    const QSize pixels = m_viewport->size() * ratio;
    EXPECT_EQ(frame.size(), pixels);
    EXPECT_EQ(QRect(m_scene->viewport[0], m_scene->viewport[1], m_scene->viewport[2],
                    m_scene->viewport[3]),
              QRect(QPoint(0, 0), pixels));
    // The text area is scaled in the same way. At a ratio of 2 it starts at 600, 600 and measures
    // 600 by 200.
    const QRect textPixels(textRect.topLeft() * ratio, textRect.size() * ratio);
    // The area of the letters grows with the square of the ratio, so the minimum goes from 100
    // pixels to 400 at a ratio of 2.
    EXPECT_GT(countPixels(frame, textPixels, true, red), 100 * ratio * ratio);
    EXPECT_EQ(countPixels(frame, textPixels, false, red), 0);
}

TEST_F(SceneViewportTest, PacesFramesAtTheSettingAndAsksForTheDisplaysPace)
{
    SceneViewport::setDefaultFormat();
    EXPECT_EQ(QSurfaceFormat::defaultFormat().swapInterval(), 1);
    // The fixture built this viewport before the test writes a setting, so this is the default
    // rate.
    EXPECT_EQ(m_viewport->maxFrameRate(), 60);

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    const struct
    {
        QVariant stored;
        int rate;
    } cases[] = {{0, 0}, {144, 144}, {"fast", 60}, {-5, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        settings.setValue(SceneViewport::MAX_FRAME_RATE_KEY, c.stored);
        // sync() writes the value out, so that the viewport built next finds it. The constructor
        // reads the setting, hence a new viewport for each case.
        settings.sync();
        SceneViewport viewport(m_scene.get());
        EXPECT_EQ(viewport.maxFrameRate(), c.rate);
    }
    // The key outlives the test in the user's settings and would change the rate of viewports
    // built later.
    settings.remove(SceneViewport::MAX_FRAME_RATE_KEY);

    SHOW_OR_SKIP();
    QTimer *frameTimer = nullptr;
    for (QTimer *timer : m_viewport->findChildren<QTimer *>()) {
        // The frame timer is told from the viewport's other timers by being single shot. A second
        // single-shot timer in the viewport would make this choice unclear.
        if (timer->isSingleShot())
            frameTimer = timer;
    }
    ASSERT_NE(frameTimer, nullptr);
    // Right after a frame, the next one waits for the rest of its half second.
    m_viewport->setMaxFrameRate(2);
    m_viewport->setAnimation(true);
    ASSERT_TRUE(paintFrame(m_viewport));
    ASSERT_TRUE(frameTimer->isActive());
    // The full interval is 500 ms. The lower limit leaves 250 ms for a slow paint before the timer
    // is set.
    EXPECT_GT(frameTimer->interval(), 250);
    EXPECT_LE(frameTimer->interval(), 500);
    // Input in between joins the frame already asked for.
    const int asked = frameTimer->interval();
    QTest::keyRelease(m_viewport, Qt::Key_A);
    // An unchanged interval shows that the input did not set the timer anew. Otherwise it would
    // hold the shorter rest of the half second.
    EXPECT_EQ(frameTimer->interval(), asked);
    m_viewport->setMaxFrameRate(0);
    m_viewport->setAnimation(false);
    m_viewport->setAnimation(true);
    ASSERT_TRUE(paintFrame(m_viewport));
    // Without a cap the timer still carries the next frame, but with no wait.
    EXPECT_EQ(frameTimer->interval(), 0);
    m_viewport->setAnimation(false);
}

// The frame the scene draws into has the samples asked for; without a setting, a renderer on
// the CPU gets none.
TEST_F(SceneViewportTest, MultisamplesAsTheSettingSaysAndNotOnACpuRendererByDefault)
{
    // The default format belongs to the whole process, so it is kept here and put back at the end.
    const QSurfaceFormat saved = QSurfaceFormat::defaultFormat();
    SceneViewport::setDefaultFormat();
    const int byDefault = SceneViewport::softwareRenderer() ? 0 : 4;
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    const struct
    {
        // An invalid QVariant stands for a setting that is not there, which the loop brings about
        // by removing the key.
        QVariant stored;
        int samples;
    } cases[] = {{QVariant(), byDefault}, {"many", byDefault}, {0, 0}, {-3, 0}, {4, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid())
            settings.setValue(SceneViewport::MULTISAMPLING_KEY, c.stored);
        else
            settings.remove(SceneViewport::MULTISAMPLING_KEY);
        settings.sync();
        // The samples are fixed when a viewport is built, so each case needs a window of its own.
        // The declaration order matters too: the window is destroyed before the scene its viewport
        // points to.
        auto context = std::make_unique<RenderContext>();
        RecordingScene scene(context.get());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *viewport = new SceneViewport(&scene);
        layout->addWidget(viewport);
        // The format asked for can be checked without OpenGL. The samples really in use are
        // compared below if the window could be shown.
        EXPECT_EQ(viewport->format().samples(), c.samples);
        const QString why = showWithGL(&window, viewport);
        if (why.isEmpty()) {
            ASSERT_TRUE(paintFrame(viewport));
            EXPECT_EQ(scene.samples, c.samples);
            // Needed for the query of the renderer's name, and also for the release of the render
            // context after this block, which frees objects of this GL context.
            viewport->makeCurrent();
            const GLubyte *name =
                QOpenGLContext::currentContext()->functions()->glGetString(GL_RENDERER);
            // glGetString may return null, which is turned into an empty name here.
            const QByteArray renderer = name ? reinterpret_cast<const char *>(name) : "";
            EXPECT_EQ(SceneViewport::softwareRenderer(),
                      renderer.contains("llvmpipe") || renderer.contains("softpipe"))
                << renderer.constData();
        }
        // Released by hand because the window, and with it the GL context, would otherwise be
        // destroyed first at the end of the round.
        context.reset();
    }
    settings.remove(SceneViewport::MULTISAMPLING_KEY);
    QSurfaceFormat::setDefaultFormat(saved);
}

TEST_F(SceneViewportTest, AWindowInTheBackgroundPaintsAtTheBackgroundRate)
{
    // No background rate has been written yet when the fixture builds this viewport, so 15 is the
    // default.
    EXPECT_EQ(m_viewport->backgroundFrameRate(), 15);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    const struct
    {
        QVariant stored;
        int rate;
    } cases[] = {{0, 0}, {5, 5}, {"slow", 15}, {-2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        settings.setValue(SceneViewport::BACKGROUND_FRAME_RATE_KEY, c.stored);
        settings.sync();
        SceneViewport viewport(m_scene.get());
        EXPECT_EQ(viewport.backgroundFrameRate(), c.rate);
    }
    settings.remove(SceneViewport::BACKGROUND_FRAME_RATE_KEY);

    SHOW_OR_SKIP();
    QTimer *frameTimer = nullptr;
    for (QTimer *timer : m_viewport->findChildren<QTimer *>()) {
        if (timer->isSingleShot())
            frameTimer = timer;
    }
    ASSERT_NE(frameTimer, nullptr);
    m_viewport->setAnimation(true);
    EXPECT_EQ(m_viewport->frameRate(), 60) << "in front until the window is first deactivated";

    QApplication::setActiveWindow(m_window.get());
    EXPECT_EQ(m_viewport->frameRate(), 60);
    QWidget other;
    other.show();
    // Activating another window takes the activation away from the test's own, which switches the
    // viewport to the background rate.
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(m_viewport->isActiveWindow());
    EXPECT_EQ(m_viewport->frameRate(), 15);
    ASSERT_TRUE(paintFrame(m_viewport));
    ASSERT_TRUE(frameTimer->isActive());
    // At 15 frames a second the interval is 66.67 ms, rounded up to 67. The lower limit leaves
    // about 16 ms for the paint itself.
    EXPECT_GT(frameTimer->interval(), 50);
    EXPECT_LE(frameTimer->interval(), 67);

    // At 0 the frames stop, but input still gets its frame.
    m_viewport->setBackgroundFrameRate(0);
    // The first paint after the change must not ask for a next one, although the animation is
    // still on.
    ASSERT_TRUE(paintFrame(m_viewport));
    EXPECT_FALSE(frameTimer->isActive());
    QTest::keyRelease(m_viewport, Qt::Key_A);
    EXPECT_TRUE(frameTimer->isActive());
    // The frame asked for by the key is painted, and the viewport goes quiet again.
    ASSERT_TRUE(paintFrame(m_viewport));
    EXPECT_FALSE(frameTimer->isActive());

    // Back in front, the frames go on at once.
    QApplication::setActiveWindow(m_window.get());
    EXPECT_TRUE(frameTimer->isActive());
    // The return does not wait for the rest of a background interval.
    EXPECT_EQ(frameTimer->interval(), 0);
    EXPECT_EQ(m_viewport->frameRate(), 60);
    m_viewport->setAnimation(false);
}

TEST_F(SceneViewportTest, AHiddenOrMinimisedWindowDoesNotRender)
{
    SHOW_OR_SKIP();
    // No cap, so that a frame drawn while the window is out of sight would show up soon.
    m_viewport->setMaxFrameRate(0);
    EXPECT_TRUE(m_viewport->canRender());
    m_viewport->setAnimation(true);
    ASSERT_TRUE(waitUntil([&] { return m_scene->draws >= 2; }));

    const struct
    {
        const char *name;
        // The pair takes the window out of sight and brings it back, so both ways run through the
        // same checks.
        std::function<void()> leave, back;
    } cases[] = {
        {"hidden", [&] { m_window->hide(); }, [&] { m_window->show(); }},
        {"minimised", [&] { m_window->setWindowState(Qt::WindowMinimized); },
         [&] { m_window->setWindowState(Qt::WindowNoState); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.leave();
        // Lets the viewport learn of the new window state before it is asked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_viewport->canRender());
        const int before = m_scene->draws;
        // Called directly, as if the time for a frame had come, so the check does not depend on a
        // timer running out.
        m_viewport->frameDue();
        for (int i = 0; i < 50; i++)
            QCoreApplication::processEvents();
        EXPECT_EQ(m_scene->draws, before);
        for (QTimer *timer : m_viewport->findChildren<QTimer *>()) {
            // A timer may still run, since the viewport has to notice by itself that it can be
            // seen again. It must be slow enough not to keep the processor busy.
            if (timer->isSingleShot() && timer->isActive()) {
                EXPECT_GE(timer->interval(), 100) << "only an occasional look while unseen";
            }
        }

        c.back();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        EXPECT_TRUE(m_viewport->canRender());
        // The viewport looks again on its own a few times a second.
        ASSERT_TRUE(waitUntil([&] { return m_scene->draws >= before + 2; }));
    }
    m_viewport->setAnimation(false);
}

TEST_F(SceneViewportTest, OverlayTextStaysReadableOnWhiteAndOnBlack)
{
    SHOW_OR_SKIP();
    QFont font;
    font.setPixelSize(30);
    const QRect whiteText(300, 250, 300, 60);
    const QRect blackText(300, 350, 300, 60);
    // On either background one of the two texts has the colour of the background itself, so it can
    // be read only by its outline.
    m_scene->setTextElements(
        {{"MMMM", whiteText, Qt::white, font}, {"MMMM", blackText, Qt::black, font}});
    // Gives the stats display at least one line to paint in the top left corner.
    FrameStat *objects = m_context->createStat("Objects", FrameStat::Counter);
    m_viewport->setShowStats(true);
    const QRect statsRect(0, 0, 250, 60);
    const auto lightness = [](QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; };

    for (const float shade : {1.0f, 0.0f}) {
        SCOPED_TRACE(shade == 1.0f ? "white background" : "black background");
        m_scene->background = vec4(shade, shade, shade, 1);
        const QImage frame = paintAndGrab(m_viewport);
        ASSERT_FALSE(frame.isNull());
        // The shades 1 and 0 become 255 and 0, which the corner pixel must match exactly, as no
        // text reaches it.
        const int back = int(shade * 255.0f);
        EXPECT_EQ(lightness(frame.pixel(5, frame.height() - 5)), back);
        for (const QRect &rect : {statsRect, whiteText, blackText}) {
            SCOPED_TRACE(rect.y());
            // Pixels far from the background (text or its outline) next to pixels far from
            // those: the text is drawn and has contrast around it.
            int contrasted = 0;
            // The loops stop one pixel short of the last row and column, so the neighbours to the
            // right and below still lie inside the rectangle.
            for (int y = rect.top() + 1; y < rect.bottom(); y++) {
                for (int x = rect.left() + 1; x < rect.right(); x++) {
                    const int here = lightness(frame.pixel(x, y));
                    const int right = lightness(frame.pixel(x + 1, y));
                    const int below = lightness(frame.pixel(x, y + 1));
                    // A step of more than 150 out of 255 is a strong edge: next to white, the
                    // neighbour must be darker than 105. Soft shading between similar tones does
                    // not count.
                    if (std::abs(here - right) > 150 || std::abs(here - below) > 150)
                        contrasted++;
                }
            }
            EXPECT_GT(contrasted, 40);
        }
    }
    // The display is switched off before the stat it lists is deleted.
    m_viewport->setShowStats(false);
    m_context->deleteStat(objects);
}

} // namespace
