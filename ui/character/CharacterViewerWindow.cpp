/*
 * Builds the viewer's window around one scene: boxes for model, skin and animation above the
 * viewport, and the menus. A choice in a box goes to the scene first, and updateLists() then
 * refills the boxes from the scene's state, so the scene decides and the boxes mirror it. Loading
 * or clearing packs refreshes them through the scene's actorListUpdated() signal instead. The
 * viewport's context is made current before packs are loaded or cleared.
 */
#include "ui/character/CharacterViewerWindow.h"

#include "core/animation/Skeleton.h"
#include "core/catalogue/CharacterInfo.h"
#include "game/actors/CharacterActor.h"
#include "game/core/Game.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDModelSkin.h"
#include "game/pack/CharacterPack.h"
#include "game/pack/GamePacks.h"
#include "ui/character/CharacterScene.h"
#include "ui/scene/SceneViewport.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QVBoxLayout>

CharacterViewerWindow::CharacterViewerWindow(Game *game, QWidget *parent)
    : QMainWindow(parent), m_game(game)
{
    m_scene = new CharacterScene(game);
    m_lastDir = game->assetPath();
    setWindowTitle("Tarvane Character Viewer");

    m_viewport = new SceneViewport(m_scene);
    m_actorBox = new QComboBox();
    m_skinBox = new QComboBox();
    m_animationBox = new QComboBox();

    auto *central = new QWidget();
    auto *layout = new QVBoxLayout(central);
    auto *boxes = new QHBoxLayout();
    boxes->addWidget(m_actorBox);
    boxes->addWidget(m_skinBox);
    boxes->addWidget(m_animationBox);
    layout->addLayout(boxes);
    layout->addWidget(m_viewport);
    setCentralWidget(central);

    // Needs the scene and the viewport made above: the menus read the skinning mode from one and
    // the stats setting from the other.
    createMenus();
    updateLists();

    connect(m_scene, &CharacterScene::actorListUpdated, this, &CharacterViewerWindow::updateLists);
    // Qt sends activated() for the user's choices only, not for changes made in code. Refilling
    // the boxes in updateLists() therefore does not call these slots again.
    connect(m_actorBox, QOverload<int>::of(&QComboBox::activated), this,
            &CharacterViewerWindow::loadActor);
    connect(m_skinBox, QOverload<int>::of(&QComboBox::activated), this,
            &CharacterViewerWindow::loadSkin);
    // Entries show the code with its meaning; each carries its bare code.
    connect(m_animationBox, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { loadAnimation(m_animationBox->itemData(i).toString()); });
    connect(m_viewport, &SceneViewport::initialized, this, &CharacterViewerWindow::initialized);
}

CharacterViewerWindow::~CharacterViewerWindow()
{
    // The packs cleared below may hold GL resources, which need their context current to be freed.
    // A viewport that never got a context has none to offer.
    if (m_viewport->isValid())
        m_viewport->makeCurrent();
    // The actor would otherwise keep pointing into the packs that clear() deletes.
    m_scene->actor()->setModel(nullptr);
    m_scene->actor()->setPack(nullptr);
    m_game->clear();
    // The viewport goes before the scene it was given. Deleting a child widget by hand takes it
    // from its parent, so Qt does not delete it a second time.
    delete m_viewport;
    delete m_scene;
}

void CharacterViewerWindow::createMenus()
{
    QMenu *fileMenu = menuBar()->addMenu("&File");
    QAction *openAction = fileMenu->addAction("&Open S3D archive...");
    openAction->setShortcut(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &CharacterViewerWindow::openArchive);
    QAction *copyAction = fileMenu->addAction("Copy Animations From Character...");
    // Names the overload without parameters, which asks for the source character; the other one
    // does the copying.
    connect(copyAction, &QAction::triggered, this,
            QOverload<>::of(&CharacterViewerWindow::copyAnimations));
    QAction *clearAction = fileMenu->addAction("Clear");
    // Kept for addFileAction(), which inserts entries in front of Clear.
    m_fileMenu = fileMenu;
    m_clearAction = clearAction;
    clearAction->setShortcut(QKeySequence::Delete);
    connect(clearAction, &QAction::triggered, this, &CharacterViewerWindow::clear);
    fileMenu->addSeparator();
    QAction *quitAction = fileMenu->addAction("&Quit");
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    QMenu *renderMenu = menuBar()->addMenu("&Render");
    auto *skinningGroup = new QActionGroup(this);
    // Checking one action unchecks the others, which is why updateMenus() only ever checks the
    // current one.
    skinningGroup->setExclusive(true);
    m_softwareSkinningAction = renderMenu->addAction("Software Skinning");
    m_hardwareSkinningUniformAction = renderMenu->addAction("Hardware Skinning (Uniform)");
    m_hardwareSkinningTextureAction = renderMenu->addAction("Hardware Skinning (Texture)");
    for (QAction *action : {m_softwareSkinningAction, m_hardwareSkinningUniformAction,
                            m_hardwareSkinningTextureAction}) {
        action->setCheckable(true);
        skinningGroup->addAction(action);
    }
    connect(m_softwareSkinningAction, &QAction::triggered, this,
            &CharacterViewerWindow::setSoftwareSkinning);
    connect(m_hardwareSkinningUniformAction, &QAction::triggered, this,
            &CharacterViewerWindow::setHardwareSkinningUniform);
    connect(m_hardwareSkinningTextureAction, &QAction::triggered, this,
            &CharacterViewerWindow::setHardwareSkinningTexture);
    m_showStatsAction = renderMenu->addAction("Show stats");
    m_showStatsAction->setCheckable(true);
    connect(m_showStatsAction, &QAction::triggered, m_viewport, &SceneViewport::setShowStats);
    updateMenus();
}

// Sets the check marks from the scene and the viewport. Qt's setChecked() does not send
// triggered(), so the slots that call this are not entered again.
void CharacterViewerWindow::updateMenus()
{
    switch (m_scene->skinningMode()) {
    case CharacterScene::HardwareSkinningUniform:
        m_hardwareSkinningUniformAction->setChecked(true);
        break;
    case CharacterScene::HardwareSkinningTexture:
        m_hardwareSkinningTextureAction->setChecked(true);
        break;
    default:
        m_softwareSkinningAction->setChecked(true);
        break;
    }
    m_showStatsAction->setChecked(m_viewport->showStats());
}

// Switches the view's animation on only now that the viewport is initialized.
void CharacterViewerWindow::initialized()
{
    updateLists();
    m_viewport->setAnimation(true);
}

// Refills all three boxes, since another model brings other skins and animations. It is not only a
// display step: with models listed and none selected it selects the first, so a first load shows a
// model at once.
void CharacterViewerWindow::updateLists()
{
    const QVector<ActorInfo> &actors = m_scene->actors();
    m_actorBox->clear();
    for (const ActorInfo &info : actors)
        m_actorBox->addItem(info.displayName);
    m_actorBox->setEnabled(actors.size() > 1);
    // Does not recurse, as setSelectedActor() sends no list signal. It must come before the skins
    // and animations are read from the actor's model.
    if (m_scene->selectedActor() < 0 && !actors.isEmpty())
        m_scene->setSelectedActor(0);
    m_actorBox->setCurrentIndex(m_scene->selectedActor());

    m_skinBox->clear();
    m_animationBox->clear();
    CharacterModel *model = m_scene->actor()->model();
    if (model) {
        if (Skeleton *skeleton = model->skeleton()) {
            for (const QString &code : skeleton->animations().keys())
                m_animationBox->addItem(animationLabel(code), code);
        }
        // Skin numbers may have gaps, so each entry carries its own.
        for (WLDModelSkin *skin : model->skins()) {
            if (skin)
                m_skinBox->addItem(QString::number(skin->id()), skin->id());
        }
        // A number not found gives index -1, which leaves the box without a choice.
        m_skinBox->setCurrentIndex(m_skinBox->findData(m_scene->actor()->skinID()));
        // This match ignores case, so a selected name "pos" still finds the entry "POS".
        m_animationBox->setCurrentIndex(m_animationBox->findData(
            m_scene->selectedAnimName(), Qt::UserRole, Qt::MatchFixedString));
    }
    m_skinBox->setEnabled(m_skinBox->count() > 1);
    m_animationBox->setEnabled(m_animationBox->count() > 1);
}

QString CharacterViewerWindow::animationLabel(const QString &code)
{
    const QString meaning = CharacterInfo::animationMeaning(code);
    // Filling both places in one call keeps a percent sign in the code from being taken for the
    // second place. The literal is read as UTF-8 because its dash lies outside ASCII.
    return meaning.isEmpty() ? code : QString::fromUtf8("%1 \u2013 %2").arg(code, meaning);
}

// The boxes need no refresh here: a successful load sends actorListUpdated(), so they are up to
// date on return. A failed one leaves the list as it was.
bool CharacterViewerWindow::loadCharacters(QString path)
{
    m_viewport->makeCurrent();
    return m_scene->loadCharacters(path) != nullptr;
}

void CharacterViewerWindow::clear()
{
    m_viewport->makeCurrent();
    m_scene->clear();
}

void CharacterViewerWindow::loadActor(int i)
{
    m_scene->setSelectedActor(i);
    updateLists();
}

void CharacterViewerWindow::loadSkin(int i)
{
    const QVariant id = m_skinBox->itemData(i);
    // The entry's own number counts, not its place: with skins 0, 2 and 5 the third entry gives 5.
    // The place serves only for an entry without a number.
    m_scene->setSelectedSkinID(id.isValid() ? id.toInt() : i);
    updateLists();
}

// Takes the bare code, not the label shown in the box.
void CharacterViewerWindow::loadAnimation(QString name)
{
    m_scene->setSelectedAnimName(name);
    updateLists();
}

void CharacterViewerWindow::openArchive()
{
    // The file dialog runs an event loop of its own, so the view's animation is halted meanwhile.
    // It is resumed below after a cancel too.
    m_viewport->setAnimation(false);
    const QString file = QFileDialog::getOpenFileName(this, "Select a S3D file to open", m_lastDir,
                                                      "S3D Archive (*.s3d)");
    if (!file.isEmpty()) {
        // Remembered whether or not the archive loads, so the next dialog opens in the same
        // directory.
        m_lastDir = QFileInfo(file).absolutePath();
        loadCharacters(file);
    }
    m_viewport->setAnimation(true);
}

// The new mode shows from the next frame on, as the scene picks its shader anew at each draw.
void CharacterViewerWindow::setSoftwareSkinning()
{
    m_scene->setSkinningMode(CharacterScene::SoftwareSkinning);
    updateMenus();
}

void CharacterViewerWindow::setHardwareSkinningUniform()
{
    m_scene->setSkinningMode(CharacterScene::HardwareSkinningUniform);
    updateMenus();
}

void CharacterViewerWindow::setHardwareSkinningTexture()
{
    m_scene->setSkinningMode(CharacterScene::HardwareSkinningTexture);
    updateMenus();
}

void CharacterViewerWindow::copyAnimations()
{
    CharacterModel *model = m_scene->actor()->model();
    Skeleton *to = model ? model->skeleton() : nullptr;
    // Without a skeleton to copy to, the dialog is not opened at all.
    if (!to)
        return;

    QDialog dialog(this);
    dialog.setWindowTitle("Select a character to copy animations from");
    auto *box = new QComboBox(&dialog);
    for (CharacterPack *pack : m_game->packs()->characterPacks()) {
        const QMap<QString, CharacterModel *> models = pack->models();
        for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
            // Offers only characters with a skeleton, as the others have no animations to give.
            if (it.value() && it.value()->skeleton())
                box->addItem(it.key());
        }
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(box);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted)
        copyAnimations(to, box->currentText());
}

// Copies into the skeleton itself, so the animations stay with that model when another is
// selected. The lists are refreshed afterwards to offer the new ones.
void CharacterViewerWindow::copyAnimations(Skeleton *to, QString name)
{
    CharacterModel *from = m_game->packs()->findCharacter(name);
    if (!from || !from->skeleton())
        return;
    to->copyAnimationsFrom(from->skeleton());
    updateLists();
}

// Inserts in front of Clear, so actions keep the order of the calls: A and then B come out as A,
// B, Clear. Qt's menu does not take ownership of the action.
void CharacterViewerWindow::addFileAction(QAction *action)
{
    m_fileMenu->insertAction(m_clearAction, action);
}
