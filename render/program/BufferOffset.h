#ifndef TARVANE_RENDER_PROGRAM_BUFFEROFFSET_H
#define TARVANE_RENDER_PROGRAM_BUFFEROFFSET_H

#include <cstddef>
#include <cstdint>

// A vertex or index pointer for GL: into client memory at base, or, with a null base, an
// offset into the bound buffer object; without arithmetic on a null pointer.
inline const void *bufferOffset(const void *base, size_t offset)
{
    return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + offset);
}

#endif
