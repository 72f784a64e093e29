/*
 * Opens a real viewer window over a game and drives it through the event loop, where the window
 * does its own drawing. setUp() has to succeed first; a zone is then chosen through the dialog,
 * its load awaited, and frames are awaited by comparing the paint counter before and after. The
 * timeout given to the constructor limits resizing, loading and painting alike. Steps that can
 * fail pass through fail(), which fills the caller's error and returns false.
 */
#include "tests/support/ZoneViewerRig.h"

#include "core/model/ZoneList.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/model/CharacterModel.h"
#include "game/objects/ZoneObjects.h"
#include "game/pack/GamePacks.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/RenderContext.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/zone/ModalAnswer.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/GotoZoneDialog.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

ZoneViewerRig::ZoneViewerRig(qint64 paintTimeoutMs) : m_paintTimeoutMs(paintTimeoutMs)
{
    // setPath() acts on the whole process, and only on QSettings objects made afterwards, so it
    // has to run before the window exists. Without a temporary directory nothing is redirected,
    // and setUp() refuses to go on.
    if (m_settings.isValid())
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

// Defaulted here, where Game and ZoneViewerWindow are complete types. Members go in reverse order,
// so the window is destroyed before the game it was built on.
ZoneViewerRig::~ZoneViewerRig() = default;

bool ZoneViewerRig::setUp(const QString &assetPath, const QSize &viewportSize, QString &error)
{
    if (!m_settings.isValid())
        return fail(error, "no temporary directory");
    m_game = std::make_unique<Game>(nullptr, nullptr, new MemoryCredentialStore());
    m_game->setAssetPath(assetPath);
    m_window = std::make_unique<ZoneViewerWindow>(m_game.get());
    // What the program loads before any zone: the sky and the shared packs.
    const QDir dir(LauncherWindow::loadAssetDirectory(m_game.get()));
    m_game->loadSky(dir.path());
    GamePacks *packs = m_game->packs();
    packs->loadBuiltinOjects(dir.path());
    packs->loadCharacters(dir.absoluteFilePath("global_chr.s3d"), QString(), true);
    packs->loadObjects(dir.absoluteFilePath("gequip.s3d"), QString());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !viewport()->isValid())
        return fail(error, "no OpenGL context for the viewport");
    if (!setViewportSize(viewportSize, error))
        return false;
    // Installed last, so that paints during the opening and the first resize are not counted.
    viewport()->installEventFilter(&m_paints);
    return true;
}

bool ZoneViewerRig::setViewportSize(const QSize &size, QString &error)
{
    // Grows the window by what the viewport lacks: with a window of 800 × 600, a viewport of 800 ×
    // 570 and 800 × 600 wanted, the window becomes 800 × 630.
    m_window->resize(m_window->size() + size - viewport()->size());
    if (!waitUntil([&] { return hasViewportSize(size); }, int(m_paintTimeoutMs)))
        return fail(
            error,
            QString("the viewport is %1 × %2").arg(viewport()->width()).arg(viewport()->height()));
    return true;
}

unsigned short ZoneViewerRig::zoneID(const QString &shortName) const
{
    for (const ZoneInfo &info : m_game->zones()->items()) {
        if (info.shortName == shortName)
            return info.zoneID;
    }
    return 0;
}

bool ZoneViewerRig::gotoZone(unsigned short zoneID, const std::function<void()> &chosen,
                             QString &error)
{
    return chooseZone(zoneID, chosen, error) && waitForLoad(zoneID, error);
}

bool ZoneViewerRig::chooseZone(unsigned short zoneID, const std::function<void()> &chosen,
                               QString &error)
{
    // Set up before gotoZone() is called, so that it is there when the dialog opens. chosen must
    // hold a function, as calling an empty one throws.
    ModalAnswer<GotoZoneDialog> answer([&](GotoZoneDialog *dialog) {
        dialog->setDestZoneID(zoneID);
        chosen();
        dialog->accept();
    });
    m_window->gotoZone();
    if (answer.count() != 1)
        return fail(error, "the go-to dialog was not answered");
    return true;
}

bool ZoneViewerRig::waitForLoad(unsigned short zoneID, QString &error)
{
    if (!QTest::qWaitFor([this] { return !zone()->isLoading(); }, int(m_paintTimeoutMs)))
        return fail(error, QString("zone %1 was still loading").arg(zoneID));
    // The end of loading is not success: the load may have failed or left another zone in place,
    // so the number and the player are checked too.
    if (!zone()->isLoaded() || zone()->id() != zoneID || !zone()->player()->isInZone())
        return fail(error, QString("zone %1 did not load").arg(zoneID));
    return true;
}

void ZoneViewerRig::clearZone()
{
    if (zone()->isLoaded())
        m_window->clearZone();
}

bool ZoneViewerRig::waitForPaint()
{
    // Each turn sleeps until an event arrives; the timeout is looked at between turns.
    return waitForPaint([] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}

bool ZoneViewerRig::pollForPaint(int sliceMs)
{
    return waitForPaint(
        [sliceMs] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, sliceMs); });
}

bool ZoneViewerRig::waitForPaint(const std::function<void()> &turn)
{
    // Only paints after this point count. One turn may handle several, so the loop looks for a
    // change and not for exactly one more.
    const int before = m_paints.count();
    QElapsedTimer clock;
    clock.start();
    while (m_paints.count() == before) {
        if (clock.elapsed() > m_paintTimeoutMs)
            return false;
        turn();
    }
    return true;
}

bool ZoneViewerRig::isUploaded() const
{
    const ZoneSky *sky = m_game->sky();
    if (zone()->terrain()->state() != Uploaded || zone()->objects()->state() != Uploaded ||
        (sky && sky->state() != Uploaded))
        return false;
    // Seen in first person, the player's model is never drawn and so never uploaded.
    const bool playerShown =
        zone()->camera()->cameraDistance() > m_game->minDistanceToShowCharacter();
    for (const CharacterActor *actor : zone()->actors()->visibleActors()) {
        if (actor == zone()->player() && !playerShown)
            continue;
        if (actor->model() && actor->model()->state() != Uploaded)
            return false;
    }
    return true;
}

SceneViewport *ZoneViewerRig::viewport() const
{
    return m_window->viewport();
}

Zone *ZoneViewerRig::zone() const
{
    return m_game->zone();
}

bool ZoneViewerRig::fail(QString &error, const QString &why)
{
    error = why;
    return false;
}

bool ZoneViewerRig::hasViewportSize(const QSize &size) const
{
    const RenderContext *context = m_game->renderContext();
    // The widget can have its new size before the render context has followed, so both must agree.
    return viewport()->size() == size && context->width() == size.width() &&
           context->height() == size.height();
}
