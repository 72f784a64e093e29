#include "render/RenderProgram.h"

#include "core/animation/BoneTransform.h"
#include "core/math/AABox.h"
#include "core/math/Frustum.h"
#include "core/pfs/FileData.h"
#include "render/BufferSegment.h"
#include "render/FogParams.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialGroup.h"
#include "render/MaterialMap.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/ShaderSymbolInfo.h"

#include <GL/glew.h>

#include <QVarLengthArray>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

const ShaderSymbolInfo ATTRIBUTE_NAMES[] = {
    {0, "a_position"},  {1, "a_normal"},          {2, "a_texCoords"}, {3, "a_color"},
    {4, "a_boneIndex"}, {5, "a_modelViewMatrix"}, {6, "a_colorBase"}, {0, nullptr}};

const ShaderSymbolInfo UNIFORM_NAMES[] = {
    {0, "u_modelViewMatrix"}, {1, "u_projectionMatrix"}, {2, "u_ambientLight"},
    {3, "u_has_texture"},     {4, "u_material_texture"}, {5, "u_mapMaterialSlots"},
    {6, "u_materialSlotMap"}, {7, "u_lightingMode"},     {8, "u_fogStart"},
    {9, "u_fogEnd"},          {10, "u_fogDensity"},      {11, "u_fogColor"},
    {12, "u_slotBase"},       {13, "u_instanceColors"},  {0, nullptr}};

// One instance of drawMeshInstances: its model-view matrix by columns, then its colour base.
const int INSTANCE_MATRIX_BYTES = 16 * sizeof(float);
const int INSTANCE_STRIDE = INSTANCE_MATRIX_BYTES + sizeof(int32_t);
const int COLOR_TEXTURE_UNIT = 1;

// Client pointers and buffer object offsets (base null) alike, without arithmetic on null.
const void *bufferOffset(const void *base, size_t offset)
{
    return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + offset);
}

const int CUBE_TRIANGLES[12][3] = {{0, 1, 3}, {3, 1, 2}, {2, 1, 6}, {6, 1, 5},
                                   {0, 4, 1}, {1, 4, 5}, {3, 2, 7}, {7, 2, 6},
                                   {4, 7, 5}, {5, 7, 6}, {0, 3, 4}, {4, 3, 7}};

} // namespace

RenderProgram::RenderProgram(RenderContext *ctx) : m_context(ctx), m_bones(new vec4[2 * MAX_BONES])
{
    for (int &location : m_attributes)
        location = -1;
    for (int &location : m_uniforms)
        location = -1;
    createCube();
}

RenderProgram::~RenderProgram()
{
    delete m_cube;
    if (m_cubeMaterials)
        m_cubeMaterials->clear(m_context);
    delete m_cubeMaterials;
    delete[] m_bones;
    if (m_instanceBuffer != 0)
        glDeleteBuffers(1, &m_instanceBuffer);
    if (m_colorTexture != 0)
        glDeleteTextures(1, &m_colorTexture);
    if (m_program != 0) {
        if (current())
            glUseProgram(0);
        glDeleteShader(m_vertexShader);
        glDeleteShader(m_fragmentShader);
        glDeleteProgram(m_program);
    }
}

bool RenderProgram::load(QString vertexFile, QString fragmentFile)
{
    if (m_program != 0)
        return false;
    return compileProgram(vertexFile, fragmentFile) && init();
}

bool RenderProgram::current() const
{
    if (m_program == 0)
        return false;
    GLint name = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &name);
    return GLuint(name) == m_program;
}

void RenderProgram::resetFrameStats()
{
    m_drawCalls = 0;
    m_textureBinds = 0;
    m_projectionSet = false;
    // The frame's attribute pop resets GL blending behind the program's back.
    m_blendStateKnown = false;
    // A colour buffer freed since may come back under the same name.
    m_colorTextureSource = 0;
}

bool RenderProgram::init()
{
    return true;
}

void RenderProgram::setModelViewMatrix(const matrix4 &m)
{
    if (m_uniforms[U_MODELVIEW_MATRIX] >= 0)
        glUniformMatrix4fv(m_uniforms[U_MODELVIEW_MATRIX], 1, GL_FALSE, m.data());
}

void RenderProgram::setProjectionMatrix(const matrix4 &m)
{
    if (m_uniforms[U_PROJECTION_MATRIX] >= 0)
        glUniformMatrix4fv(m_uniforms[U_PROJECTION_MATRIX], 1, GL_FALSE, m.data());
}

void RenderProgram::setAmbientLight(vec4 light)
{
    m_ambientLight = light;
    if (m_uniforms[U_AMBIENT_LIGHT] >= 0)
        glUniform4f(m_uniforms[U_AMBIENT_LIGHT], light.x, light.y, light.z, light.w);
}

void RenderProgram::setLightingMode(LightingMode mode)
{
    m_lightingMode = mode;
    if (m_uniforms[U_LIGHTING_MODE] >= 0)
        glUniform1i(m_uniforms[U_LIGHTING_MODE], int(mode));
}

void RenderProgram::setFogParams(const FogParams &fog)
{
    m_fog = fog;
    if (m_uniforms[U_FOG_START] >= 0)
        glUniform1f(m_uniforms[U_FOG_START], fog.start);
    if (m_uniforms[U_FOG_END] >= 0)
        glUniform1f(m_uniforms[U_FOG_END], fog.end);
    if (m_uniforms[U_FOG_DENSITY] >= 0)
        glUniform1f(m_uniforms[U_FOG_DENSITY], fog.density);
    if (m_uniforms[U_FOG_COLOR] >= 0)
        glUniform4f(m_uniforms[U_FOG_COLOR], fog.color.x, fog.color.y, fog.color.z, fog.color.w);
}

void RenderProgram::copyUniforms(const RenderProgram &other)
{
    setLightingMode(other.m_lightingMode);
    setAmbientLight(other.m_ambientLight);
    setFogParams(other.m_fog);
}

bool RenderProgram::drawsInstancesOf(const MeshBuffer *buffer) const
{
    if (!buffer || m_attributes[A_MODELVIEW_MATRIX] < 0 || m_attributes[A_COLOR_BASE] < 0)
        return false;
    const qint64 colors = buffer->colorBufferSize / sizeof(uint32_t);
    return colors == 0 || colors <= m_context->maxTextureBufferSize();
}

void RenderProgram::setMaterialMap(MaterialArray *array, MaterialMap *map)
{
    if (!map || map->count() == 0) {
        m_mapSlots = false;
        m_slotMap.clear();
        m_slotArray = nullptr;
        if (m_uniforms[U_MAP_MATERIAL_SLOTS] >= 0)
            glUniform1i(m_uniforms[U_MAP_MATERIAL_SLOTS], 0);
        return;
    }
    m_slotMap = *map;
    m_slotArray = array;
    m_mapSlots = true;
    m_slotWindow = -1;
    selectSlotWindow(0);
    if (m_uniforms[U_MAP_MATERIAL_SLOTS] >= 0)
        glUniform1i(m_uniforms[U_MAP_MATERIAL_SLOTS], 1);
}

void RenderProgram::selectSlotWindow(int window)
{
    if (!m_mapSlots || window == m_slotWindow)
        return;
    const unsigned first = unsigned(window) * SLOT_MAP_SIZE;
    vec3 entries[SLOT_MAP_SIZE];
    m_slotMap.fillTextureMap(m_slotArray, entries, SLOT_MAP_SIZE, first);
    float values[SLOT_MAP_SIZE * 3];
    for (int i = 0; i < SLOT_MAP_SIZE; i++) {
        values[i * 3 + 0] = entries[i].x;
        values[i * 3 + 1] = entries[i].y;
        values[i * 3 + 2] = entries[i].z;
    }
    if (m_uniforms[U_MATERIAL_SLOT_MAP] >= 0)
        glUniform3fv(m_uniforms[U_MATERIAL_SLOT_MAP], SLOT_MAP_SIZE, values);
    if (m_uniforms[U_SLOT_BASE] >= 0)
        glUniform1i(m_uniforms[U_SLOT_BASE], int(first));
    m_slotWindow = window;
}

void RenderProgram::setBoneTransforms(const BoneTransform *bones, int count)
{
    for (int i = 0; i < MAX_BONES; i++) {
        if (bones && i < count) {
            const BoneTransform &bone = bones[i];
            m_bones[2 * i] = vec4(bone.location.x, bone.location.y, bone.location.z, 1.0f);
            m_bones[2 * i + 1] = bone.rotation;
        } else {
            m_bones[2 * i] = vec4(0.0f, 0.0f, 0.0f, 1.0f);
            m_bones[2 * i + 1] = vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
}

void RenderProgram::beginDrawMesh(const MeshBuffer *buffer, MaterialArray *materials,
                                  const BoneTransform *bones, unsigned boneCount)
{
    if (m_meshData.pending || !buffer)
        return;
    m_meshData.pending = true;
    m_meshData.meshBuffer = buffer;
    m_meshData.materials = materials;
    m_meshData.bones = bones;
    m_meshData.boneCount = boneCount;

    if (!m_projectionSet) {
        setProjectionMatrix(m_context->matrix(RenderContext::Projection));
        m_projectionSet = true;
    }
    enableVertexAttribute(A_POSITION);
    enableVertexAttribute(A_NORMAL);
    enableVertexAttribute(A_TEX_COORDS);
    const bool skinning = bones && boneCount > 0;
    if (skinning) {
        enableVertexAttribute(A_BONE_INDEX);
        setBoneTransforms(bones, int(boneCount));
    }

    if (buffer->indexBuffer != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer->indexBuffer);
        m_meshData.indices = nullptr;
        m_meshData.haveIndices = true;
    } else if (!buffer->indices.isEmpty()) {
        m_meshData.indices = buffer->indices.constData();
        m_meshData.haveIndices = true;
    } else {
        m_meshData.indices = nullptr;
        m_meshData.haveIndices = false;
    }

    if (skinning)
        beginSkinMesh();
    uploadVertexAttributes(buffer);
}

void RenderProgram::uploadVertexAttributes(const MeshBuffer *buffer)
{
    const void *base = nullptr;
    if (buffer->vertexBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    else
        base = buffer->vertices.constData();
    const GLsizei stride = sizeof(Vertex);
    if (m_attributes[A_POSITION] >= 0)
        glVertexAttribPointer(m_attributes[A_POSITION], 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, position)));
    if (m_attributes[A_NORMAL] >= 0)
        glVertexAttribPointer(m_attributes[A_NORMAL], 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, normal)));
    if (m_attributes[A_TEX_COORDS] >= 0)
        glVertexAttribPointer(m_attributes[A_TEX_COORDS], 3, GL_FLOAT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, texCoords)));
    if (m_attributes[A_COLOR] >= 0)
        glVertexAttribPointer(m_attributes[A_COLOR], 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              bufferOffset(base, offsetof(Vertex, color)));
    if (m_attributes[A_BONE_INDEX] >= 0)
        glVertexAttribPointer(m_attributes[A_BONE_INDEX], 1, GL_INT, GL_FALSE, stride,
                              bufferOffset(base, offsetof(Vertex, bone)));
    if (buffer->vertexBuffer != 0)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RenderProgram::enableVertexAttribute(int id, int offset)
{
    if (m_attributes[id] >= 0)
        glEnableVertexAttribArray(GLuint(m_attributes[id] + offset));
}

void RenderProgram::disableVertexAttribute(int id, int offset)
{
    if (m_attributes[id] >= 0)
        glDisableVertexAttribArray(GLuint(m_attributes[id] + offset));
}

void RenderProgram::drawMesh()
{
    drawMeshBatch(&m_context->matrix(RenderContext::ModelView), nullptr, 1);
}

void RenderProgram::keepGroups(KeptGroups &kept, bool &shared) const
{
    MaterialArray *array = m_meshData.materials;
    for (const MaterialGroup &group : m_meshData.meshBuffer->matGroups) {
        Material *material = array->material(group.material);
        if (!material)
            continue;
        int window = 0;
        if (m_mapSlots) {
            if (Material *mapped = array->material(m_slotMap.mappingAt(group.material)))
                material = mapped;
            window = int(group.material / unsigned(SLOT_MAP_SIZE));
        }
        kept.append({&group, material, window});
    }
    // Slots beyond the table's size are drawn window by window; most meshes have one.
    if (m_mapSlots)
        std::stable_sort(kept.begin(), kept.end(), [](const KeptGroup &a, const KeptGroup &b) {
            return a.window < b.window;
        });
    shared = true;
    for (const KeptGroup &k : kept)
        shared = shared && k.material->texture() == kept[0].material->texture();
}

void RenderProgram::mergeRuns(const KeptGroups &kept, int start, int end,
                              QVarLengthArray<MaterialGroup, 64> &runs)
{
    runs.clear();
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
    drawKeptGroups(kept, shared, array, [&](const MaterialGroup *groups, int n) {
        for (unsigned j = 0; j < count; j++) {
            setModelViewMatrix(matrices[j]);
            bindColorBuffer(colorSegments, int(j), colorBound);
            for (int g = 0; g < n; g++)
                drawMaterialGroup(groups[g]);
        }
    });
    if (colorBound) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        disableVertexAttribute(A_COLOR);
    }
}

void RenderProgram::drawMeshInstances(const matrix4 *matrices, const int32_t *colorBases,
                                      unsigned count)
{
    MaterialArray *array = m_meshData.materials;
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
    if (!shared) {
        for (const KeptGroup &k : kept) {
            selectSlotWindow(k.window);
            beginApplyMaterial(k.material);
            draw(k.group, 1);
            endApplyMaterial(array, k.material);
        }
        return;
    }
    beginApplyMaterial(kept[0].material);
    QVarLengthArray<MaterialGroup, 64> runs;
    for (int start = 0; start < kept.size();) {
        int end = start;
        while (end < kept.size() && kept[end].window == kept[start].window)
            end++;
        selectSlotWindow(kept[start].window);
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
    m_instanceData.resize(int(count) * INSTANCE_STRIDE);
    unsigned char *out = m_instanceData.data();
    bool colors = false;
    for (unsigned j = 0; j < count; j++, out += INSTANCE_STRIDE) {
        const int32_t base = colorBases ? colorBases[j] : VERTEX_COLORS;
        colors = colors || base >= 0;
        std::memcpy(out, matrices[j].data(), INSTANCE_MATRIX_BYTES);
        std::memcpy(out + INSTANCE_MATRIX_BYTES, &base, sizeof(base));
    }
    if (m_instanceBuffer == 0)
        glGenBuffers(1, &m_instanceBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, m_instanceData.size(), m_instanceData.constData(),
                 GL_STREAM_DRAW);
    const GLuint matrix = GLuint(m_attributes[A_MODELVIEW_MATRIX]);
    for (GLuint column = 0; column < 4; column++) {
        glEnableVertexAttribArray(matrix + column);
        glVertexAttribPointer(matrix + column, 4, GL_FLOAT, GL_FALSE, INSTANCE_STRIDE,
                              bufferOffset(nullptr, column * 4 * sizeof(float)));
        glVertexAttribDivisor(matrix + column, 1);
    }
    const GLuint base = GLuint(m_attributes[A_COLOR_BASE]);
    glEnableVertexAttribArray(base);
    glVertexAttribIPointer(base, 1, GL_INT, INSTANCE_STRIDE,
                           bufferOffset(nullptr, INSTANCE_MATRIX_BYTES));
    glVertexAttribDivisor(base, 1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Instances without colours of their own read the vertices' colours.
    enableVertexAttribute(A_COLOR);

    const MeshBuffer *buffer = m_meshData.meshBuffer;
    if (colors && buffer->colorBuffer != 0) {
        if (m_colorTexture == 0)
            glGenTextures(1, &m_colorTexture);
        glActiveTexture(GL_TEXTURE0 + COLOR_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_BUFFER, m_colorTexture);
        if (m_colorTextureSource != buffer->colorBuffer) {
            glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8, buffer->colorBuffer);
            m_colorTextureSource = buffer->colorBuffer;
        }
        glActiveTexture(GL_TEXTURE0);
    }
    // Never the material's unit, even unread: two kinds of sampler on one unit fail the draw.
    if (m_uniforms[U_INSTANCE_COLORS] >= 0)
        glUniform1i(m_uniforms[U_INSTANCE_COLORS], COLOR_TEXTURE_UNIT);
}

void RenderProgram::endInstances()
{
    // The divisors belong to the attribute slots, which the other programs use too.
    const GLuint matrix = GLuint(m_attributes[A_MODELVIEW_MATRIX]);
    for (GLuint column = 0; column < 4; column++) {
        glVertexAttribDivisor(matrix + column, 0);
        glDisableVertexAttribArray(matrix + column);
    }
    const GLuint base = GLuint(m_attributes[A_COLOR_BASE]);
    glVertexAttribDivisor(base, 0);
    glDisableVertexAttribArray(base);
    disableVertexAttribute(A_COLOR);
}

void RenderProgram::drawInstancedGroup(const MaterialGroup &group, unsigned count)
{
    applyBlending();
    if (m_meshData.haveIndices)
        glDrawElementsInstanced(
            GL_TRIANGLES, GLsizei(group.count), GL_UNSIGNED_INT,
            bufferOffset(m_meshData.indices, size_t(group.offset) * sizeof(uint32_t)),
            GLsizei(count));
    else
        glDrawArraysInstanced(GL_TRIANGLES, GLint(group.offset), GLsizei(group.count),
                              GLsizei(count));
    m_drawCalls++;
}

void RenderProgram::beginApplyMaterial(Material *material)
{
    if (material->texture() != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, material->texture());
        if (m_uniforms[U_MAT_TEXTURE] >= 0)
            glUniform1i(m_uniforms[U_MAT_TEXTURE], 0);
        if (m_uniforms[U_HAS_TEXTURE] >= 0)
            glUniform1i(m_uniforms[U_HAS_TEXTURE], 1);
        m_textureBinds++;
    } else if (m_uniforms[U_HAS_TEXTURE] >= 0) {
        glUniform1i(m_uniforms[U_HAS_TEXTURE], 0);
    }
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
        glDrawElements(GL_TRIANGLES, GLsizei(group.count), GL_UNSIGNED_INT,
                       bufferOffset(m_meshData.indices, size_t(group.offset) * sizeof(uint32_t)));
    else
        glDrawArrays(GL_TRIANGLES, GLint(group.offset), GLsizei(group.count));
    m_drawCalls++;
}

void RenderProgram::bindColorBuffer(const BufferSegment *segments, int index, bool &bound)
{
    const int location = m_attributes[A_COLOR];
    if (location < 0)
        return;
    const MeshBuffer *buffer = m_meshData.meshBuffer;
    if (segments && segments[index].count != 0) {
        if (!bound) {
            glEnableVertexAttribArray(GLuint(location));
            bound = true;
        }
        glBindBuffer(GL_ARRAY_BUFFER, buffer->colorBuffer);
        glVertexAttribPointer(GLuint(location), 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                              bufferOffset(nullptr, segments[index].address()));
    } else if (segments) {
        if (bound) {
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDisableVertexAttribArray(GLuint(location));
            bound = false;
        }
    } else if (!bound) {
        glEnableVertexAttribArray(GLuint(location));
        const void *base = nullptr;
        if (buffer->vertexBuffer != 0)
            glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
        else
            base = buffer->vertices.constData();
        glVertexAttribPointer(GLuint(location), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              bufferOffset(base, offsetof(Vertex, color)));
        bound = true;
    }
}

void RenderProgram::endDrawMesh()
{
    if (!m_meshData.pending)
        return;
    if (m_meshData.bones && m_meshData.boneCount > 0)
        endSkinMesh();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    disableVertexAttribute(A_BONE_INDEX);
    disableVertexAttribute(A_POSITION);
    disableVertexAttribute(A_NORMAL);
    disableVertexAttribute(A_TEX_COORDS);
    disableVertexAttribute(A_COLOR);
    m_meshData.clear();
}

void RenderProgram::beginSkinMesh()
{
    const MeshBuffer *buffer = m_meshData.meshBuffer;
    // Without the bind pose in main memory the buffer object could not be restored.
    if (buffer->vertexBuffer == 0 || buffer->vertices.isEmpty())
        return;
    const GLsizeiptr size = GLsizeiptr(buffer->vertices.size()) * GLsizeiptr(sizeof(Vertex));
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
    auto *out = static_cast<Vertex *>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (out) {
        for (int i = 0; i < buffer->vertices.size(); i++) {
            const Vertex &v = buffer->vertices[i];
            Vertex skinned = v;
            if (v.bone >= 0 && v.bone < MAX_BONES) {
                BoneTransform transform(m_bones[2 * v.bone].asVec3(), m_bones[2 * v.bone + 1]);
                skinned.position = transform.map(v.position);
            }
            out[i] = skinned;
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RenderProgram::endSkinMesh()
{
    const MeshBuffer *buffer = m_meshData.meshBuffer;
    if (buffer->vertexBuffer == 0 || buffer->vertices.isEmpty())
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer->vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    GLsizeiptr(buffer->vertices.size()) * GLsizeiptr(sizeof(Vertex)),
                    buffer->vertices.constData());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

unsigned RenderProgram::loadShader(QString path, unsigned type)
{
    char *data = loadFileData(path.toStdString());
    if (!data)
        return 0;
    GLuint shader = glCreateShader(type);
    const char *source = data;
    glShaderSource(shader, 1, &source, nullptr);
    freeFileData(data);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0) {
        QByteArray log(logLength, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        fprintf(stderr, "Error compiling shader: %s\n", log.constData());
    } else {
        fprintf(stderr, "Error compiling shader.\n");
    }
    glDeleteShader(shader);
    return 0;
}

bool RenderProgram::compileProgram(QString vertexFile, QString fragmentFile)
{
    GLuint vertex = loadShader(vertexFile, GL_VERTEX_SHADER);
    if (vertex == 0)
        return false;
    GLuint fragment = loadShader(fragmentFile, GL_FRAGMENT_SHADER);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    if (program == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        m_vertexShader = vertex;
        m_fragmentShader = fragment;
        m_program = program;
        for (const ShaderSymbolInfo *u = UNIFORM_NAMES; u->name; u++)
            m_uniforms[u->id] = glGetUniformLocation(program, u->name);
        for (const ShaderSymbolInfo *a = ATTRIBUTE_NAMES; a->name; a++)
            m_attributes[a->id] = glGetAttribLocation(program, a->name);
        return true;
    }
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0) {
        QByteArray log(logLength, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
        fprintf(stderr, "Error linking program: %s\n", log.constData());
    } else {
        fprintf(stderr, "Error linking program.\n");
    }
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return false;
}

void RenderProgram::createCube()
{
    m_cube = new MeshBuffer();
    m_cube->vertices.resize(36);
    MaterialGroup group;
    group.offset = 0;
    group.count = 36;
    group.material = 1;
    m_cube->matGroups.append(group);
    auto *material = new Material();
    material->setOpaque(false);
    m_cubeMaterials = new MaterialArray();
    m_cubeMaterials->setMaterial(1, material);
}

void RenderProgram::uploadCube()
{
    Material *material = m_cubeMaterials->material(1);
    if (material->texture() != 0)
        return;
    static const GLubyte texel[4] = {0x66, 0x33, 0x33, 0x66};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    material->setTexture(texture);
    material->setSubTexture(0);
}

void RenderProgram::fillCube(const vec3 corners[8])
{
    Vertex *vertices = m_cube->vertices.data();
    for (int k = 0; k < 12; k++) {
        const vec3 &c0 = corners[CUBE_TRIANGLES[k][0]];
        const vec3 &c1 = corners[CUBE_TRIANGLES[k][1]];
        const vec3 &c2 = corners[CUBE_TRIANGLES[k][2]];
        const vec3 normal = vec3::normal(c0, c1, c2);
        for (int i = 0; i < 3; i++) {
            Vertex &v = vertices[k * 3 + i];
            v.position = corners[CUBE_TRIANGLES[k][i]];
            v.normal = normal;
            v.texCoords = vec3(0.0f, 0.0f, 1.0f);
            const GLubyte colour[4] = {0, 0, 0, 255};
            memcpy(&v.color, colour, 4);
        }
    }
}

void RenderProgram::drawCube()
{
    uploadCube();
    beginDrawMesh(m_cube, m_cubeMaterials, nullptr, 0);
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
    matrix4 &modelView = m_context->matrix(RenderContext::ModelView);
    const matrix4 saved = modelView;
    const vec3 size = box.high - box.low;
    modelView = modelView * matrix4::translate(box.low) * matrix4::scale(size.x, size.y, size.z) *
                matrix4::translate(0.5f, 0.5f, 0.5f);
    fillCube(unitCube);
    drawCube();
    modelView = saved;
}

void RenderProgram::drawFrustum(const Frustum &frustum)
{
    if (m_meshData.pending)
        return;
    fillCube(frustum.corners());
    drawCube();
}
