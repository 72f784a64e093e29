#ifndef TARVANE_GAME_CORE_GAMEFLAGS_H
#define TARVANE_GAME_CORE_GAMEFLAGS_H

#include <cstdint>

// Display and simulation switches that the user interface toggles and the world reads. A value
// of this type may hold any combination of the bits.
enum GameFlags : uint32_t
{
    ShowTerrain = 0x1,
    ShowObjects = 0x2,
    ShowCharacters = 0x4,
    ShowFog = 0x8,
    ShowSky = 0x10,
    CullObjects = 0x20,
    ShowSoundTriggers = 0x40,
    FrustumIsFrozen = 0x80,
    FlyMode = 0x100,
    PlayerGravity = 0x200,
    SpawnGravity = 0x400,
    ShowCapsule = 0x800,
    GPUSkinning = 0x1000,
    Lighting = 0x2000,
    // One-frame requests, set by the scene and cleared after the frame.
    DumpVisibleCharacters = 0x20000000,
    FrameRequest2 = 0x40000000,
    FrameRequest3 = 0x80000000,
    DefaultGameFlags = 0x123F
};

inline GameFlags operator|(GameFlags a, GameFlags b)
{
    return GameFlags(uint32_t(a) | uint32_t(b));
}

inline GameFlags operator&(GameFlags a, GameFlags b)
{
    return GameFlags(uint32_t(a) & uint32_t(b));
}

inline GameFlags operator^(GameFlags a, GameFlags b)
{
    return GameFlags(uint32_t(a) ^ uint32_t(b));
}

inline GameFlags operator~(GameFlags a)
{
    return GameFlags(~uint32_t(a));
}

#endif
