#include "game/core/Game.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/model/ZoneList.h"
#include "core/stream/LoadBudget.h"
#include "game/actors/ZoneActors.h"
#include "game/camera/Camera.h"
#include "game/client/GameClient.h"
#include "game/credentials/KeychainCredentialStore.h"
#include "game/pack/GamePacks.h"
#include "game/pack/GameUpdate.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "render/AutoTimerStat.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

const char *const ASSET_PATH_KEY = "assetPath";
// What one load may allocate for what its files describe, as "1G" or "512M".
const char *const MEMORY_LIMIT_KEY = "memoryLimit";

} // namespace

Game::Game(Log *log, Launcher *launcher, CredentialStore *credentials, QSettings *settings)
    : m_log(log)
{
    m_settings =
        settings ? settings
                 : new QSettings(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    quint64 memoryLimit = LoadBudget::DEFAULT_LIMIT;
    LoadBudget::parseSize(m_settings->value(MEMORY_LIMIT_KEY).toString(), &memoryLimit);
    LoadBudget::instance().setDefaultLimit(memoryLimit);
    m_timer = new QElapsedTimer();
    m_timer->start();
    m_renderContext = new RenderContext();
    m_zones = new ZoneList();
    updateZones();
    m_packs = new GamePacks(this);
    m_zone = new Zone(this);
    m_credentials = credentials ? credentials : new KeychainCredentialStore();
    m_credentials->setParent(this);
    if (launcher)
        m_client = new GameClient(launcher, this);
}

Game::~Game()
{
    delete m_client;
    m_client = nullptr;
    m_zone->unload();
    delete m_sky;
    m_sky = nullptr;
    m_packs->clear();
    clearStat(m_updateStat);
    delete m_zone;
    delete m_packs;
    delete m_zones;
    delete m_renderContext;
    delete m_timer;
    delete m_settings;
}

void Game::setFlag(GameFlags flag, bool set)
{
    m_flags = set ? (m_flags | flag) : (m_flags & ~flag);
}

void Game::toggleFlag(GameFlags flag)
{
    m_flags = m_flags ^ flag;
}

double Game::currentTime() const
{
    return double(m_timer->nsecsElapsed()) * 1e-9;
}

QList<CharacterPack *> Game::zoneCharacterPacks() const
{
    if (!m_zone)
        return {};
    return m_zone->actors()->characterPacks();
}

void Game::update()
{
    AutoTimerStat timer(m_updateStat, m_renderContext, "Update (ms)", FrameStat::CPUTime);
    const double now = currentTime();
    GameUpdate frame;
    frame.currentTime = now;
    frame.sinceLastUpdate = now - m_lastUpdate;
    m_packs->update(frame);
    if (m_zone)
        m_zone->update(frame);
    m_lastUpdate = now;
}

QString Game::assetPath() const
{
    if (!m_runAssetPath.isEmpty())
        return m_runAssetPath;
    return m_settings->value(ASSET_PATH_KEY).toString();
}

void Game::setAssetPath(QString path)
{
    m_runAssetPath.clear();
    m_settings->setValue(ASSET_PATH_KEY, path);
    updateZones();
}

void Game::useAssetPathForThisRun(QString path)
{
    m_runAssetPath = path;
    updateZones();
}

void Game::updateZones()
{
    QVector<ZoneInfo> list;
    ZoneInfo blank;
    blank.clear();
    list.append(blank);

    const QString path = assetPath();
    // An empty path would name the working directory.
    const QDir dir(path);
    if (!path.isEmpty() && dir.exists()) {
        for (int i = 0; i < ZoneInfo::totalZones(); i++) {
            ZoneInfo info;
            if (!info.findByIndex(i))
                continue;
            if (!QFileInfo(dir.filePath(QString("%1.s3d").arg(info.shortName))).isFile())
                continue;
            if (info.longName.startsWith("The "))
                info.longName.remove(0, 4);
            list.append(info);
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const ZoneInfo &a, const ZoneInfo &b) { return a.longName < b.longName; });

    m_zones->clear();
    for (const ZoneInfo &info : list)
        m_zones->append(info);
}

bool Game::loadSky(QString assetDir)
{
    ZoneSky *sky = new ZoneSky(this);
    if (!sky->load(assetDir)) {
        delete sky;
        return false;
    }
    delete m_sky;
    m_sky = sky;
    return true;
}

void Game::freezeFrustum()
{
    if (hasFlag(FrustumIsFrozen))
        return;
    m_zone->camera()->freezeFrustum();
    setFlag(FrustumIsFrozen, true);
}

void Game::unFreezeFrustum()
{
    setFlag(FrustumIsFrozen, false);
}

void Game::clear()
{
    m_zone->unload();
    delete m_sky;
    m_sky = nullptr;
    m_packs->clear();
    clearStat(m_updateStat);
}

void Game::clearBuffer(MeshBuffer *&buffer)
{
    if (!buffer)
        return;
    buffer->clear(m_renderContext);
    delete buffer;
    buffer = nullptr;
}

void Game::clearMaterials(MaterialArray *materials)
{
    if (materials)
        materials->clear(m_renderContext);
}

void Game::clearStat(FrameStat *&stat)
{
    if (!stat)
        return;
    m_renderContext->deleteStat(stat);
    stat = nullptr;
}

void Game::clearFence(void *&fence)
{
    if (!fence)
        return;
    m_renderContext->deleteFence(fence);
    fence = nullptr;
}

void Game::drawBuiltinObject(MeshData *mesh, RenderProgram *program)
{
    if (!mesh || !program || !m_renderContext->isValid())
        return;
    MeshBuffer *buffer = m_packs->builtinOjectBuffer();
    if (!buffer)
        return;
    if (buffer->vertexBuffer == 0)
        buffer->upload(m_renderContext);
    buffer->matGroups.clear();
    buffer->addMaterialGroups(mesh);
    program->beginDrawMesh(buffer, m_packs->builtinMaterials(), nullptr, 0);
    program->drawMesh();
    program->endDrawMesh();
}
