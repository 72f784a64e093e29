#ifndef TARVANE_GAME_MODEL_ASSETLOADSTATE_H
#define TARVANE_GAME_MODEL_ASSETLOADSTATE_H

// Progress of a world asset from main memory to the GPU, polled once per frame.
enum AssetLoadState
{
    Unloaded = 0,
    Loaded = 1,
    Uploading = 2,
    Uploaded = 4
};

#endif
