/*
 * Creates, owns and tears down what a single zone needs, passing itself as host to the packs, the
 * zone and the sky. The render context is made before the packs and the zone and deleted after
 * them.
 */
#include "game/core/LocalZoneHost.h"

#include "game/actors/ZoneActors.h"
#include "game/pack/GamePacks.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/Zone.h"
#include "render/RenderContext.h"

LocalZoneHost::LocalZoneHost()
{
    m_timer.start();
    m_renderContext = new RenderContext();
    m_packs = new GamePacks(this);
    m_zone = new Zone(this);
}

LocalZoneHost::~LocalZoneHost()
{
    releaseWorld();
    delete m_zone;
    delete m_packs;
    delete m_renderContext;
}

double LocalZoneHost::currentTime() const
{
    return double(m_timer.nsecsElapsed()) * 1e-9;
}

QList<CharacterPack *> LocalZoneHost::zoneCharacterPacks() const
{
    // Still null while the packs and the zone are being constructed, as the zone is the
    // constructor's last step.
    if (!m_zone)
        return {};
    return m_zone->actors()->characterPacks();
}

void LocalZoneHost::setFlag(GameFlags flag, bool set)
{
    m_flags = set ? (m_flags | flag) : (m_flags & ~flag);
}

void LocalZoneHost::toggleFlag(GameFlags flag)
{
    m_flags = m_flags ^ flag;
}

bool LocalZoneHost::loadSky(const QString &assetDir)
{
    // Loaded into a separate object, so that a failure leaves m_sky untouched.
    ZoneSky *sky = new ZoneSky(this);
    if (!sky->load(assetDir)) {
        delete sky;
        return false;
    }
    delete m_sky;
    m_sky = sky;
    return true;
}

void LocalZoneHost::releaseWorld()
{
    m_zone->unload();
    delete m_sky;
    m_sky = nullptr;
    m_packs->clear();
}
