/*
 * Puts a viewer window on screen over a temporary directory of test zones and gives tests the
 * means to load a zone and grab its picture. SetUp writes the zones before the game is pointed at
 * them, and the window comes last because it is built on the game. Loading and drawing are then
 * awaited by polling, so a test calls loadZone and waitForDrawnFrame before it judges a frame.
 */
#include "ZoneViewerRig.h"

#include "UiTestSupport.h"
#include "ZoneAssets.h"
#include "game/actors/CharacterActor.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "tests/support/WaitUntil.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

void ZoneViewerRig::SetUp()
{
    ASSERT_TRUE(m_assets.isValid());
    ASSERT_TRUE(ZoneAssets::write(m_assets.path()));
    m_game.setAssetPath(m_assets.path());
    // The shared characters, as the program loads them.
    ASSERT_NE(m_game.packs()->loadCharacters(m_assets.path() + "/global_chr.s3d", QString(), true),
              nullptr);
    m_window = std::make_unique<ZoneViewerWindow>(&m_game);
    m_window->resize(WIDTH, HEIGHT);
    const QString why = showWithGL(m_window.get(), m_window->viewport());
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    // The window's own height may include the menu bar, so the viewport is given its full size
    // separately and then awaited.
    m_window->viewport()->resize(WIDTH, HEIGHT);
    ASSERT_TRUE(waitUntil([this] {
        return m_window->viewport()->width() == WIDTH && m_window->viewport()->height() == HEIGHT;
    }));
}

void ZoneViewerRig::TearDown()
{
    // The window was built with a pointer to m_game, so it goes while the game still exists.
    m_window.reset();
}

ZoneScene *ZoneViewerRig::scene() const
{
    return m_window->scene();
}

Zone *ZoneViewerRig::zone() const
{
    return m_game.zone();
}

CharacterActor *ZoneViewerRig::player() const
{
    return m_game.zone()->player();
}

bool ZoneViewerRig::loadZone(int which)
{
    m_window->viewport()->makeCurrent();
    scene()->loadZone(m_assets.path(), ZoneAssets::zone(which).shortName);
    // The end of isLoading() says nothing about success, so the zone and the player are checked as
    // well.
    return waitForLoad() && zone()->isLoaded() && player()->isInZone();
}

bool ZoneViewerRig::waitForLoad()
{
    return waitUntil([this] { return !zone()->isLoading(); }, 30000);
}

bool ZoneViewerRig::hasLoadingNotice() const
{
    for (const TextElement &element : scene()->textElements()) {
        if (element.text == "LOADING, PLEASE WAIT...")
            return true;
    }
    return false;
}

bool ZoneViewerRig::waitForDrawnFrame()
{
    return waitUntil([this] {
        paintFrame(m_window->viewport());
        // Without the notice a character's model may still be uploading, in steps paced by
        // the driver's fences: the frame is whole only when the scene waits for nothing.
        return !hasLoadingNotice() && scene()->pendingContent().isEmpty();
    });
}

QImage ZoneViewerRig::frame()
{
    return paintAndGrab(m_window->viewport());
}
