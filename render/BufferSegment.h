#ifndef TARVANE_RENDER_BUFFERSEGMENT_H
#define TARVANE_RENDER_BUFFERSEGMENT_H

#include <cstdint>

// A run of elements inside a buffer; offset and count are in elements.
struct BufferSegment
{
    uint32_t elementSize = 0;
    uint32_t offset = 0;
    uint32_t count = 0;

    // Bytes.
    uint32_t size() const { return count * elementSize; }
    uint32_t address() const { return offset * elementSize; }
};

#endif
