#ifndef TARVANE_UI_CHARACTER_CHARACTERVIEWERWINDOW_H
#define TARVANE_UI_CHARACTER_CHARACTERVIEWERWINDOW_H

#include <QMainWindow>
#include <QString>

class CharacterScene;
class Game;
class QAction;
class QComboBox;
class QMenu;
class SceneViewport;
class Skeleton;

// The character viewer's main window: model, skin and animation boxes above the viewport,
// menus to open archives, copy animations between skeletons and choose the skinning mode.
class CharacterViewerWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit CharacterViewerWindow(Game *game, QWidget *parent = nullptr);
    // Frees the game's GL resources while the viewport's context still exists.
    ~CharacterViewerWindow() override;

    Game *game() const { return m_game; }
    CharacterScene *scene() const { return m_scene; }
    SceneViewport *viewport() const { return m_viewport; }
    QComboBox *actorBox() const { return m_actorBox; }
    QComboBox *skinBox() const { return m_skinBox; }
    QComboBox *animationBox() const { return m_animationBox; }
    QString lastDir() const { return m_lastDir; }

    // False when the file holds no character pack.
    bool loadCharacters(QString path);
    // "L01 – walk" where the code's meaning is known, else the code alone.
    static QString animationLabel(const QString &code);
    // Adds an entry to the File menu, below the others and above Clear.
    void addFileAction(QAction *action);

public slots:
    void initialized();
    void updateLists();
    void loadActor(int i);
    void loadSkin(int i);
    void loadAnimation(QString name);
    void openArchive();
    void copyAnimations();
    void clear();
    void setSoftwareSkinning();
    void setHardwareSkinningUniform();
    void setHardwareSkinningTexture();

private:
    void createMenus();
    void updateMenus();
    void copyAnimations(Skeleton *to, QString name);

    Game *m_game;
    SceneViewport *m_viewport = nullptr;
    CharacterScene *m_scene = nullptr;
    QComboBox *m_actorBox = nullptr;
    QComboBox *m_skinBox = nullptr;
    QComboBox *m_animationBox = nullptr;
    QAction *m_softwareSkinningAction = nullptr;
    QAction *m_hardwareSkinningUniformAction = nullptr;
    QAction *m_hardwareSkinningTextureAction = nullptr;
    QAction *m_showStatsAction = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_clearAction = nullptr;
    QString m_lastDir;
};

#endif
