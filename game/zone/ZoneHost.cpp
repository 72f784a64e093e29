/*
 * Releases GPU objects held by a zone's parts and draws built-in meshes from one buffer that the
 * packs share. The clear methods taking a pointer by reference leave it null, so a repeated call
 * returns at once.
 */
#include "game/zone/ZoneHost.h"

#include "game/pack/GamePacks.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

void ZoneHost::clearBuffer(MeshBuffer *&buffer) const
{
    if (!buffer)
        return;
    buffer->clear(renderContext());
    delete buffer;
    buffer = nullptr;
}

void ZoneHost::clearMaterials(MaterialArray *materials) const
{
    // Only the contents go: the array itself is not deleted, and the caller's pointer stays set.
    if (materials)
        materials->clear(renderContext());
}

void ZoneHost::clearStat(FrameStat *&stat) const
{
    if (!stat)
        return;
    if (RenderContext *ctx = renderContext())
        ctx->deleteStat(stat);
    stat = nullptr;
}

void ZoneHost::clearFence(void *&fence) const
{
    if (!fence)
        return;
    if (RenderContext *ctx = renderContext())
        ctx->deleteFence(fence);
    fence = nullptr;
}

void ZoneHost::drawBuiltinObject(MeshData *mesh, RenderProgram *program) const
{
    RenderContext *ctx = renderContext();
    if (!mesh || !program || !ctx || !ctx->isValid())
        return;
    MeshBuffer *buffer = packs()->builtinOjectBuffer();
    if (!buffer)
        return;
    // A zero vertex buffer means no upload yet, so the first draw does it.
    if (buffer->vertexBuffer == 0)
        buffer->upload(ctx);
    // The buffer is shared, so without this the groups of earlier meshes would pile up.
    buffer->matGroups.clear();
    buffer->addMaterialGroups(mesh);
    program->beginDrawMesh(buffer, packs()->builtinMaterials(), nullptr, 0);
    program->drawMesh();
    program->endDrawMesh();
}
