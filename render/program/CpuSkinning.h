#ifndef TARVANE_RENDER_PROGRAM_CPUSKINNING_H
#define TARVANE_RENDER_PROGRAM_CPUSKINNING_H

class BonePalette;
class MeshBuffer;

// Skins a mesh in its own vertex buffer object for drivers whose vertex stage cannot, and puts
// the bind pose back after the draw. Buffers without a vertex buffer object, or without the
// bind pose in main memory to restore it from, are drawn unskinned.
class CpuSkinning
{
public:
    static void skin(const MeshBuffer *buffer, const BonePalette &bones);
    static void restore(const MeshBuffer *buffer);
};

#endif
