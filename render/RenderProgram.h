#ifndef TARVANE_RENDER_RENDERPROGRAM_H
#define TARVANE_RENDER_RENDERPROGRAM_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "render/FogParams.h"
#include "render/MeshDataGL2.h"
#include "render/program/BonePalette.h"
#include "render/program/DebugCube.h"
#include "render/program/InstanceAttributes.h"
#include "render/program/ProgramUniforms.h"
#include "render/program/ShaderProgram.h"
#include "render/program/SlotWindow.h"
#include "render/program/VertexAttributes.h"

#include <QString>
#include <QVarLengthArray>

#include <cstdint>
#include <functional>

class AABox;
class BoneTransform;
class Frustum;
class Material;
class MaterialArray;
class MaterialMap;
class MeshBuffer;
class RenderContext;
struct BufferSegment;
struct MaterialGroup;

// Draws mesh buffers with material arrays through one linked GLSL program. Meshes with bones
// are skinned on the CPU by this class, in the shader by its subclasses.
class RenderProgram
{
public:
    enum LightingMode
    {
        NO_LIGHTING = 0,
        BAKED_LIGHTING = 1,
        DEBUG_VERTEX_COLOR = 2,
        DEBUG_TEX_FACTOR = 3,
        DEBUG_DIFFUSE = 4
    };

    static const int MAX_BONES = BonePalette::MAX_BONES;
    static const int SLOT_MAP_SIZE = SlotWindow::SIZE;
    // Colour bases of drawMeshInstances that are not elements of the buffer's colours.
    static constexpr int32_t VERTEX_COLORS = InstanceAttributes::VERTEX_COLORS;
    static constexpr int32_t NO_COLORS = -2;

    explicit RenderProgram(RenderContext *ctx);
    virtual ~RenderProgram();
    RenderProgram(const RenderProgram &) = delete;
    RenderProgram &operator=(const RenderProgram &) = delete;

    // Compiles and links the two source files; false when already linked.
    bool load(QString vertexFile, QString fragmentFile);
    bool loaded() const { return m_shader.linked(); }
    bool current() const { return m_shader.current(); }
    unsigned program() const { return m_shader.name(); }

    int drawCalls() const { return m_drawCalls; }
    int textureBinds() const { return m_textureBinds; }
    void resetFrameStats();

    void setModelViewMatrix(const matrix4 &m);
    void setProjectionMatrix(const matrix4 &m);
    void setAmbientLight(vec4 light);
    void setLightingMode(LightingMode mode);
    void setFogParams(const FogParams &fog);
    void setMaterialMap(MaterialArray *array, MaterialMap *map);
    void setBoneTransforms(const BoneTransform *bones, int count);
    // Lighting mode, ambient light and fog as the other program has them, for a program that
    // takes over part of its drawing.
    void copyUniforms(const RenderProgram &other);

    // Whether drawMeshInstances can draw the buffer's meshes: the program reads instance data
    // and the buffer's colours fit into a buffer texture.
    bool drawsInstancesOf(const MeshBuffer *buffer) const;

    virtual void beginDrawMesh(const MeshBuffer *buffer, MaterialArray *materials,
                               const BoneTransform *bones, unsigned boneCount);
    virtual void drawMesh();
    // Instance j uses matrices[j] and, when colorSegments is given, the colours colorSegments[j].
    virtual void drawMeshBatch(const matrix4 *matrices, const BufferSegment *colorSegments,
                               unsigned count);
    // Each material group of the mesh once for all count instances: instance j is placed by
    // matrices[j] and coloured from colorBases[j], the element of the buffer's colours that the
    // vertex at index 0 would have, VERTEX_COLORS or NO_COLORS; all VERTEX_COLORS when
    // colorBases is null. Only when drawsInstancesOf the buffer.
    void drawMeshInstances(const matrix4 *matrices, const int32_t *colorBases, unsigned count);
    virtual void endDrawMesh();

    void drawBox(const AABox &box);
    void drawFrustum(const Frustum &frustum);

protected:
    // Capability checks after linking.
    virtual bool init();
    virtual void beginSkinMesh();
    virtual void endSkinMesh();

    void beginApplyMaterial(Material *material);
    void endApplyMaterial(MaterialArray *array, Material *material);
    void drawMaterialGroup(const MaterialGroup &group);

    RenderContext *m_context;
    ShaderProgram m_shader;
    VertexAttributes m_attributes;
    ProgramUniforms m_uniforms;
    BonePalette m_bones;
    MeshDataGL2 m_meshData;
    int m_drawCalls = 0;
    int m_textureBinds = 0;
    bool m_projectionSet = false;
    bool m_blendEnabled = false;
    bool m_blending = false;
    bool m_blendStateKnown = false;
    LightingMode m_lightingMode = NO_LIGHTING;
    vec4 m_ambientLight;
    FogParams m_fog;

private:
    struct KeptGroup
    {
        const MaterialGroup *group;
        // The material drawn: the one the group's slot maps to, when slots are mapped.
        Material *material;
        int window;
    };
    using KeptGroups = QVarLengthArray<KeptGroup, 64>;

    // The groups of the mesh being drawn that have a material, window by window; shared when
    // they all use one texture.
    void keepGroups(KeptGroups &kept, bool &shared) const;
    // Adjacent groups of one window as one run each.
    static void mergeRuns(const KeptGroups &kept, int start, int end,
                          QVarLengthArray<MaterialGroup, 64> &runs);
    void beginInstances(const matrix4 *matrices, const int32_t *colorBases, unsigned count);
    void endInstances();
    void drawInstancedGroup(const MaterialGroup &group, unsigned count);
    // Applies the kept groups' materials and slot windows and hands each window's draws to
    // draw: the merged runs of a window when the groups share one material, else each group.
    void drawKeptGroups(const KeptGroups &kept, bool shared, MaterialArray *array,
                        const std::function<void(const MaterialGroup *, int)> &draw);
    // Client-side indices, the buffer's index buffer object, or none.
    void bindIndices(const MeshBuffer *buffer);
    void applyBlending();
    void drawCube();

    SlotWindow m_slots;
    InstanceAttributes m_instances;
    DebugCube m_cube;
};

#endif
