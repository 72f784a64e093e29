#ifndef TARVANE_RENDER_UPLOADSTATE_H
#define TARVANE_RENDER_UPLOADSTATE_H

// Progress of a material array towards the GPU.
enum UploadState
{
    UploadIdle = 0,
    UploadDecoding = 1,
    UploadWaiting = 2,
    UploadComplete = 3
};

#endif
