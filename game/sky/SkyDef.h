#ifndef TARVANE_GAME_SKY_SKYDEF_H
#define TARVANE_GAME_SKY_SKYDEF_H

class WLDMesh;

// The one or two layers of one sky; the meshes belong to the sky object.
struct SkyDef
{
    WLDMesh *layer1 = nullptr;
    WLDMesh *layer2 = nullptr;
};

#endif
