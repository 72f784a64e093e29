/*
 * Turns the command line's options into a running viewer: settles which archive to open, prepares
 * the screenshot if one is wanted, shows the window and opens the archive as soon as the viewport
 * is valid. Model, skin and animation are then applied in that order, since the last two are
 * checked against the model chosen. Values that cannot be served end in finished(), by way of the
 * screenshot when there is one.
 */
#include "ui/character/CharacterViewerStart.h"

#include "core/animation/Skeleton.h"
#include "game/actors/CharacterActor.h"
#include "game/core/Game.h"
#include "game/model/AssetLoadState.h"
#include "game/model/CharacterModel.h"
#include "game/model/WLDModelSkin.h"
#include "ui/character/CharacterScene.h"
#include "ui/character/CharacterViewerWindow.h"
#include "ui/scene/SceneViewport.h"
#include "ui/scene/ViewportScreenshot.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

// Nothing runs until start(), which leaves the caller time to connect to finished(). The options
// are a copy, as start() may fill in the archive.
CharacterViewerStart::CharacterViewerStart(CharacterViewerWindow *window,
                                           const CharacterViewerOptions &options, QObject *parent)
    : QObject(parent), m_window(window), m_options(options)
{}

void CharacterViewerStart::start()
{
    Game *game = m_window->game();
    // Must come before assetPath() is read below, or the default archive would be sought in the
    // wrong directory.
    if (!m_options.assets.isEmpty())
        game->useAssetPathForThisRun(m_options.assets);
    if (m_options.archive.isEmpty() && !game->assetPath().isEmpty()) {
        const QString path =
            QDir(game->assetPath()).absoluteFilePath(CharacterViewerOptions::DEFAULT_ARCHIVE);
        if (QFileInfo(path).isFile())
            m_options.archive = path;
    }
    if (!m_options.screenshot.isEmpty()) {
        m_screenshot = new ViewportScreenshot(
            m_window->viewport(), m_options.screenshot, [this] { return pendingContent(); },
            ViewportScreenshot::DEFAULT_TIMEOUT_MS, this);
        // Connected before the checks below, so that a failure found there is already passed on.
        connect(m_screenshot, &ViewportScreenshot::finished, this, &CharacterViewerStart::finished);
        QString problem = ViewportScreenshot::writeProblem(m_options.screenshot);
        if (problem.isEmpty() && m_options.archive.isEmpty())
            problem = QString("no archive; give one with --archive or an asset directory "
                              "holding %1 with --assets")
                          .arg(CharacterViewerOptions::DEFAULT_ARCHIVE);
        // Ends the run before the window is shown or an archive is loaded.
        if (!problem.isEmpty()) {
            m_screenshot->fail(problem);
            return;
        }
    }
    if (m_options.size.isValid())
        m_window->resize(m_options.size);
    else
        m_window->setWindowState(Qt::WindowMaximized);
    if (!m_options.archive.isEmpty()) {
        // Loading needs the viewport's context. When it is not there yet, the connection is made
        // before show(), so the signal cannot be missed.
        if (m_window->viewport()->isValid())
            openArchive();
        else
            connect(m_window->viewport(), &SceneViewport::initialized, this,
                    &CharacterViewerStart::openArchive);
    }
    m_window->show();
    if (m_screenshot)
        m_screenshot->start();
}

void CharacterViewerStart::openArchive()
{
    if (m_opened)
        return;
    // Set before loading, so that a repeated initialized signal does nothing, even after a failed
    // load.
    m_opened = true;
    if (!m_window->loadCharacters(m_options.archive)) {
        refuse(QString("no character models in '%1'").arg(m_options.archive));
        return;
    }
    CharacterScene *scene = m_window->scene();
    const QVector<ActorInfo> &actors = scene->actors();
    int index = 0;
    // Without a model name, index 0 takes the first entry by display name. A given name is
    // compared with the name in the pack, ignoring case, and the first match wins.
    if (!m_options.model.isEmpty()) {
        index = -1;
        for (int i = 0; i < actors.size() && index < 0; i++) {
            if (actors[i].name.compare(m_options.model, Qt::CaseInsensitive) == 0)
                index = i;
        }
        if (index < 0) {
            refuse(
                QString("--model: no model '%1' in '%2'").arg(m_options.model, m_options.archive));
            return;
        }
    }
    m_window->loadActor(index);
    CharacterModel *model = scene->actor()->model();
    if (m_options.skin >= 0) {
        QStringList skins;
        bool found = false;
        // Gathers the skin numbers for the message as well as searching: asking for 5 of a model
        // with 0, 1 and 2 reports "it has 0, 1, 2".
        for (const WLDModelSkin *skin : model ? model->skins() : QVector<WLDModelSkin *>()) {
            if (!skin)
                continue;
            skins.append(QString::number(skin->id()));
            found = found || int(skin->id()) == m_options.skin;
        }
        if (!found) {
            refuse(QString("--skin: the model %1 has no skin %2 (it has %3)")
                       .arg(actors[index].name)
                       .arg(m_options.skin)
                       .arg(skins.isEmpty() ? QString("none") : skins.join(", ")));
            return;
        }
        scene->setSelectedSkinID(m_options.skin);
    }
    // The idle animation of the command line's default falls back to what the model has.
    Skeleton *skeleton = model ? model->skeleton() : nullptr;
    QString animation = m_options.animation;
    if (skeleton && !skeleton->animations().contains(animation)) {
        // Only a name other than the default is refused; the default's own name typed on the
        // command line still falls back.
        if (animation != CharacterViewerOptions::IDLE_ANIMATION) {
            refuse(QString("--animation: the model %1 has no animation '%2'")
                       .arg(actors[index].name, animation));
            return;
        }
        // The map is tested first because firstKey() must not be called on an empty one.
        animation =
            skeleton->animations().isEmpty() ? QString() : skeleton->animations().firstKey();
    }
    if (!animation.isEmpty())
        m_window->loadAnimation(animation);
    // Loading the actor framed it with its first skin; the skin chosen since may have other
    // bounds.
    scene->frameModel();
}

void CharacterViewerStart::refuse(const QString &problem)
{
    if (m_screenshot) {
        m_screenshot->fail(problem);
        return;
    }
    // Queued: the archive may open before the event loop runs, which would miss the exit.
    QMetaObject::invokeMethod(
        this, [this, problem] { emit finished(1, problem); }, Qt::QueuedConnection);
}

QString CharacterViewerStart::pendingContent() const
{
    const CharacterModel *model = m_window->scene()->actor()->model();
    if (!model)
        return "the model";
    // A model can be selected before its upload is done, and a picture taken then could lack it.
    if (model->state() != Uploaded)
        return "the model's upload";
    return QString();
}
