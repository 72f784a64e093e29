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

// A load's files are read and decoded on other threads, whose heaps keep the pages of what an
// upload frees among the blocks that stay; this hands every free page back to the system, on
// a thread of the pool, one hand-back at a time.
void returnFreedMemory();

#endif
