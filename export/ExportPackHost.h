#ifndef TARVANE_EXPORT_EXPORTPACKHOST_H
#define TARVANE_EXPORT_EXPORTPACKHOST_H

#include "game/pack/GamePacks.h"
#include "game/pack/PackHost.h"

// The packs of one export: no render context, so everything stays in main memory, and a
// clock that stands still.
class ExportPackHost : public PackHost
{
public:
    ExportPackHost() : m_packs(this) {}
    ~ExportPackHost() override { m_packs.clear(); }
    ExportPackHost(const ExportPackHost &) = delete;
    ExportPackHost &operator=(const ExportPackHost &) = delete;

    RenderContext *renderContext() const override { return nullptr; }
    double currentTime() const override { return 0.0; }
    GamePacks *packs() const override { return const_cast<GamePacks *>(&m_packs); }
    QList<CharacterPack *> zoneCharacterPacks() const override { return {}; }

private:
    GamePacks m_packs;
};

#endif
