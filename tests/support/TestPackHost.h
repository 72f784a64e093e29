#ifndef TARVANE_TESTS_SUPPORT_TESTPACKHOST_H
#define TARVANE_TESTS_SUPPORT_TESTPACKHOST_H

#include "game/actors/ZoneActors.h"
#include "game/pack/GamePacks.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"

#include <QList>
#include <QVariantMap>

#include <memory>

// Stands in for the game, for packs and for a zone: an optional render context, a clock the
// test sets, the shared packs, a list of zone packs, and the flags, the user's zone values
// (by short name, each a map of keys), the sky and the sink that the test chooses. Once the
// zone is made, the zone packs are its own.
class TestPackHost : public ZoneHost
{
public:
    TestPackHost();
    ~TestPackHost() override;
    TestPackHost(const TestPackHost &) = delete;
    TestPackHost &operator=(const TestPackHost &) = delete;

    RenderContext *renderContext() const override { return context; }
    double currentTime() const override { return time; }
    GamePacks *packs() const override { return const_cast<GamePacks *>(&m_packs); }
    QList<CharacterPack *> zoneCharacterPacks() const override
    {
        return m_zone ? m_zone->actors()->characterPacks() : zonePacks;
    }
    GameFlags flags() const override { return gameFlags; }
    const vec3 &gravity() const override { return fall; }
    float minDistanceToShowCharacter() const override { return firstPersonDistance; }
    QVariantMap userZoneValues(const QString &shortName) const override
    {
        return zoneValues.value(shortName).toMap();
    }
    ZoneSky *sky() const override { return zoneSky; }
    PlayerUpdateSink *playerUpdates() const override { return sink; }

    void setFlag(GameFlags flag, bool set)
    {
        gameFlags = set ? (gameFlags | flag) : (gameFlags & ~flag);
    }

    // Made on first use; it goes before the packs.
    Zone *zone()
    {
        if (!m_zone)
            m_zone = std::make_unique<Zone>(this);
        return m_zone.get();
    }

    RenderContext *context = nullptr;
    double time = 0.0;
    QList<CharacterPack *> zonePacks;
    GameFlags gameFlags = DefaultGameFlags;
    vec3 fall = vec3(0.0f, 0.0f, -1.0f);
    float firstPersonDistance = 1.0f;
    QVariantMap zoneValues;
    ZoneSky *zoneSky = nullptr;
    PlayerUpdateSink *sink = nullptr;

private:
    GamePacks m_packs;
    std::unique_ptr<Zone> m_zone;
};

#endif
