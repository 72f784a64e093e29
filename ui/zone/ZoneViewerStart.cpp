/*
 * Runs the viewer's startup as one straight call, start(), followed by steps driven by signals.
 * start() applies the asset path, prepares a screenshot if one is wanted, loads the shared packs
 * and shows the window. enterZone() then begins a load in the background, which ends in
 * placePlayer() or reportLoadFailure(). m_entering marks the time between, and m_placed keeps the
 * start position from being applied to later zones.
 */
#include "ui/zone/ZoneViewerStart.h"

#include "core/catalogue/ZoneInfo.h"
#include "game/core/Game.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/scene/ViewportScreenshot.h"
#include "ui/zone/ZoneScene.h"
#include "ui/zone/ZoneViewerWindow.h"

#include <QDir>
#include <QMessageBox>

ZoneViewerStart::ZoneViewerStart(ZoneViewerWindow *window, const ZoneViewerOptions &options,
                                 QObject *parent)
    : QObject(parent), m_window(window), m_options(options)
{}

void ZoneViewerStart::start()
{
    Game *game = m_window->game();
    // Comes first because the screenshot's check and loadSharedAssets() both read the asset path.
    if (!m_options.assets.isEmpty())
        game->useAssetPathForThisRun(m_options.assets);
    if (!m_options.screenshot.isEmpty()) {
        ZoneScene *scene = m_window->scene();
        m_screenshot = new ViewportScreenshot(
            m_window->viewport(), m_options.screenshot, [scene] { return scene->pendingContent(); },
            ViewportScreenshot::DEFAULT_TIMEOUT_MS, this);
        // Connected before the checks below, so that a fail() there already reaches the listeners
        // of finished().
        connect(m_screenshot, &ViewportScreenshot::finished, this, &ZoneViewerStart::finished);
        // A screenshot run asks nothing, and refuses before it loads anything.
        QString problem = ViewportScreenshot::writeProblem(m_options.screenshot);
        if (problem.isEmpty() && m_options.zone.isEmpty())
            problem = "--screenshot needs --zone";
        if (problem.isEmpty() && game->assetPath().isEmpty())
            problem = "no asset directory; give one with --assets";
        if (!problem.isEmpty()) {
            m_screenshot->fail(problem);
            return;
        }
    }
    loadSharedAssets();

    if (m_options.size.isValid())
        m_window->resize(m_options.size);
    else
        m_window->setWindowState(Qt::WindowMaximized);
    Zone *zone = game->zone();
    connect(zone, &Zone::loadFailed, this, &ZoneViewerStart::reportLoadFailure);
    connect(zone, &Zone::playerEntered, this, &ZoneViewerStart::placePlayer);
    if (!m_options.zone.isEmpty()) {
        // A viewport that already has its context is entered directly; otherwise the zone waits
        // for initialized(), which can come only after this connection, since show() is called
        // further down.
        if (m_window->viewport()->isValid())
            enterZone();
        else
            connect(m_window->viewport(), &SceneViewport::initialized, this,
                    &ZoneViewerStart::enterZone);
    }
    m_window->show();
    if (m_screenshot)
        m_screenshot->start();
}

// The sky and the packs every zone shares. A missing file only leaves its pack out.
void ZoneViewerStart::loadSharedAssets()
{
    Game *game = m_window->game();
    // A screenshot run takes the path that start() found to be non-empty, so no dialog can hold it
    // up.
    const QString path =
        m_screenshot ? game->assetPath() : LauncherWindow::loadAssetDirectory(game);
    if (path.isEmpty())
        return;
    const QDir dir(path);
    game->loadSky(dir.path());
    GamePacks *packs = game->packs();
    packs->loadBuiltinOjects(dir.path());
    packs->loadCharacters(dir.absoluteFilePath("global_chr.s3d"), QString(), true);
    packs->loadObjects(dir.absoluteFilePath("gequip.s3d"), QString());
    packs->loadObjects(dir.absoluteFilePath("gequip5.s3d"), QString());
}

void ZoneViewerStart::enterZone()
{
    ZoneInfo info;
    if (!info.findByName(m_options.zone))
        return;
    m_window->viewport()->makeCurrent();
    // Until the zone has loaded or failed: the load goes on in the background.
    m_entering = true;
    // The position is ignored while the zone is not loaded, so an empty one is passed here and
    // placePlayer() applies the real one. m_entering is set before this call so that a failure
    // reported during it still counts.
    m_window->scene()->gotoZone(vec3(), info.zoneID);
}

void ZoneViewerStart::placePlayer()
{
    // Only the zone entered at start; later zones keep what the user chose.
    if (m_placed)
        return;
    m_placed = true;
    m_entering = false;
    // With the zone's own id, gotoZone() moves the player instead of loading again.
    if (m_options.hasPosition)
        m_window->scene()->gotoZone(m_options.position, m_window->game()->zone()->id());
    if (m_options.thirdPerson)
        m_window->scene()->setThirdPerson(ZoneScene::THIRD_PERSON_DISTANCE);
}

void ZoneViewerStart::reportLoadFailure(const QString &name)
{
    if (!m_entering)
        return;
    m_entering = false;
    const QString problem = QString("The zone '%1' could not be loaded from %2.")
                                .arg(name, m_window->game()->assetPath());
    if (m_screenshot)
        m_screenshot->fail(problem);
    else
        QMessageBox::warning(m_window, m_window->windowTitle(), problem);
}
