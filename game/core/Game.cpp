/*
 * Ties the user's settings, the zone list and the optional network client to the world that the
 * base class owns. The constructor opens the settings first, since the memory limit and the asset
 * path are read from them, and creates the client last. The zone list is rebuilt at start and
 * whenever the asset path changes. Each update reads the clock once and hands the same frame times
 * first to the packs, then to the zone.
 */
#include "game/core/Game.h"

#include "core/catalogue/ZoneInfo.h"
#include "core/model/ZoneList.h"
#include "core/stream/LoadBudget.h"
#include "game/camera/Camera.h"
#include "game/client/GameClient.h"
#include "game/credentials/KeychainCredentialStore.h"
#include "game/pack/GamePacks.h"
#include "game/pack/GameUpdate.h"
#include "game/zone/Zone.h"
#include "render/AutoTimerStat.h"

#include <QDir>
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
    m_zones = new ZoneList();
    updateZones();
    m_credentials = credentials ? credentials : new KeychainCredentialStore();
    // As a child object the store is freed by QObject after the destructor body, so it outlives
    // the client.
    m_credentials->setParent(this);
    if (launcher)
        m_client = new GameClient(launcher, this);
}

Game::~Game()
{
    // The client goes first and its pointer is nulled, so playerUpdates() returns null while the
    // zone is unloaded below.
    delete m_client;
    m_client = nullptr;
    // While the game is whole: the zone's signals reach handlers that may ask it.
    clear();
    delete m_zones;
    delete m_settings;
}

QVariantMap Game::userZoneValues(const QString &shortName) const
{
    QVariantMap values;
    if (shortName.isEmpty() || !m_settings->childGroups().contains(shortName))
        return values;
    // The settings object is shared, so the group must be closed again: left open, "assetPath"
    // would be looked up inside the zone's group.
    m_settings->beginGroup(shortName);
    for (const QString &key : m_settings->childKeys())
        values.insert(key, m_settings->value(key));
    m_settings->endGroup();
    return values;
}

PlayerUpdateSink *Game::playerUpdates() const
{
    return m_client;
}

void Game::update()
{
    AutoTimerStat timer(m_updateStat, renderContext(), "Update (ms)", FrameStat::CPUTime);
    const double now = currentTime();
    GameUpdate frame;
    frame.currentTime = now;
    // m_lastUpdate starts at 0 and the clock at construction, so a first update after 2.5 s
    // reports 2.5 s.
    frame.sinceLastUpdate = now - m_lastUpdate;
    packs()->update(frame);
    zone()->update(frame);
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
    // Otherwise the run's path would go on hiding the newly stored one in assetPath().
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
    // The blank entry is added before the directory check, so the list has one entry even without
    // assets.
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
            // "The Arena" is listed, and sorted, as "Arena".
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

void Game::freezeFrustum()
{
    // A second call while frozen must not replace the frustum already captured.
    if (hasFlag(FrustumIsFrozen))
        return;
    zone()->camera()->freezeFrustum();
    setFlag(FrustumIsFrozen, true);
}

void Game::unFreezeFrustum()
{
    setFlag(FrustumIsFrozen, false);
}

void Game::clear()
{
    releaseWorld();
    clearStat(m_updateStat);
}
