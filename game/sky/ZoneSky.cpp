/*
 * Builds the sky meshes of all zones from one archive and draws the pair that a zone's skyType
 * picks. load() fills m_skies and gathers the materials into one m_array; upload(), called until
 * it returns true, puts that array and one shared m_buffer on the GPU; before then draw() returns
 * early. m_state carries this order from Loaded through Uploading to Uploaded, and clear() takes
 * it back to Unloaded. The destructor still calls m_host, so the host has to outlive the sky.
 */
#include "game/sky/ZoneSky.h"

#include "core/math/Matrix4.h"
#include "core/pfs/PFSArchive.h"
#include "core/wld/WLDData.h"
#include "core/wld/WLDFragmentTable.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/camera/Camera.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneHost.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"

#include <QRegularExpression>

ZoneSky::ZoneSky(ZoneHost *host) : m_host(host) {}

ZoneSky::~ZoneSky()
{
    clear();
}

bool ZoneSky::load(const QString &assetDir)
{
    clear();
    m_archive = new PFSArchive(QString("%1/sky.s3d").arg(assetDir));
    m_wld = WLDData::fromArchive(m_archive, "sky.wld");
    // clear() has left m_state at Unloaded, so after a failed load upload() returns false and
    // draw() returns early.
    if (!m_wld) {
        delete m_archive;
        m_archive = nullptr;
        return false;
    }
    static const QRegularExpression layerName("^LAYER([0-9])([0-9])_DMSPRITEDEF$");
    for (MeshDefFragment &def : m_wld->table()->byClass<MeshDefFragment>()) {
        const QRegularExpressionMatch match = layerName.match(def.name());
        if (!match.hasMatch())
            continue;
        const int sky = match.captured(1).toInt();
        const int layer = match.captured(2).toInt();
        // Sky numbers start at 1; a layer of sky 0 would belong to no zone.
        if (sky == 0)
            continue;
        // Numbers may have gaps: if only sky 3 exists, the vector grows to three entries and the
        // first two keep null layers, which upload() and draw() skip.
        if (m_skies.size() < sky)
            m_skies.resize(sky);
        // LAYER32 gives sky 3, layer 2 and the ID 32, and lands in m_skies[2].layer2.
        WLDMesh *mesh = new WLDMesh(&def, unsigned(sky * 10 + layer));
        mesh->importPalette(m_archive);
        WLDMesh *&slot = layer == 1 ? m_skies[sky - 1].layer1 : m_skies[sky - 1].layer2;
        // A later mesh for the same layer replaces the earlier one.
        delete slot;
        slot = mesh;
    }
    // Gathered after the scan, so that materials of a replaced mesh never enter the array.
    m_array = new MaterialArray();
    for (const SkyDef &sky : qAsConst(m_skies)) {
        for (WLDMesh *mesh : {sky.layer1, sky.layer2}) {
            if (mesh)
                mesh->palette()->exportTo(m_array);
        }
    }
    m_state = Loaded;
    return true;
}

bool ZoneSky::upload()
{
    RenderContext *ctx = m_host->renderContext();
    if (!ctx || !ctx->isValid())
        return false;
    // The first call starts the texture upload and fills the buffer but still returns false; only
    // a later call can find the array complete.
    if (m_state == Loaded) {
        m_array->uploadArray(ctx, true);
        m_state = Uploading;
        m_buffer = new MeshBuffer();
        for (const SkyDef &sky : qAsConst(m_skies)) {
            for (WLDMesh *mesh : {sky.layer1, sky.layer2}) {
                if (mesh)
                    mesh->importFrom(m_buffer, mesh->palette()->arrayOffset())
                        ->updateTexCoords(m_array, false);
            }
        }
        m_buffer->upload(ctx);
        m_buffer->clearVertices();
        m_buffer->clearIndices();
    } else if (m_state == Uploading) {
        if (m_array->checkUpload(ctx) == UploadComplete)
            m_state = Uploaded;
    }
    return m_state == Uploaded;
}

void ZoneSky::draw(RenderProgram *program, Zone *zone)
{
    RenderContext *ctx = m_host->renderContext();
    if (!program || !zone || m_state != Uploaded || !ctx || !ctx->isValid())
        return;
    const unsigned number = zone->info().skyType;
    if (number == 0 || number > unsigned(m_skies.size()))
        return;
    const SkyDef &sky = m_skies[int(number - 1)];

    const vec3 o = zone->camera()->lookOrient();
    const matrix4 r = matrix4::rotate(o.x, 1.0f, 0.0f, 0.0f) *
                      matrix4::rotate(-0.25f * o.y, 0.0f, 1.0f, 0.0f) *
                      matrix4::rotate(o.z, 0.0f, 0.0f, 1.0f);
    const vec3 direction = r.map(vec3(0.0f, 1.0f, 0.0f));
    // The view looks from the origin along the turned y axis with z up, so the camera's position
    // never enters it.
    const matrix4 view = matrix4::lookAt(vec3(), direction, vec3(0.0f, 0.0f, 1.0f));

    ctx->setDepthWrite(false);
    // The buffer holds the meshes of all skies, and its groups select what is drawn; without the
    // clear, groups of earlier frames would pile up.
    m_buffer->matGroups.clear();
    for (WLDMesh *mesh : {sky.layer2, sky.layer1}) {
        if (mesh)
            m_buffer->addMaterialGroups(mesh->data());
    }
    program->beginDrawMesh(m_buffer, m_array, nullptr, 0);
    program->drawMeshBatch(&view, nullptr, 1);
    program->endDrawMesh();
    ctx->setDepthWrite(true);
}

void ZoneSky::clear()
{
    // The meshes were made from fragments in the table of m_wld, so they are deleted before it.
    for (const SkyDef &sky : qAsConst(m_skies)) {
        delete sky.layer1;
        delete sky.layer2;
    }
    m_skies.clear();
    m_host->clearBuffer(m_buffer);
    delete m_wld;
    m_wld = nullptr;
    delete m_archive;
    m_archive = nullptr;
    // Its textures go through the host, which holds the render context.
    m_host->clearMaterials(m_array);
    delete m_array;
    m_array = nullptr;
    m_state = Unloaded;
}
