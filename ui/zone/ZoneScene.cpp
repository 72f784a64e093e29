/*
 * Connects the game's zone to the view: update steps the game and rebuilds the overlay text, draw
 * uploads what the GPU still lacks and paints the zone or a loading state, and the input handlers
 * steer the player and the camera. The display switches are flags kept in the game, which drawing
 * and text layout read. draw also records in m_pending what the frame still lacked. Without a
 * client the scene spawns the player itself once the zone has loaded; with one, travelling is left
 * to the client.
 */
#include "ui/zone/ZoneScene.h"

#include "core/catalogue/SpawnInfo.h"
#include "core/catalogue/ZoneInfo.h"
#include "core/log/Log.h"
#include "core/model/ZoneList.h"
#include "core/sound/SoundTrigger.h"
#include "game/actors/CharacterActor.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/client/GameClient.h"
#include "game/core/Game.h"
#include "game/model/AssetLoadState.h"
#include "game/model/CharacterModel.h"
#include "game/objects/ZoneObjects.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "render/FogParams.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The player's heading counts whole turns; the readout shows where it points, from 0 up to
// but not including 360. It is rounded to the readout's hundredths first, so that a heading
// a hair below a whole turn reads 0.00, not 360.00.
double headingInCircle(float heading)
{
    const double rounded = std::round(double(heading) * 100.0) / 100.0;
    // fmod keeps the sign of its first argument, so -90 stays -90 and the next line makes it 270.
    // Adding 0.0 turns a negative zero into a plain one: -360 reads 0.00, not -0.00.
    const double wrapped = std::fmod(rounded, 360.0) + 0.0;
    return wrapped < 0.0 ? wrapped + 360.0 : wrapped;
}

// Equipment slot of the local player's starting outfit.
const int PLAYER_OUTFIT_SLOT = 7;

// A loading frame shows only the progress: it may go on sending what is built already for so
// long, instead of one step as a frame of the zone does, and for no more steps than so many,
// as a step with nothing to send returns at once.
const qint64 LOADING_UPLOAD_MS = 8;
const int LOADING_UPLOAD_STEPS = 8;

// Multiplies a column vector by a matrix stored column by column: the translation is in elements
// 12 to 14 and counts in full for a point, whose w is 1.
vec4 transform(const matrix4 &m, const vec4 &v)
{
    vec4 r;
    r.x = m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w;
    r.y = m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w;
    r.z = m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w;
    r.w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w;
    return r;
}

} // namespace

// The zone and the player are fetched once and kept, so the game has to keep the same two objects
// for as long as the scene uses them.
ZoneScene::ZoneScene(Game *game)
    : Scene(game->renderContext()), m_game(game), m_zone(game->zone()),
      m_player(game->zone()->player())
{
    m_locFont.setPointSize(16);
    m_locFont.setBold(true);
    m_logFont.setPointSize(12);
    connect(m_zone, &Zone::loading, this, &ZoneScene::handleZoneLoading);
    connect(m_zone, &Zone::loaded, this, &ZoneScene::handleZoneLoaded);
    connect(m_zone, &Zone::unloaded, this, &ZoneScene::handleZoneUnloaded);
    connect(m_zone, &Zone::playerEntered, this, &ZoneScene::handlePlayerEntered);
    connect(m_zone, &Zone::playerLeft, this, &ZoneScene::handlePlayerLeft);
}

// The mode is kept as a number and turned into the program's enumeration when drawing; the game
// only learns whether it is 0.
void ZoneScene::setLightingMode(int mode)
{
    m_lightingMode = mode;
    m_game->setFlag(Lighting, mode != 0);
}

// This switch and the ones for objects and sky also decide what drawFrame waits for: a hidden part
// goes on uploading but no longer holds back the frame.
void ZoneScene::showZone(bool show)
{
    m_game->setFlag(ShowTerrain, show);
}

void ZoneScene::showZoneObjects(bool show)
{
    m_game->setFlag(ShowObjects, show);
}

void ZoneScene::showZoneActors(bool show)
{
    m_game->setFlag(ShowCharacters, show);
}

void ZoneScene::showSky(bool show)
{
    m_game->setFlag(ShowSky, show);
}

void ZoneScene::showFog(bool show)
{
    m_game->setFlag(ShowFog, show);
}

void ZoneScene::setFrustumCulling(bool enabled)
{
    m_game->setFlag(CullObjects, enabled);
}

void ZoneScene::showSoundTriggers(bool show)
{
    m_game->setFlag(ShowSoundTriggers, show);
}

void ZoneScene::enableGPUSkinning(bool enabled)
{
    m_game->setFlag(GPUSkinning, enabled);
}

// Has to run before a loaded zone is drawn, because drawFrame uses both programs; only
// drawLoadingSky checks for a missing one.
void ZoneScene::init()
{
    m_zone->camera()->frustum().setFarPlane(FAR_PLANE);
    m_staticProgram = m_renderContext->programByID(RenderContext::BasicShader);
    m_actorProgram = m_renderContext->programByID(RenderContext::SkinningUniformShader);
}

void ZoneScene::loadZone(QString path, QString name)
{
    m_zone->startLoad(path, name);
}

// There are three ways to go: online the client gets the request, within the loaded zone the
// player is just moved, and otherwise the zone is loaded from the asset directory. An ID that
// findByID does not know changes nothing.
void ZoneScene::gotoZone(const vec3 &pos, unsigned short zoneID)
{
    if (GameClient *client = m_game->client()) {
        client->gotoZone(pos, zoneID);
        return;
    }
    // A cleared zone keeps its record, so its ID alone does not mean the player is there.
    if (m_zone->isLoaded() && zoneID == m_zone->id()) {
        m_player->move(pos, 0.0f);
        return;
    }
    ZoneInfo info;
    if (info.findByID(zoneID))
        m_zone->startLoad(m_game->assetPath(), info);
}

// Chat needs a client: offline, Return is still accepted by keyPressEvent but opens nothing.
void ZoneScene::showTextInputDialog()
{
    if (m_game->client())
        emit chatRequested();
}

void ZoneScene::handleZoneLoading()
{
    emit loading();
}

void ZoneScene::handleZoneLoaded()
{
    // The player made up below is for offline use; with a client, this handler spawns nobody.
    if (m_game->client())
        return;
    SpawnInfo info;
    info.name = "Player";
    info.state.position = m_zone->info().safePosition;
    info.spawnType = 0;
    info.raw331 = 1;
    info.race = 1;
    info.gender = 0;
    info.raw151 = 1;
    info.walkSpeed = 0.35f;
    info.runSpeed = 0.7f;
    info.equipment[PLAYER_OUTFIT_SLOT] = 1;
    // The spawn comes before playerEntry, so the character has its position and outfit by the time
    // it enters.
    m_zone->actors()->spawnPlayer(info);
    m_zone->playerEntry();
}

void ZoneScene::handleZoneUnloaded() {}

// The scene's loaded signal means that the player is in the zone, which is later than
// Zone::loaded, the signal that the handler above answers.
void ZoneScene::handlePlayerEntered()
{
    emit loaded();
}

void ZoneScene::handlePlayerLeft()
{
    emit unloaded();
}

bool ZoneScene::playerInZone() const
{
    return m_player->isInZone();
}

void ZoneScene::update()
{
    // The overlay is rebuilt from nothing in each update, so a text that no longer applies
    // disappears by not being added again.
    m_textElements.clear();
    m_locText.clear();
    m_hintText.clear();
    m_tags.clear();
    m_progress = ProgressElement();
    m_game->update();
    // Copied after the game's step, which may move the camera, and before buildTags, which reads
    // it back to place the names.
    m_renderContext->matrix(RenderContext::Projection) = m_zone->camera()->frustum().projection();
    // At most one of these branches fills the overlay. A loaded zone that the player has not
    // entered gets neither location nor hint; drawFrame puts up its own waiting text for that
    // case.
    if (m_zone->isLoaded() && playerInZone()) {
        buildLocText();
        buildTags();
    } else if (const ZoneLoader *loader = m_zone->loader(); loader->isLoading()) {
        m_progress.text = ZoneLoader::stageText(loader->stage());
        m_progress.fraction = loader->progress();
    } else if (!m_game->client() && !m_zone->isLoaded()) {
        buildHintText();
    }
    // This overwrites no hint, as buildHintText runs only without a client. An empty text is
    // skipped by layoutText.
    if (GameClient *client = m_game->client())
        m_hintText = client->campingText();
    layoutText();
}

void ZoneScene::buildHintText()
{
    // The list's blank entry is not counted: five items are four zones, and an empty list gives 0
    // instead of -1.
    const int found = std::max(0, int(m_game->zones()->items().size()) - 1);
    if (m_game->assetPath().isEmpty()) {
        m_hintText = "No asset directory chosen.\n"
                     "Choose File > Select Asset Directory... to pick one.\n"
                     "No game files? Run tarvane-demo-world ~/tarvane-demo\n"
                     "to write a demo world, then pick that folder.";
        return;
    }
    // The path is filled in last, because in a chain of arg calls a %1 inside it would be taken
    // for a place still to fill.
    m_hintText = QString("No zone entered.\n"
                         "Choose File > Go to... (%1) to enter one.\n"
                         "%2 zone%3 found in %4")
                     .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText))
                     .arg(found)
                     .arg(found == 1 ? "" : "s")
                     .arg(m_game->assetPath());
}

// The answer dates from the last draw, so a caller has to paint a frame before asking.
QString ZoneScene::pendingContent() const
{
    return m_pending;
}

void ZoneScene::setThirdPerson(float distance)
{
    Camera *camera = m_zone->camera();
    camera->setCameraDistance(distance);
    camera->setLookPitch(-15.0f);
}

void ZoneScene::buildLocText()
{
    QStringList lines;
    if (m_game->client()) {
        // Until the server tells them, the player's hit points are unknown rather than 0.
        const QString hp = m_player->maxHP() > 0
                               ? QString("%1/%2").arg(m_player->currentHP()).arg(m_player->maxHP())
                               : QString::fromUtf8("\u2013");
        lines.append(QString("%1 (HP: %2)").arg(m_player->name(), hp));
    }
    const vec3 &loc = m_player->location();
    lines.append(QString("%1 %2 %3 @ %4")
                     .arg(double(loc.x), 0, 'f', 2)
                     .arg(double(loc.y), 0, 'f', 2)
                     .arg(double(loc.z), 0, 'f', 2)
                     .arg(headingInCircle(m_player->heading()), 0, 'f', 2));
    // Region 0 adds no line.
    const unsigned region = m_zone->terrain()->currentRegionID();
    if (region != 0)
        lines.append(QString("Current region: %1").arg(region));
    if (m_game->hasFlag(ShowSoundTriggers)) {
        QVector<SoundTrigger *> triggers;
        m_zone->currentSoundTriggers(triggers);
        for (const SoundTrigger *trigger : qAsConst(triggers)) {
            const SoundEntry &entry = trigger->entry();
            lines.append(QString("Sound Trigger %1 (%2-%3)")
                             .arg(entry.triggerId)
                             .arg(entry.soundId1)
                             .arg(entry.soundId2));
        }
    }
    m_locText = lines.join("\n");
}

// Needs the projection that update has just stored. Names go with their bodies: with characters
// hidden there are no tags either.
void ZoneScene::buildTags()
{
    if (!m_game->hasFlag(ShowCharacters))
        return;
    const ZoneActors *actors = m_zone->actors();
    const Frustum &frustum = m_zone->camera()->frustum();
    const matrix4 camera = frustum.camera();
    const matrix4 &projection = m_renderContext->matrix(RenderContext::Projection);
    const int width = m_renderContext->width();
    const int height = m_renderContext->height();
    for (const CharacterActor *actor : actors->visibleActors()) {
        // A name floats over a body, never over empty ground.
        CharacterTag tag;
        if (actors->isDrawn(actor) && makeTag(actor->name(), actor->tagPos(), frustum.eye(), camera,
                                              projection, width, height, tag))
            m_tags.append(tag);
    }
}

bool ZoneScene::makeTag(const QString &name, const vec3 &p, const vec3 &eye, const matrix4 &camera,
                        const matrix4 &projection, int width, int height, CharacterTag &tag)
{
    // The fourth root of the squared distance makes the size fall with the square root of the
    // distance: 20 points at distance 25, 10 points at 100.
    const float size = 100.0f * std::pow((p - eye).lengthSquared(), -0.25f);
    // Written as a negated comparison so that a size that is not a number is refused as well.
    if (!(size >= MIN_TAG_SIZE))
        return false;
    const vec4 clip = transform(projection * camera, vec4(p.x, p.y, p.z, 1.0f));
    // Behind the camera the perspective division would mirror the tag onto the screen.
    if (clip.w <= 0.0f)
        return false;
    // Beyond 1 the point lies past the far plane. The sides are not tested, so a tag can land
    // partly or wholly outside the view.
    const float depth = clip.z / clip.w;
    if (depth > 1.0f)
        return false;
    tag.text = name;
    // Maps -1 to 1 onto the view's pixels, with y turned over because widget rows count from the
    // top. In a view of 800 by 600, (0.5, 0.5) becomes (600, 150).
    tag.x = (double(clip.x / clip.w) + 1.0) * 0.5 * width;
    tag.y = (1.0 - double(clip.y / clip.w)) * 0.5 * height;
    tag.size = size;
    return true;
}

void ZoneScene::addText(const QString &text, const QFont &font, Qt::GlobalColor color, double x,
                        double y)
{
    // x and y are the top left corner. The size is measured with no flags, so line breaks in the
    // text count and a block gets its full height.
    TextElement element;
    element.text = text;
    element.font = font;
    element.color = color;
    element.rect = QRectF(QPointF(x, y), QFontMetricsF(font).size(0, text));
    m_textElements.append(element);
}

void ZoneScene::layoutText()
{
    if (!m_hintText.isEmpty()) {
        const QSizeF size = QFontMetricsF(m_locFont).size(0, m_hintText);
        addText(m_hintText, m_locFont, Qt::white, (m_renderContext->width() - size.width()) * 0.5,
                (m_renderContext->height() - size.height()) * 0.5);
    }
    if (!m_locText.isEmpty()) {
        // The width is that of the widest line, which keeps the whole block 10 pixels from the
        // right edge.
        const double width = QFontMetricsF(m_locFont).size(0, m_locText).width();
        addText(m_locText, m_locFont, Qt::white, m_renderContext->width() - width - 10.0, 5.0);
    }
    if (m_game->log())
        layoutLog();
    // Tags hold their centre, so half the measured size is taken off to get the corner that
    // addText expects.
    for (const CharacterTag &tag : qAsConst(m_tags)) {
        QFont font;
        font.setBold(true);
        font.setPointSizeF(tag.size);
        const QSizeF size = QFontMetricsF(font).size(0, tag.text);
        addText(tag.text, font, Qt::blue, tag.x - size.width() * 0.5, tag.y - size.height() * 0.5);
    }
}

// Counts from the newest line, the last, backwards, and stops at the first that would pass the
// limit. For a height of 200 the limit is 80: lines of 16 pixels with gaps of 4 end at 16, 36, 56
// and 76, the fifth would end at 96, so 4 are kept. Below a height of 40 the limit is negative or
// 0 and no line fits.
int ZoneScene::fittingLogLines(const QVector<int> &lineHeights, int viewportHeight)
{
    const int limit = viewportHeight / 2 - 20;
    int h = 0;
    int kept = 0;
    for (int i = lineHeights.size() - 1; i >= 0; i--) {
        h += lineHeights[i];
        if (h > limit)
            break;
        h += 4;
        kept++;
    }
    return kept;
}

void ZoneScene::layoutLog()
{
    const QVector<QString> lines = m_game->log()->lines();
    const QFontMetricsF metrics(m_logFont);
    // Only the lines that can still fit are measured, however long the log grows.
    const int height = m_renderContext->height();
    QVector<int> heights;
    int total = 0;
    // Measuring goes on until the whole height is passed, well over the half that fittingLogLines
    // allows, so no line that fits is left out. Prepending keeps the oldest first, as that
    // function expects.
    for (int i = lines.size() - 1; i >= 0 && total <= height; i--) {
        const int h = int(std::ceil(metrics.size(0, lines[i]).height()));
        heights.prepend(h);
        total += h + 4;
    }
    const int kept = fittingLogLines(heights, height);
    if (kept == 0)
        return;
    QString text;
    // The heights cover only the tail of the log, but both lists end with the newest line, so the
    // count applies from the end.
    for (int i = lines.size() - kept; i < lines.size(); i++)
        text += lines[i] + "\n";
    addText(text, m_logFont, Qt::white, 10.0, height / 2 + 10.0);
}

void ZoneScene::draw()
{
    const vec4 clearColor = m_zone->isLoaded() || m_zone->isLoading()
                                ? m_zone->info().fogColor
                                : vec4(0.4f, 0.4f, 0.6f, 0.1f);
    // A refused frame is still ended, which undoes what beginFrame pushed.
    if (!m_renderContext->beginFrame(clearColor)) {
        m_renderContext->endFrame();
        m_pending = "a frame the renderer accepts";
        return;
    }
    drawFrame();
    m_renderContext->endFrame();
    // Requests raised by F10 to F12 last for one accepted frame. A refused frame has returned
    // above, so they stay raised for the next.
    m_game->setFlag(DumpVisibleCharacters | FrameRequest2 | FrameRequest3, false);
}

// Every way out leaves m_pending up to date: it names what the frame is waiting for, and only a
// frame in which the zone was drawn can leave it empty.
void ZoneScene::drawFrame()
{
    if (!m_zone->isLoaded()) {
        m_pending = "the zone";
        if (m_zone->isLoading()) {
            drawLoadingSky();
            uploadWhileLoading();
        }
        return;
    }
    // Loaded, but the zone server has not let the player in yet.
    if (!playerInZone()) {
        m_pending = "the player";
        // Added directly to the elements, which the next update clears, so each waiting frame has
        // to add it again.
        addText("LOADING, PLEASE WAIT...", m_locFont, Qt::black, 10.0, 10.0);
        return;
    }
    // Each upload is called on its own line, not inside one condition, so that an unfinished
    // terrain does not keep the objects and the sky from advancing in the same frame.
    const bool terrainReady = m_zone->terrain()->upload();
    const bool objectsReady = m_zone->objects()->upload();
    ZoneSky *sky = m_game->sky();
    const bool skyReady = !sky || sky->upload();
    const bool ready = (terrainReady || !m_game->hasFlag(ShowTerrain)) &&
                       (objectsReady || !m_game->hasFlag(ShowObjects)) &&
                       (skyReady || !m_game->hasFlag(ShowSky));
    if (ready) {
        m_staticProgram->setLightingMode(RenderProgram::LightingMode(m_lightingMode));
        m_zone->draw(m_staticProgram, m_actorProgram);
        // The zone is already drawn at this point. Missing character models do not hold it back;
        // they only keep the frame from counting as complete, and naming the first one is enough
        // for that.
        m_pending.clear();
        if (m_game->hasFlag(ShowCharacters)) {
            const ZoneActors *actors = m_zone->actors();
            for (const CharacterActor *actor : actors->visibleActors()) {
                // In first person the frame has no player model to wait for.
                if (actor == m_player && actors->isFirstPerson())
                    continue;
                const CharacterModel *model = actor->model();
                if (model && model->state() != Uploaded) {
                    m_pending = QString("the model of %1").arg(actor->name());
                    break;
                }
            }
        }
        return;
    }
    m_pending = !terrainReady ? "the terrain" : !objectsReady ? "the objects" : "the sky";
    addText("LOADING, PLEASE WAIT...", m_locFont, Qt::black, 10.0, 10.0);
}

// The terrain and the objects are built before the rest of the zone is read; their upload
// need not wait for it.
void ZoneScene::uploadWhileLoading()
{
    QElapsedTimer spent;
    spent.start();
    // The time is checked between steps, so a single long step can run past the limit.
    for (int step = 0; step < LOADING_UPLOAD_STEPS && spent.elapsed() < LOADING_UPLOAD_MS; step++) {
        // The terrain's result is stored first so that the objects get their step even while the
        // terrain is unfinished; the loop ends early once both are done.
        const bool terrainUploaded = m_zone->terrain()->upload();
        if (m_zone->objects()->upload() && terrainUploaded)
            return;
    }
}

// What the zone shows of itself before it has loaded: the sky, without fog.
void ZoneScene::drawLoadingSky()
{
    ZoneSky *sky = m_game->sky();
    // The upload is tested last, so it takes a step only when the sky could be shown, and until it
    // has finished nothing is drawn.
    if (!sky || !m_staticProgram || !m_game->hasFlag(ShowSky) || !sky->upload())
        return;
    // Zone::draw is not involved here, so the light, material map and fog are set explicitly
    // instead of being left as an earlier frame had them.
    m_renderContext->setCurrentProgram(m_staticProgram);
    m_staticProgram->setLightingMode(RenderProgram::LightingMode(m_lightingMode));
    m_staticProgram->setAmbientLight(vec4(0.4f, 0.4f, 0.4f, 1.0f));
    m_staticProgram->setMaterialMap(nullptr, nullptr);
    m_staticProgram->setFogParams(FogParams());
    sky->draw(m_staticProgram, m_zone);
}

void ZoneScene::keyPressEvent(QKeyEvent *e)
{
    // A held key acts once: auto-repeated presses and releases are ignored.
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    // Outside the zone the movement keys below are still accepted, but the player is not touched.
    const bool inZone = playerInZone();
    if (inZone && (e->key() == Qt::Key_Shift || (e->modifiers() & Qt::ShiftModifier)))
        m_player->setWalking(!m_player->isWalking());
    const int key = e->key();
    if (inZone && m_game->client() &&
        (key == Qt::Key_W || key == Qt::Key_S || key == Qt::Key_A || key == Qt::Key_D))
        m_game->client()->stayInZone();
    switch (e->key()) {
    case Qt::Key_W:
        if (inZone)
            m_player->setMovementStraight(1);
        break;
    case Qt::Key_S:
        if (inZone)
            m_player->setMovementStraight(-1);
        break;
    case Qt::Key_A:
        if (inZone)
            m_player->setMovementSideways(1);
        break;
    case Qt::Key_D:
        if (inZone)
            m_player->setMovementSideways(-1);
        break;
    case Qt::Key_F10:
        m_game->setFlag(DumpVisibleCharacters, true);
        break;
    case Qt::Key_F11:
        m_game->setFlag(FrameRequest2, true);
        break;
    case Qt::Key_F12:
        m_game->setFlag(FrameRequest3, true);
        break;
    // Already handled above the switch; the case only keeps the key from being ignored.
    case Qt::Key_Shift:
        break;
    // On the press: the release of the Return that sent a line must not open the next one.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showTextInputDialog();
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
}

void ZoneScene::keyReleaseEvent(QKeyEvent *e)
{
    if (e->isAutoRepeat()) {
        e->accept();
        return;
    }
    const bool inZone = playerInZone();
    switch (e->key()) {
    case Qt::Key_W:
    case Qt::Key_S:
        if (inZone)
            m_player->setMovementStraight(0);
        break;
    case Qt::Key_A:
    case Qt::Key_D:
        if (inZone)
            m_player->setMovementSideways(0);
        break;
    // Jumping, like G and F9 below, acts on the release; the press of these keys falls to the
    // default in keyPressEvent and is ignored.
    case Qt::Key_Space:
    case Qt::Key_E:
        if (inZone)
            m_player->jump();
        break;
    case Qt::Key_G:
        m_game->toggleFlag(PlayerGravity);
        break;
    // A debug key, out of the way of play: a frozen frustum hides what is behind the player.
    case Qt::Key_F9:
        if (m_game->hasFlag(FrustumIsFrozen))
            m_game->unFreezeFrustum();
        else
            m_game->freezeFrustum();
        break;
    // Return acts on the press, so its release is accepted and does nothing.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        e->ignore();
        return;
    }
    e->accept();
}

void ZoneScene::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::RightButton || !playerInZone()) {
        e->ignore();
        return;
    }
    // The drag is measured from these starting values, not from the previous move, so a move event
    // that gets lost leaves no error behind.
    m_dragging = true;
    m_pressX = e->pos().x();
    m_pressY = e->pos().y();
    m_startHeading = m_player->heading();
    m_startPitch = m_zone->camera()->lookPitch();
    e->accept();
}

void ZoneScene::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::RightButton) {
        e->ignore();
        return;
    }
    // Not tied to the player being in the zone, so a drag also ends when the player has left it
    // meanwhile.
    m_dragging = false;
    e->accept();
}

void ZoneScene::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragging) {
        e->ignore();
        return;
    }
    // One pixel is one degree. The heading is not wrapped: dragging 20 pixels left from 350 gives
    // 370, which the readout shows as 10.00. The pitch is held within its limits instead.
    m_player->setHeading(m_startHeading + float(m_pressX - e->pos().x()));
    const float pitch = m_startPitch + float(m_pressY - e->pos().y());
    m_zone->camera()->setLookPitch(std::clamp(pitch, -MAX_LOOK_PITCH, MAX_LOOK_PITCH));
    e->accept();
}

void ZoneScene::wheelEvent(QWheelEvent *e)
{
    if (!playerInZone()) {
        e->ignore();
        return;
    }
    Camera *camera = m_zone->camera();
    // A usual wheel notch is 120 units, which makes a step of 1.2. The distance stops at 0: from
    // 1.0, one notch in gives 0, not -0.2.
    const float delta = float(e->angleDelta().y()) * 0.01f;
    camera->setCameraDistance(std::max(0.0f, camera->cameraDistance() - delta));
    e->accept();
}
