#ifndef TARVANE_TESTS_SUPPORT_TESTPACKHOST_H
#define TARVANE_TESTS_SUPPORT_TESTPACKHOST_H

#include "game/pack/GamePacks.h"
#include "game/pack/PackHost.h"

#include <QList>

// Stands in for the game: an optional render context, a clock the caller sets, the shared
// packs and a list of zone packs.
class TestPackHost : public PackHost
{
public:
    TestPackHost();
    ~TestPackHost() override;
    TestPackHost(const TestPackHost &) = delete;
    TestPackHost &operator=(const TestPackHost &) = delete;

    RenderContext *renderContext() const override { return context; }
    double currentTime() const override { return time; }
    GamePacks *packs() const override { return const_cast<GamePacks *>(&m_packs); }
    QList<CharacterPack *> zoneCharacterPacks() const override { return zonePacks; }

    RenderContext *context = nullptr;
    double time = 0.0;
    QList<CharacterPack *> zonePacks;

private:
    GamePacks m_packs;
};

#endif
