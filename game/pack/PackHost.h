#ifndef TARVANE_GAME_PACK_PACKHOST_H
#define TARVANE_GAME_PACK_PACKHOST_H

#include <QList>

class CharacterPack;
class GamePacks;
class RenderContext;

// What packs need from the game that owns them: the render context that their GPU objects
// live in, the world clock, the registry of shared packs and the current zone's own
// character packs.
class PackHost
{
public:
    virtual ~PackHost() = default;

    virtual RenderContext *renderContext() const = 0;
    // Seconds of world time.
    virtual double currentTime() const = 0;
    virtual GamePacks *packs() const = 0;
    // Searched before the shared packs, in this order.
    virtual QList<CharacterPack *> zoneCharacterPacks() const = 0;
};

#endif
