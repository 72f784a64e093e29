#ifndef TARVANE_UI_ZONE_ZONEVIEWERWINDOW_H
#define TARVANE_UI_ZONE_ZONEVIEWERWINDOW_H

#include "game/core/GameFlags.h"

#include <QMainWindow>

class Game;
class QAction;
class QLineEdit;
class QMenu;
class SceneViewport;
class ZoneScene;

// The window around the zone scene, with the menus that load zones, jump to places and switch
// the display. In the online client it stays hidden while no zone is shown, and has a chat line
// below the view.
class ZoneViewerWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ZoneViewerWindow(Game *game, QWidget *parent = nullptr);
    // Frees the game's GL resources while the viewport's context still exists.
    ~ZoneViewerWindow() override;

    Game *game() const { return m_game; }
    ZoneScene *scene() const { return m_scene; }
    SceneViewport *viewport() const { return m_viewport; }
    // Only in the client.
    QLineEdit *chatLine() const { return m_chatLine; }
    bool isClient() const;
    // Adds an entry to the File menu, below the others and above Quit.
    void addFileAction(QAction *action);

public slots:
    void openArchive();
    void clearZone();
    void selectAssetDir();
    // In the client: back to the character page once camping is done.
    void camp();
    // In the client: camps, then closes every window, which ends the program.
    void quit();
    void handleZoneLoading();
    void handleZoneLoaded();
    void handleZoneUnloaded();
    void setNoLighting();
    void setBakedLighting();
    void setDebugVertexColor();
    void setDebugTextureFactor();
    void setDebugDiffuse();
    void gotoZone();
    // Help › Keys: every key of the window and what it does.
    void showKeys();

protected:
    void closeEvent(QCloseEvent *e) override;
    // Escape in the chat line drops the line.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createChatLine();
    void startChat();
    void sendChat();
    void endChat();
    bool hasLeftZone() const;
    void finishQuitting();
    void createMenus();
    QAction *addLightingAction(QMenu *menu, const char *text, void (ZoneViewerWindow::*slot)());
    QAction *addFlagAction(QMenu *menu, const char *text, GameFlags flag,
                           void (ZoneScene::*slot)(bool));
    void setLightingMode(int mode);
    void updateMenus();

    SceneViewport *m_viewport = nullptr;
    Game *m_game;
    ZoneScene *m_scene = nullptr;
    // In the order of the lighting modes.
    QAction *m_lightingActions[5] = {};
    QAction *m_showStatsAction = nullptr;
    QAction *m_showTerrainAction = nullptr;
    QAction *m_showObjectsAction = nullptr;
    QAction *m_showCharactersAction = nullptr;
    QAction *m_showSkyAction = nullptr;
    QAction *m_cullObjectsAction = nullptr;
    QAction *m_showFogAction = nullptr;
    QAction *m_showSoundTriggersAction = nullptr;
    QAction *m_gpuSkinningAction = nullptr;
    QMenu *m_fileMenu = nullptr;
    // The separator above Quit.
    QAction *m_fileMenuEnd = nullptr;
    QLineEdit *m_chatLine = nullptr;
    // Quit was chosen in the client: the program ends once camping is done.
    bool m_quitting = false;
};

#endif
