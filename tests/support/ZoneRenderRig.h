#ifndef TARVANE_TESTS_SUPPORT_ZONERENDERRIG_H
#define TARVANE_TESTS_SUPPORT_ZONERENDERRIG_H

#include <QImage>
#include <QString>

#include <memory>

class Game;
class GLTestContext;
class RenderContext;

// A game drawing its zone into an offscreen framebuffer as the zone scene does, without a
// window: the render test's context, the sky and the shared character packs, and the frame
// loop that runs until everything is uploaded.
class ZoneRenderRig
{
public:
    ZoneRenderRig(int width, int height);
    ~ZoneRenderRig();
    ZoneRenderRig(const ZoneRenderRig &) = delete;
    ZoneRenderRig &operator=(const ZoneRenderRig &) = delete;

    // False with error when the platform offers no GL context: the test is skipped.
    bool createContext(QString &error);
    // The game over the asset directory with its render context set up, the sky, the built-in
    // objects and the global characters loaded; false with error when one of them fails.
    bool loadGame(const QString &assetPath, QString &error);
    // The game first, while its context is still current.
    void reset();

    // Frames until readyFrames of them were drawn with everything uploaded, or timeoutMs has
    // passed; the last one as the window shows it, null when a frame could not begin.
    QImage drawFrames(int readyFrames, qint64 timeoutMs);
    // One more frame of the moment the last one showed, without updating the game, so that
    // only a change in the drawing changes the picture; null when the frame could not begin
    // or not everything is uploaded.
    QImage drawStillFrame();

    Game *game() const { return m_game.get(); }
    RenderContext *context() const { return m_context; }

private:
    // drawn: everything was uploaded and the zone drawn; false when the frame could not begin.
    bool drawFrame(bool &drawn);
    QImage readFrame() const;

    const int m_width;
    const int m_height;
    std::unique_ptr<GLTestContext> m_gl;
    std::unique_ptr<Game> m_game;
    RenderContext *m_context = nullptr;
};

#endif
