#ifndef TARVANE_RENDER_RENDERPROGRAM_H
#define TARVANE_RENDER_RENDERPROGRAM_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "render/FogParams.h"
#include "render/MaterialMap.h"
#include "render/MeshDataGL2.h"

#include <QString>
#include <QVarLengthArray>
#include <QVector>

#include <cstdint>
#include <functional>

class AABox;
class BoneTransform;
class Frustum;
class Material;
class MaterialArray;
class MeshBuffer;
class RenderContext;
struct BufferSegment;
struct MaterialGroup;

// One linked GLSL program and what it needs to draw mesh buffers with material arrays.
// Meshes with bones are skinned on the CPU by this class, in the shader by its subclasses.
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

    static const int MAX_BONES = 256;
    // Entries of the vertex stage's slot table; meshes with more slots are drawn in windows of
    // this many slots, the table holding the window of the group being drawn.
    static const int SLOT_MAP_SIZE = 256;
    // Colour bases of drawMeshInstances that are not elements of the buffer's colours.
    static constexpr int32_t VERTEX_COLORS = -1;
    static constexpr int32_t NO_COLORS = -2;

    explicit RenderProgram(RenderContext *ctx);
    virtual ~RenderProgram();
    RenderProgram(const RenderProgram &) = delete;
    RenderProgram &operator=(const RenderProgram &) = delete;

    // Compiles and links the two source files; false when already linked.
    bool load(QString vertexFile, QString fragmentFile);
    bool loaded() const { return m_program != 0; }
    bool current() const;
    unsigned program() const { return m_program; }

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
    enum AttributeID
    {
        A_POSITION = 0,
        A_NORMAL = 1,
        A_TEX_COORDS = 2,
        A_COLOR = 3,
        A_BONE_INDEX = 4,
        A_MODELVIEW_MATRIX = 5,
        A_COLOR_BASE = 6,
        A_MAX = 7
    };

    enum UniformID
    {
        U_MODELVIEW_MATRIX = 0,
        U_PROJECTION_MATRIX = 1,
        U_AMBIENT_LIGHT = 2,
        U_HAS_TEXTURE = 3,
        U_MAT_TEXTURE = 4,
        U_MAP_MATERIAL_SLOTS = 5,
        U_MATERIAL_SLOT_MAP = 6,
        U_LIGHTING_MODE = 7,
        U_FOG_START = 8,
        U_FOG_END = 9,
        U_FOG_DENSITY = 10,
        U_FOG_COLOR = 11,
        U_SLOT_BASE = 12,
        U_INSTANCE_COLORS = 13,
        U_MAX = 14
    };

    // Capability checks after linking.
    virtual bool init();
    virtual void beginSkinMesh();
    virtual void endSkinMesh();

    bool compileProgram(QString vertexFile, QString fragmentFile);
    static unsigned loadShader(QString path, unsigned type);
    void uploadVertexAttributes(const MeshBuffer *buffer);
    void enableVertexAttribute(int id, int offset = 0);
    void disableVertexAttribute(int id, int offset = 0);
    void beginApplyMaterial(Material *material);
    void endApplyMaterial(MaterialArray *array, Material *material);
    void drawMaterialGroup(const MaterialGroup &group);
    void bindColorBuffer(const BufferSegment *segments, int index, bool &bound);
    void createCube();
    void uploadCube();

    RenderContext *m_context;
    unsigned m_vertexShader = 0;
    unsigned m_fragmentShader = 0;
    unsigned m_program = 0;
    int m_attributes[A_MAX];
    int m_uniforms[U_MAX];
    // Two per bone: translation, then rotation quaternion.
    vec4 *m_bones;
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
    MeshBuffer *m_cube = nullptr;
    MaterialArray *m_cubeMaterials = nullptr;
    // The slot map last set, kept to upload other windows of it and to bind the texture of
    // the material a slot maps to.
    MaterialMap m_slotMap;
    MaterialArray *m_slotArray = nullptr;
    bool m_mapSlots = false;
    int m_slotWindow = -1;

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
    void applyBlending();
    void selectSlotWindow(int window);
    void fillCube(const vec3 corners[8]);
    void drawCube();
    void applyMaterial(Material *material);

    unsigned m_instanceBuffer = 0;
    QVector<unsigned char> m_instanceData;
    unsigned m_colorTexture = 0;
    // The colour buffer attached to the colour texture this frame; 0 when it must be again.
    unsigned m_colorTextureSource = 0;
};

#endif
