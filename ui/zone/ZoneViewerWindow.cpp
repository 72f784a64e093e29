/*
 * Main window that serves both as the standalone viewer and as the game client, depending on
 * whether the game has a client object. It owns the scene and the viewport that draws it, sends
 * menu choices to the scene and turns the view's animation on and off as zones load and unload. In
 * the client it adds a chat line, and closing goes through a logout: quit() records the wish in
 * m_quitting, and finishQuitting() acts on it once the launcher's stage shows that the zone has
 * been left.
 */
#include "ui/zone/ZoneViewerWindow.h"

#include "core/model/ZoneList.h"
#include "game/client/GameClient.h"
#include "game/core/Game.h"
#include "game/zone/Zone.h"
#include "network/launcher/Launcher.h"
#include "ui/launcher/LauncherWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/zone/GotoZoneDialog.h"
#include "ui/zone/ZoneKeys.h"
#include "ui/zone/ZoneScene.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

ZoneViewerWindow::ZoneViewerWindow(Game *game, QWidget *parent) : QMainWindow(parent), m_game(game)
{
    // The scene comes first because the viewport is built on it, and createMenus() later needs
    // both: it connects actions to them and reads their current state.
    m_scene = new ZoneScene(game);
    m_viewport = new SceneViewport(m_scene);
    setWindowTitle(isClient() ? "Tarvane" : "Tarvane Zone Viewer");
    if (GameClient *client = game->client()) {
        createChatLine();
        // Queued: the launcher window shows itself for the stage first, and closing the last
        // window is what ends the program.
        connect(client->launcher(), &Launcher::launchStageChanged, this,
                &ZoneViewerWindow::finishQuitting, Qt::QueuedConnection);
    } else {
        setCentralWidget(m_viewport);
    }
    createMenus();
    connect(m_scene, &ZoneScene::loading, this, &ZoneViewerWindow::handleZoneLoading);
    connect(m_scene, &ZoneScene::loaded, this, &ZoneViewerWindow::handleZoneLoaded);
    connect(m_scene, &ZoneScene::unloaded, this, &ZoneViewerWindow::handleZoneUnloaded);
    // Without a zone nothing animates the view, yet its hint names the asset directory.
    connect(game->zones(), &QAbstractItemModel::modelReset, m_viewport,
            [this] { m_viewport->requestFrame(); });
}

ZoneViewerWindow::~ZoneViewerWindow()
{
    // Clearing the game may release GL objects, which needs the view's context current, so this
    // happens while the viewport still exists. The viewport goes before the scene it was given a
    // pointer to. Deleting it by hand is fine although it has a parent widget, as a QObject
    // removes itself from its parent.
    if (m_viewport->isValid())
        m_viewport->makeCurrent();
    m_game->clear();
    delete m_viewport;
    delete m_scene;
}

bool ZoneViewerWindow::isClient() const
{
    return m_game->client() != nullptr;
}

void ZoneViewerWindow::createChatLine()
{
    m_chatLine = new QLineEdit();
    m_chatLine->setPlaceholderText("Press Enter to chat");
    // Lets eventFilter() see Escape before the line edit does.
    m_chatLine->installEventFilter(this);
    connect(m_chatLine, &QLineEdit::returnPressed, this, &ZoneViewerWindow::sendChat);
    connect(m_scene, &ZoneScene::chatRequested, this, &ZoneViewerWindow::startChat);

    auto *central = new QWidget();
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the view all the spare height, and the chat line keeps its natural
    // height below it.
    layout->addWidget(m_viewport, 1);
    layout->addWidget(m_chatLine);
    setCentralWidget(central);
}

bool ZoneViewerWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Escape drops the typed text and returns to the game; returning true stops the key from
    // reaching the line edit. Other events take the normal path.
    if (watched == m_chatLine && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        endChat();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void ZoneViewerWindow::startChat()
{
    m_chatLine->setFocus();
}

void ZoneViewerWindow::sendChat()
{
    const QString text = m_chatLine->text();
    // Trimming only decides whether there is anything to send: a line of three blanks just closes
    // the chat, while " hi " is sent with its blanks.
    if (!text.trimmed().isEmpty())
        m_game->client()->sendTextMessage(text);
    endChat();
}

// The keys go back to moving the player.
void ZoneViewerWindow::endChat()
{
    m_chatLine->clear();
    m_viewport->setFocus();
}

void ZoneViewerWindow::createMenus()
{
    QMenu *fileMenu = menuBar()->addMenu("&File");
    m_fileMenu = fileMenu;
    if (!isClient()) {
        QAction *openAction = fileMenu->addAction("&Open S3D archive...");
        openAction->setShortcut(QKeySequence::Open);
        connect(openAction, &QAction::triggered, this, &ZoneViewerWindow::openArchive);
        QAction *clearAction = fileMenu->addAction("&Clear");
        connect(clearAction, &QAction::triggered, this, &ZoneViewerWindow::clearZone);
        QAction *assetAction = fileMenu->addAction("Select Asset Directory...");
        connect(assetAction, &QAction::triggered, this, &ZoneViewerWindow::selectAssetDir);
    }
    QAction *gotoAction = fileMenu->addAction("&Go to...");
    gotoAction->setShortcut(QKeySequence::Find);
    connect(gotoAction, &QAction::triggered, this, &ZoneViewerWindow::gotoZone);
    if (isClient()) {
        QAction *campAction = fileMenu->addAction("&Camp");
        connect(campAction, &QAction::triggered, this, &ZoneViewerWindow::camp);
    }
    // The separator is kept as the insertion point of addFileAction(), so that added actions land
    // above it and Quit stays last.
    m_fileMenuEnd = fileMenu->addSeparator();
    QAction *quitAction = fileMenu->addAction("&Quit");
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &ZoneViewerWindow::quit);

    QMenu *renderMenu = menuBar()->addMenu("&Render");
    auto *lightingGroup = new QActionGroup(this);
    lightingGroup->setExclusive(true);
    // The index of each action is the lighting mode it sets, which updateMenus() relies on to
    // check the right one.
    m_lightingActions[0] =
        addLightingAction(renderMenu, "No Lighting", &ZoneViewerWindow::setNoLighting);
    m_lightingActions[1] =
        addLightingAction(renderMenu, "Baked Lighting", &ZoneViewerWindow::setBakedLighting);
    m_lightingActions[2] =
        addLightingAction(renderMenu, "Show Vertex Color", &ZoneViewerWindow::setDebugVertexColor);
    m_lightingActions[3] = addLightingAction(renderMenu, "Show Texture Blend Factor",
                                             &ZoneViewerWindow::setDebugTextureFactor);
    m_lightingActions[4] =
        addLightingAction(renderMenu, "Show Diffuse Factor", &ZoneViewerWindow::setDebugDiffuse);
    for (QAction *action : m_lightingActions)
        lightingGroup->addAction(action);
    // Disabled actions can't be chosen by the user, but updateMenus() can still check them when
    // the scene is in mode 1 or 4.
    m_lightingActions[1]->setEnabled(false);
    m_lightingActions[4]->setEnabled(false);
    renderMenu->addSeparator();

    m_showStatsAction = renderMenu->addAction("Show Stats");
    m_showStatsAction->setCheckable(true);
    connect(m_showStatsAction, &QAction::toggled, m_viewport, &SceneViewport::setShowStats);
    m_showTerrainAction =
        addFlagAction(renderMenu, "Show Terrain", ShowTerrain, &ZoneScene::showZone);
    m_showObjectsAction =
        addFlagAction(renderMenu, "Show Objects", ShowObjects, &ZoneScene::showZoneObjects);
    m_showCharactersAction =
        addFlagAction(renderMenu, "Show Characters", ShowCharacters, &ZoneScene::showZoneActors);
    m_showSkyAction = addFlagAction(renderMenu, "Show Sky", ShowSky, &ZoneScene::showSky);
    m_cullObjectsAction = addFlagAction(renderMenu, "Frustum Culling of Objects", CullObjects,
                                        &ZoneScene::setFrustumCulling);
    m_showFogAction = addFlagAction(renderMenu, "Show Fog", ShowFog, &ZoneScene::showFog);
    m_showSoundTriggersAction = addFlagAction(renderMenu, "Show Sound Triggers", ShowSoundTriggers,
                                              &ZoneScene::showSoundTriggers);
    m_gpuSkinningAction =
        addFlagAction(renderMenu, "GPU skinning", GPUSkinning, &ZoneScene::enableGPUSkinning);

    QMenu *helpMenu = menuBar()->addMenu("&Help");
    QAction *keysAction = helpMenu->addAction("&Keys");
    connect(keysAction, &QAction::triggered, this, &ZoneViewerWindow::showKeys);
    // Has to follow the creation of the lighting and stats actions, as it uses their pointers.
    updateMenus();
}

QAction *ZoneViewerWindow::addLightingAction(QMenu *menu, const char *text,
                                             void (ZoneViewerWindow::*slot)())
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    // Connected to triggered rather than toggled: setChecked() in updateMenus() does not emit
    // triggered, so showing the mode does not set it again.
    connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction *ZoneViewerWindow::addFlagAction(QMenu *menu, const char *text, GameFlags flag,
                                         void (ZoneScene::*slot)(bool))
{
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    // The initial state is set before the connection, so that building the menu doesn't call the
    // scene's slot; only later changes do.
    action->setChecked(m_game->hasFlag(flag));
    connect(action, &QAction::toggled, m_scene, slot);
    return action;
}

void ZoneViewerWindow::updateMenus()
{
    const int mode = m_scene->lightingMode();
    // Guards the array of five actions; a mode outside 0 to 4 leaves the check mark where it was.
    if (mode >= 0 && mode < 5)
        m_lightingActions[mode]->setChecked(true);
    m_showStatsAction->setChecked(m_viewport->showStats());
}

void ZoneViewerWindow::setLightingMode(int mode)
{
    // The menu is refreshed from the scene's own mode afterwards, so the check mark shows what the
    // scene reports rather than what was asked for.
    m_scene->setLightingMode(mode);
    updateMenus();
}

void ZoneViewerWindow::setNoLighting()
{
    setLightingMode(0);
}

void ZoneViewerWindow::setBakedLighting()
{
    setLightingMode(1);
}

void ZoneViewerWindow::setDebugVertexColor()
{
    setLightingMode(2);
}

void ZoneViewerWindow::setDebugTextureFactor()
{
    setLightingMode(3);
}

void ZoneViewerWindow::setDebugDiffuse()
{
    setLightingMode(4);
}

void ZoneViewerWindow::handleZoneLoading()
{
    m_viewport->setAnimation(true);
    // Gives the keys to the view, so that the player can be moved without clicking it first.
    m_viewport->setFocus();
    if (isClient())
        show();
}

void ZoneViewerWindow::handleZoneLoaded() {}

void ZoneViewerWindow::handleZoneUnloaded()
{
    m_viewport->setAnimation(false);
    GameClient *client = m_game->client();
    // The client's window disappears when the player leaves the game world, but stays up between
    // two zones, where the next load follows.
    if (client && !client->isChangingZones())
        hide();
}

void ZoneViewerWindow::clearZone()
{
    // Unloading may free GL objects, so the context is made current first; before the view has one
    // there is nothing to make current.
    if (m_viewport->isValid())
        m_viewport->makeCurrent();
    // A load in progress stops too, and then nothing is left to animate.
    m_game->zone()->unload();
    m_viewport->setAnimation(false);
}

void ZoneViewerWindow::closeEvent(QCloseEvent *e)
{
    // The client's window stays: the launcher decides once the logout is done.
    GameClient *client = m_game->client();
    // The client's window really closes only when quit() was chosen and the zone has been left.
    // Any earlier close, such as from the title bar, starts a logout and is refused; since
    // m_quitting is then still false, that logout alone doesn't end the program.
    if (client && !(m_quitting && hasLeftZone())) {
        client->logout();
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void ZoneViewerWindow::camp()
{
    if (GameClient *client = m_game->client())
        client->logout();
}

void ZoneViewerWindow::quit()
{
    GameClient *client = m_game->client();
    if (!client) {
        close();
        return;
    }
    // Set before the logout, so that a stage change it causes finds the wish to quit already
    // recorded.
    m_quitting = true;
    client->logout();
    // Covers a quit from a stage where the zone is already left, when no stage change need follow.
    // Otherwise this call returns at once and the queued launchStageChanged connection calls
    // again.
    finishQuitting();
}

bool ZoneViewerWindow::hasLeftZone() const
{
    // Needs a client: closeEvent() tests for one first, and finishQuitting() gets here only when
    // m_quitting is set, which quit() does only with a client.
    const GameClient *client = m_game->client();
    return client->launcher()->stage() <= eLaunchSelectCharacter && !client->isChangingZones();
}

void ZoneViewerWindow::finishQuitting()
{
    if (!m_quitting || !hasLeftZone())
        return;
    // Each window may still refuse its close event; this one now accepts, as both conditions in
    // closeEvent() hold.
    QApplication::closeAllWindows();
    // Said outright: the quit that follows the last window's closing is dropped when a window
    // shows before it is handled, as the launcher's may for a stage still on its way.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // If a window refused and is still visible, the program runs on.
    if (std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); }))
        QCoreApplication::quit();
}

// Beside the view rather than over it, so that the keys can be tried while reading.
void ZoneViewerWindow::showKeys()
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, "Keys", ZoneKeys::htmlTable(),
                                QMessageBox::Close, this);
    box->setTextFormat(Qt::RichText);
    box->setModal(false);
    // The box is not modal, so this function returns while it is open; it deletes itself when
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

void ZoneViewerWindow::selectAssetDir()
{
    // The view stands still while the dialog is open and then returns to its former state, so a
    // view that was not animated stays so.
    const bool animation = m_viewport->animation();
    m_viewport->setAnimation(false);
    LauncherWindow::selectAssetDirectory(m_game);
    m_viewport->setAnimation(animation);
}

void ZoneViewerWindow::openArchive()
{
    const bool animation = m_viewport->animation();
    m_viewport->setAnimation(false);
    const QString file = QFileDialog::getOpenFileName(this, "Select a S3D file to open",
                                                      m_game->assetPath(), "S3D Archive (*.s3d)");
    // Restored before the test for a cancelled dialog, so that cancelling doesn't leave the view
    // frozen.
    m_viewport->setAnimation(animation);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    m_viewport->makeCurrent();
    // The archive's folder and its name without the last suffix identify the zone: "/data/abc.s3d"
    // gives "/data" and "abc".
    m_scene->loadZone(info.absolutePath(), info.completeBaseName());
}

void ZoneViewerWindow::gotoZone()
{
    GotoZoneDialog dialog(m_game, this);
    dialog.setDestPos(vec3(0.0f, 0.0f, 0.0f));
    // The dialog starts on the current zone, so that entering only a position moves the player
    // within it; with no zone loaded it starts on the first in its list.
    if (m_game->zone()->isLoaded())
        dialog.setDestZoneID(m_game->zone()->id());
    else
        dialog.selectFirstZone();
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (m_viewport->isValid())
        m_viewport->makeCurrent();
    // The position counts only when the chosen zone is the one loaded; for another zone the scene
    // starts a load and ignores it.
    m_scene->gotoZone(dialog.destPos(), dialog.destZoneID());
}

void ZoneViewerWindow::addFileAction(QAction *action)
{
    m_fileMenu->insertAction(m_fileMenuEnd, action);
}
