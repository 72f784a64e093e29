/*
 * Draws the meshes of a MeshBuffer with one linked shader program. beginDrawMesh records the mesh
 * in m_meshData and sets up attributes, indices and skinning; drawMesh, drawMeshBatch and
 * drawMeshInstances may then draw it repeatedly until endDrawMesh undoes the setup. Each draw
 * collects the groups that have a material, sorts them by slot window where a map is active, and
 * merges neighbouring groups when they all share one texture. Boxes and frustums take the same
 * path through a small cube mesh.
 */
#include "render/RenderProgram.h"

#include "core/math/AABox.h"
#include "core/math/Frustum.h"
#include "render/FogParams.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialGroup.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/program/BufferOffset.h"
#include "render/program/CpuSkinning.h"

#include <GL/glew.h>

#include <QVarLengthArray>

#include <algorithm>

namespace {

GLenum indexType(const MeshDataGL2 &mesh)
{
    return mesh.shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
}

// Where index first of the mesh's indices lies, in main memory or in the bound buffer object.
const void *indexAddress(const MeshDataGL2 &mesh, uint32_t first)
{
    // A group starting at index 300 lies at byte 600 with 16-bit indices and at byte 1200 with
    // 32-bit ones. With a bound index buffer mesh.indices is null, so the result is that bare
    // offset.
    const size_t size = mesh.shortIndices ? sizeof(uint16_t) : sizeof(uint32_t);
    return bufferOffset(mesh.indices, size_t(first) * size);
}

} // namespace

RenderProgram::RenderProgram(RenderContext *ctx) : m_context(ctx), m_cube(ctx) {}

RenderProgram::~RenderProgram() = default;

bool RenderProgram::load(QString vertexFile, QString fragmentFile)
{
    // A program links once; a further load returns false and keeps the linked shader.
    if (m_shader.linked() || !m_shader.link(vertexFile, fragmentFile))
        return false;
    // Locations exist only in a linked program, and init runs last so that it can use them.
    m_uniforms.locate(m_shader.name());
    m_attributes.locate(m_shader.name());
    return init();
}

void RenderProgram::resetFrameStats()
{
    m_drawCalls = 0;
    m_textureBinds = 0;
    // Makes the first mesh of the next frame send the projection matrix again.
    m_projectionSet = false;
    // The frame's attribute pop resets GL blending behind the program's back.
    m_blendStateKnown = false;
    m_instances.forgetColorSource();
}

bool RenderProgram::init()
{
    return true;
}

void RenderProgram::setModelViewMatrix(const matrix4 &m)
{
    m_uniforms.setMatrix(ProgramUniforms::MODELVIEW_MATRIX, m);
}

void RenderProgram::setProjectionMatrix(const matrix4 &m)
{
    m_uniforms.setMatrix(ProgramUniforms::PROJECTION_MATRIX, m);
}

void RenderProgram::setAmbientLight(vec4 light)
{
    // The light, the lighting mode and the fog are remembered besides being sent, because uniforms
    // belong to one GL program and copyUniforms needs the values to repeat them in another.
    m_ambientLight = light;
    m_uniforms.setVec4(ProgramUniforms::AMBIENT_LIGHT, light);
}

void RenderProgram::setLightingMode(LightingMode mode)
{
    m_lightingMode = mode;
    m_uniforms.setInt(ProgramUniforms::LIGHTING_MODE, int(mode));
}

void RenderProgram::setFogParams(const FogParams &fog)
{
    m_fog = fog;
    m_uniforms.setFloat(ProgramUniforms::FOG_START, fog.start);
    m_uniforms.setFloat(ProgramUniforms::FOG_END, fog.end);
    m_uniforms.setFloat(ProgramUniforms::FOG_DENSITY, fog.density);
    m_uniforms.setVec4(ProgramUniforms::FOG_COLOR, fog.color);
}

void RenderProgram::copyUniforms(const RenderProgram &other)
{
    setLightingMode(other.m_lightingMode);
    setAmbientLight(other.m_ambientLight);
    setFogParams(other.m_fog);
}

bool RenderProgram::drawsInstancesOf(const MeshBuffer *buffer) const
{
    // Only a shader with both per-instance attributes qualifies.
    if (!buffer || !m_attributes.has(VertexAttributes::MODELVIEW_MATRIX) ||
        !m_attributes.has(VertexAttributes::COLOR_BASE))
        return false;
    // Each colour takes one texel, so 4096 bytes of colours need a limit of at least 1024. A mesh
    // without colours passes whatever the limit.
    const qint64 colors = buffer->colorBufferSize / sizeof(uint32_t);
    return colors == 0 || colors <= m_context->maxTextureBufferSize();
}

void RenderProgram::setMaterialMap(MaterialArray *array, MaterialMap *map)
{
    m_slots.setMap(array, map, m_uniforms);
}

void RenderProgram::setBoneTransforms(const BoneTransform *bones, int count)
{
    m_bones.set(bones, count);
}

void RenderProgram::beginDrawMesh(const MeshBuffer *buffer, MaterialArray *materials,
                                  const BoneTransform *bones, unsigned boneCount)
{
    // Meshes do not nest: while one is pending, a further begin is ignored and the first stays in
    // place.
    if (m_meshData.pending || !buffer)
        return;
    m_meshData.pending = true;
    // Pointers are kept, not copies, so the buffer and the materials must live until endDrawMesh.
    m_meshData.meshBuffer = buffer;
    m_meshData.materials = materials;
    m_meshData.bones = bones;
    m_meshData.boneCount = boneCount;

    // Sent once per frame and program, so the projection must be set before the first mesh is
    // drawn.
    if (!m_projectionSet) {
        setProjectionMatrix(m_context->matrix(RenderContext::Projection));
        m_projectionSet = true;
    }
    m_attributes.enable(VertexAttributes::POSITION);
    m_attributes.enable(VertexAttributes::TEX_COORDS);
    const bool skinning = bones && boneCount > 0;
    if (skinning) {
        m_attributes.enable(VertexAttributes::BONE_INDEX);
        setBoneTransforms(bones, int(boneCount));
    }
    bindIndices(buffer);
    if (skinning)
        beginSkinMesh();
    // Comes after beginSkinMesh, so the pointers are taken from the buffer as skinning leaves it.
    m_attributes.pointAtVertices(buffer);
}

void RenderProgram::bindIndices(const MeshBuffer *buffer)
{
    // The list in main memory is always 32-bit, whatever shortIndices of the buffer says, so the
    // flag counts only with an index buffer object.
    m_meshData.shortIndices = buffer->indexBuffer != 0 && buffer->shortIndices;
    if (buffer->indexBuffer != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->indexBuffer);
        m_meshData.indices = nullptr;
        m_meshData.haveIndices = true;
    } else if (!buffer->indices.isEmpty()) {
        // GL reads this as an address only while no index buffer is bound, which is why
        // endDrawMesh unbinds it. The list must not change before then.
        m_meshData.indices = buffer->indices.constData();
        m_meshData.haveIndices = true;
    } else {
        // Without indices, group offsets and counts are taken as vertex numbers.
        m_meshData.indices = nullptr;
        m_meshData.haveIndices = false;
    }
}

void RenderProgram::drawMesh()
{
    drawMeshBatch(&m_context->matrix(RenderContext::ModelView), nullptr, 1);
}

void RenderProgram::keepGroups(KeptGroups &kept, bool &shared) const
{
    MaterialArray *array = m_meshData.materials;
    // Groups whose material is missing are left out. Kept entries point into matGroups, so that
    // list must not change during the draw. The callers make sure that array is not null.
    for (const MaterialGroup &group : m_meshData.meshBuffer->matGroups) {
        Material *material = array->material(group.material);
        if (!material)
            continue;
        kept.append({&group, m_slots.mapped(array, group.material, material),
                     m_slots.windowOf(group.material)});
    }
    // Slots beyond the table's size are drawn window by window; most meshes have one.
    if (m_slots.mapping())
        std::stable_sort(kept.begin(), kept.end(), [](const KeptGroup &a, const KeptGroup &b) {
            return a.window < b.window;
        });
    // True if every kept material, after mapping, has the same texture; one bind then serves the
    // whole mesh.
    shared = true;
    for (const KeptGroup &k : kept)
        shared = shared && k.material->texture() == kept[0].material->texture();
}

void RenderProgram::mergeRuns(const KeptGroups &kept, int start, int end,
                              QVarLengthArray<MaterialGroup, 64> &runs)
{
    runs.clear();
    // Groups at 0 with 30 indices, 30 with 12 and 60 with 6 become the runs 0 with 42 and 60 with
    // 6. Needs start below end. The layer or slot is stored in each vertex, so one run can span
    // several materials.
    MaterialGroup run = *kept[start].group;
    for (int g = start + 1; g < end; g++) {
        if (kept[g].group->offset == run.offset + run.count) {
            run.count += kept[g].group->count;
        } else {
            runs.append(run);
            run = *kept[g].group;
        }
    }
    runs.append(run);
}

void RenderProgram::drawMeshBatch(const matrix4 *matrices, const BufferSegment *colorSegments,
                                  unsigned count)
{
    MaterialArray *array = m_meshData.materials;
    if (!m_meshData.pending || !array || !matrices)
        return;
    KeptGroups kept;
    bool shared = true;
    keepGroups(kept, shared);
    if (kept.isEmpty())
        return;

    bool colorBound = false;
    // The objects are looped over inside each material, so textures are bound once for all of
    // them. Three groups with different textures and five matrices make three binds and fifteen
    // draw calls; three adjacent groups with one texture and window make one bind and five calls.
    drawKeptGroups(kept, shared, array, [&](const MaterialGroup *groups, int n) {
        for (unsigned j = 0; j < count; j++) {
            setModelViewMatrix(matrices[j]);
            m_attributes.pointAtColors(m_meshData.meshBuffer, colorSegments, int(j), colorBound);
            for (int g = 0; g < n; g++)
                drawMaterialGroup(groups[g]);
        }
    });
    // With a buffer left bound, later attribute pointers into main memory would be taken as
    // offsets into it.
    if (colorBound) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_attributes.disable(VertexAttributes::COLOR);
    }
}

void RenderProgram::drawMeshInstances(const matrix4 *matrices, const int32_t *colorBases,
                                      unsigned count)
{
    MaterialArray *array = m_meshData.materials;
    // Draws nothing if the program or the mesh does not allow instances, so callers ask
    // drawsInstancesOf first and otherwise use drawMeshBatch.
    if (!m_meshData.pending || !array || !matrices || count == 0 ||
        !drawsInstancesOf(m_meshData.meshBuffer))
        return;
    KeptGroups kept;
    bool shared = true;
    keepGroups(kept, shared);
    if (kept.isEmpty())
        return;
    beginInstances(matrices, colorBases, count);
    drawKeptGroups(kept, shared, array, [&](const MaterialGroup *groups, int n) {
        for (int g = 0; g < n; g++)
            drawInstancedGroup(groups[g], count);
    });
    endInstances();
}

void RenderProgram::drawKeptGroups(const KeptGroups &kept, bool shared, MaterialArray *array,
                                   const std::function<void(const MaterialGroup *, int)> &draw)
{
    // Different textures force one bind and one draw callback per group, without merging.
    if (!shared) {
        for (const KeptGroup &k : kept) {
            m_slots.select(k.window, m_uniforms);
            beginApplyMaterial(k.material);
            draw(k.group, 1);
            endApplyMaterial(array, k.material);
        }
        return;
    }
    // Needs at least one kept group; both callers return early on an empty list.
    beginApplyMaterial(kept[0].material);
    QVarLengthArray<MaterialGroup, 64> runs;
    for (int start = 0; start < kept.size();) {
        int end = start;
        // True at least for start itself, so the outer loop moves on each time. The sort has put
        // equal windows side by side, and each window is selected once.
        while (end < kept.size() && kept[end].window == kept[start].window)
            end++;
        m_slots.select(kept[start].window, m_uniforms);
        // Adjacent groups become one draw call.
        mergeRuns(kept, start, end, runs);
        draw(runs.constData(), runs.size());
        start = end;
    }
    endApplyMaterial(array, kept[0].material);
}

void RenderProgram::beginInstances(const matrix4 *matrices, const int32_t *colorBases,
                                   unsigned count)
{
    m_instances.bind(matrices, colorBases, count,
                     m_attributes.location(VertexAttributes::MODELVIEW_MATRIX),
                     m_attributes.location(VertexAttributes::COLOR_BASE),
                     m_meshData.meshBuffer->colorBuffer, m_uniforms);
    // Instances without colours of their own read the vertices' colours.
    m_attributes.enable(VertexAttributes::COLOR);
}

void RenderProgram::endInstances()
{
    InstanceAttributes::unbind(m_attributes.location(VertexAttributes::MODELVIEW_MATRIX),
                               m_attributes.location(VertexAttributes::COLOR_BASE));
    m_attributes.disable(VertexAttributes::COLOR);
}

void RenderProgram::drawInstancedGroup(const MaterialGroup &group, unsigned count)
{
    applyBlending();
    if (m_meshData.haveIndices)
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(group.count), indexType(m_meshData),
                                indexAddress(m_meshData, group.offset), GLsizei(count));
    else
        glDrawArraysInstanced(GL_TRIANGLES, GLint(group.offset), GLsizei(group.count),
                              GLsizei(count));
    // Counts as one call however many instances it draws.
    m_drawCalls++;
}

void RenderProgram::beginApplyMaterial(Material *material)
{
    if (material->texture() != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, material->texture());
        m_uniforms.setInt(ProgramUniforms::MATERIAL_TEXTURE, 0);
        m_uniforms.setInt(ProgramUniforms::HAS_TEXTURE, 1);
        m_textureBinds++;
    } else {
        m_uniforms.setInt(ProgramUniforms::HAS_TEXTURE, 0);
    }
    // Only notes the wish; applyBlending changes the GL state when something is drawn.
    m_blending = !material->isOpaque();
}

void RenderProgram::endApplyMaterial(MaterialArray *, Material *material)
{
    if (material->texture() != 0)
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    m_blending = false;
}

void RenderProgram::applyBlending()
{
    // Calls GL only on a change or when the state is unknown. The first opaque draw of a frame
    // disables blending once, and further opaque draws make no call.
    if (m_blending && (!m_blendEnabled || !m_blendStateKnown)) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        m_blendEnabled = true;
    } else if (!m_blending && (m_blendEnabled || !m_blendStateKnown)) {
        glDisable(GL_BLEND);
        m_blendEnabled = false;
    }
    m_blendStateKnown = true;
}

void RenderProgram::drawMaterialGroup(const MaterialGroup &group)
{
    applyBlending();
    if (m_meshData.haveIndices)
        glDrawElements(GL_TRIANGLES, GLsizei(group.count), indexType(m_meshData),
                       indexAddress(m_meshData, group.offset));
    else
        glDrawArrays(GL_TRIANGLES, GLint(group.offset), GLsizei(group.count));
    m_drawCalls++;
}

void RenderProgram::endDrawMesh()
{
    if (!m_meshData.pending)
        return;
    // The same test as in beginDrawMesh, so skinning ends exactly when it was begun. It runs
    // before clear, which forgets the buffer and the bones.
    if (m_meshData.bones && m_meshData.boneCount > 0)
        endSkinMesh();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_attributes.disable(VertexAttributes::BONE_INDEX);
    m_attributes.disable(VertexAttributes::POSITION);
    m_attributes.disable(VertexAttributes::TEX_COORDS);
    m_attributes.disable(VertexAttributes::COLOR);
    // Also resets pending, which lets the next beginDrawMesh in.
    m_meshData.clear();
}

void RenderProgram::beginSkinMesh()
{
    CpuSkinning::skin(m_meshData.meshBuffer, m_bones);
}

void RenderProgram::endSkinMesh()
{
    // Counterpart of beginSkinMesh; endDrawMesh calls it while meshBuffer is still set.
    CpuSkinning::restore(m_meshData.meshBuffer);
}

void RenderProgram::drawCube()
{
    MaterialArray *materials = m_cube.materials();
    // Must not run while another mesh is pending: this begin would be ignored, and the calls below
    // would draw and end that other mesh. drawBox and drawFrustum check for it.
    beginDrawMesh(m_cube.mesh(), materials, nullptr, 0);
    drawMesh();
    endDrawMesh();
}

void RenderProgram::drawBox(const AABox &box)
{
    if (m_meshData.pending)
        return;
    static const vec3 unitCube[8] = {vec3(-0.5f, -0.5f, 0.5f),  vec3(0.5f, -0.5f, 0.5f),
                                     vec3(0.5f, 0.5f, 0.5f),    vec3(-0.5f, 0.5f, 0.5f),
                                     vec3(-0.5f, -0.5f, -0.5f), vec3(0.5f, -0.5f, -0.5f),
                                     vec3(0.5f, 0.5f, -0.5f),   vec3(-0.5f, 0.5f, -0.5f)};
    // A reference to the matrix that drawMesh reads, so the change takes effect there and must be
    // undone after the draw.
    matrix4 &modelView = m_context->matrix(RenderContext::ModelView);
    const matrix4 saved = modelView;
    const vec3 size = box.high - box.low;
    // Read from right to left: the cube moves to 0 to 1, is scaled to the box and shifted to its
    // low corner. For x from 2 to 6, corner -0.5 becomes 0, 0 and 2, and corner 0.5 becomes 1, 4
    // and 6.
    modelView = modelView * matrix4::translate(box.low) * matrix4::scale(size.x, size.y, size.z) *
                matrix4::translate(0.5f, 0.5f, 0.5f);
    m_cube.fill(unitCube);
    drawCube();
    modelView = saved;
}

void RenderProgram::drawFrustum(const Frustum &frustum)
{
    if (m_meshData.pending)
        return;
    // The corners go in as they are, under the current model-view matrix, and replace what the
    // shared cube held before. They must come in the same order as those of unitCube.
    m_cube.fill(frustum.corners());
    drawCube();
}
