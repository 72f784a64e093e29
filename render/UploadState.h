#ifndef TARVANE_RENDER_UPLOADSTATE_H
#define TARVANE_RENDER_UPLOADSTATE_H

// Bytes of mesh data or texture layers sent to the GPU per frame, so that no frame stalls on
// a large upload.
constexpr unsigned UPLOAD_STEP_BYTES = 8u << 20;

// Progress of a material array towards the GPU.
enum UploadState
{
    UploadIdle = 0,
    UploadDecoding = 1,
    UploadWaiting = 2,
    UploadComplete = 3
};

#endif
