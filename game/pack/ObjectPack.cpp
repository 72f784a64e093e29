/*
 * Loads static models from an archive and moves them to the GPU in small steps. load() does the
 * work that needs no render context: it builds meshes and palettes and gathers the geometry in one
 * buffer. upload() is then called repeatedly and drives m_state from Loaded through Uploading to
 * Uploaded, sending textures and geometry and waiting for both. clear() returns the pack to
 * Unloaded from any state, and load() begins with it, so a pack can be loaded again.
 */
#include "game/pack/ObjectPack.h"

#include "core/pfs/PFSArchive.h"
#include "core/stream/LoadMessages.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/ActorDefFragment.h"
#include "core/wld/fragments/HierSpriteFragment.h"
#include "core/wld/fragments/MeshFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/pack/PackHost.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "render/UploadState.h"

#include <QElapsedTimer>
#include <QtDebug>

namespace {

// Time spent creating texture arrays per frame.
const qint64 UPLOAD_STEP_MS = 8;

} // namespace

ObjectPack::ObjectPack(const QString &name, PackHost *host) : m_name(name), m_host(host) {}

ObjectPack::~ObjectPack()
{
    clear();
}

bool ObjectPack::load(const QString &archivePath, const QString &wldName)
{
    clear();
    m_archive = new PFSArchive(archivePath);
    m_wld = WLDData::fromArchive(m_archive, wldName);
    if (!m_wld)
        return false;
    for (ActorDefFragment &actor : m_wld->table()->byClass<ActorDefFragment>()) {
        // Only an actor's first model counts. An actor with an empty list yields null, fails both
        // casts and is passed over silently.
        WLDFragment *first = actor.models.value(0, nullptr);
        if (MeshFragment *meshRef = dynamic_cast<MeshFragment *>(first)) {
            if (!meshRef->def)
                continue;
            const QString name = QString(actor.name()).remove("_ACTORDEF");
            WLDMesh *mesh = new WLDMesh(meshRef->def, 0);
            WLDMaterialPalette *palette = mesh->importPalette(m_archive);
            // The texture array has to exist before the texture coordinates are adjusted to it at
            // the end of load().
            palette->createArray();
            palette->createMap();
            delete m_models.value(name, nullptr);
            m_models.insert(name, mesh);
        } else if (dynamic_cast<HierSpriteFragment *>(first)) {
            LoadMessages::write(
                QStringLiteral("Hierarchical model in zone objects (%1)").arg(actor.name()));
        }
    }
    // Only the transfer to the GPU is left for the frames.
    m_buffer = new MeshBuffer();
    for (WLDMesh *mesh : qAsConst(m_models))
        mesh->importFrom(m_buffer, 0)->updateTexCoords(mesh->palette()->array(), true);
    m_state = Loaded;
    return true;
}

// Each call performs one stage: start the texture arrays, send a piece of the buffer, or check for
// completion. Without a valid context it returns false and leaves the state alone.
bool ObjectPack::upload()
{

    RenderContext *ctx = m_host ? m_host->renderContext() : nullptr;
    if (!ctx || !ctx->isValid())
        return false;
    if (m_state == Loaded) {
        m_uploadStart = m_host->currentTime();
        for (WLDMesh *mesh : m_models)
            mesh->palette()->array()->uploadArray(ctx, false);
        m_state = Uploading;
    } else if (m_state == Uploading && !m_buffer->uploaded) {
        if (m_buffer->uploadStep(ctx, UPLOAD_STEP_BYTES)) {
            m_buffer->clearVertices();
            m_buffer->clearIndices();
            // Created after the last buffer step, so its signal means that the GPU has processed
            // those transfers.
            m_fence = ctx->createFence();
        }
    } else if (m_state == Uploading) {
        // A pack of many models spreads their texture arrays over several frames.
        QElapsedTimer clock;
        clock.start();
        bool texturesDone = true;
        for (WLDMesh *mesh : qAsConst(m_models)) {
            MaterialArray *array = mesh->palette()->array();
            if (array->state() == UploadComplete)
                continue;
            // Time is checked before each array, so a call can overrun by one. If arrays take 3 ms
            // each, those starting at 0, 3 and 6 ms are handled and the fourth, at 9 ms, waits for
            // the next call. Finished arrays are skipped above, so later calls go on with the
            // rest.
            if (clock.elapsed() >= UPLOAD_STEP_MS || array->checkUpload(ctx) != UploadComplete)
                texturesDone = false;
        }
        // Without a fence (the driver gave none) there is nothing to wait for.
        if (texturesDone && (!m_fence || ctx->isFenceSignaled(m_fence))) {
            m_state = Uploaded;
            ctx->deleteFence(m_fence);
            m_fence = nullptr;
            qDebug("Uploaded object pack '%s' in %f.", m_name.toLatin1().constData(),
                   m_host->currentTime() - m_uploadStart);
        }
    }
    return m_state == Uploaded;
}

void ObjectPack::update(const GameUpdate &update)
{
    for (WLDMesh *mesh : m_models)
        mesh->palette()->animate(update.currentTime);
}

void ObjectPack::clear()
{
    RenderContext *ctx = m_host ? m_host->renderContext() : nullptr;
    if (m_fence && ctx)
        ctx->deleteFence(m_fence);
    m_fence = nullptr;
    for (WLDMesh *mesh : m_models) {
        if (MaterialArray *array = mesh->palette()->array())
            array->clear(ctx);
        // Meshes are deleted before the WLD data whose fragments they were built from.
        delete mesh;
    }
    m_models.clear();
    if (m_buffer) {
        m_buffer->clear(ctx);
        delete m_buffer;
        m_buffer = nullptr;
    }
    delete m_wld;
    m_wld = nullptr;
    delete m_archive;
    m_archive = nullptr;
    // In this state upload() does nothing and returns false until the next successful load().
    m_state = Unloaded;
}
