#ifndef TARVANE_GAME_PACK_GAMEUPDATE_H
#define TARVANE_GAME_PACK_GAMEUPDATE_H

// One frame of the world, passed down by value.
struct GameUpdate
{
    // Seconds of world time.
    double currentTime = 0.0;
    double sinceLastUpdate = 0.0;
};

#endif
