#ifndef TARVANE_RENDER_PROGRAM_DEBUGCUBE_H
#define TARVANE_RENDER_PROGRAM_DEBUGCUBE_H

#include <memory>

class MaterialArray;
class MeshBuffer;
class RenderContext;
struct vec3;

// The translucent box the debug shapes are drawn as: a mesh of twelve triangles between eight
// corners, with one material of one texel.
class DebugCube
{
public:
    explicit DebugCube(RenderContext *context);
    ~DebugCube();
    DebugCube(const DebugCube &) = delete;
    DebugCube &operator=(const DebugCube &) = delete;

    // Corners 0-3 are one face counter-clockwise, 4-7 the opposite face in the same order.
    void fill(const vec3 corners[8]);
    const MeshBuffer *mesh() const { return m_mesh.get(); }
    // Uploads the texel on first use, so needs the GL context current.
    MaterialArray *materials();

private:
    RenderContext *m_context;
    std::unique_ptr<MeshBuffer> m_mesh;
    std::unique_ptr<MaterialArray> m_materials;
};

#endif
