/*
 * Builds a glTF scene from a zone loaded into a private game and writes it as one binary file. The
 * root node has three children, for terrain, objects and lights, filled in that order. Nodes,
 * meshes and colours are linked by the indices the builder returns, so an item has to be added
 * before another can refer to it. The progress callback runs after each region and object, and the
 * file is written last, so a cancelled export stops before the output path is used.
 */
#include "game/export/GltfZoneExporter.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/export/GltfBuilder.h"
#include "game/export/GltfFrame.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// What a vertex without a baked colour of its own gets, as the renderer fills it in.
const uint32_t DEFAULT_VERTEX_COLOR = 0xBFFFFFFFu;

// Without a default label, a compiler that checks enum switches can report a region type added
// later; until it gets a case, it is called normal.
const char *regionTypeName(ZoneRegionType type)
{
    switch (type) {
    case WaterRegion:
        return "water";
    case LavaRegion:
        return "lava";
    case DrpRegion:
        return "drp";
    case ZonePointRegion:
        return "zone point";
    case NormalRegion:
        break;
    }
    return "normal";
}

// Clamps to the range 0 to 1, so 1.7 gives 1.0 and -0.2 gives 0.0. The argument order matters:
// std::max returns its first argument when the comparison with NaN is false, which turns NaN into
// 0.0.
double unitRange(float value)
{
    return std::min(1.0, std::max(0.0, double(value)));
}

} // namespace

bool GltfZoneExporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool GltfZoneExporter::exportZone(const QString &assetDir, const QString &zoneName,
                                  const QString &path, const ExportProgress &progress)
{
    // Both results are reset first, so the same exporter can be used again. After a failure the
    // summary keeps the counts reached so far.
    m_error.clear();
    m_summary = Summary();
    if (!QFileInfo(assetDir).isDir())
        return fail(QStringLiteral("no such directory '%1'").arg(assetDir));

    // A game of its own, so that exporting from a viewer leaves the viewer's zone alone.
    Game game(nullptr, nullptr, new MemoryCredentialStore());
    Zone *zone = game.zone();
    if (!zone->load(assetDir, zoneName))
        return fail(QStringLiteral("cannot load the zone '%1' from '%2'").arg(zoneName, assetDir));

    ZoneTerrain *terrain = zone->terrain();
    const QVector<ObjectActor *> &objects = zone->objects()->objects();
    // The extra step stands for writing the file. With 10 regions and 5 objects the total is 16;
    // lights are not counted.
    const int total = int(terrain->regionCount()) + objects.size() + 1;
    int done = 0;
    // Returns false when the callback asks to stop. Without a callback it returns true and done
    // stays at 0.
    auto step = [&]() { return !progress || progress(++done, total); };
    const QString cancelled = QStringLiteral("export cancelled");

    GltfBuilder builder;
    tinygltf::Node rootNode;
    rootNode.name = zoneName.toStdString();
    const int root = builder.addNode(rootNode);
    builder.addRoot(root);

    tinygltf::Node terrainNode;
    terrainNode.name = "terrain";
    const int terrainIndex = builder.addNode(terrainNode);
    builder.addChild(root, terrainIndex);
    // Region numbers start at 1 and include the count itself. A number without an actor gets no
    // node but still counts as a step, so done can reach the total.
    for (unsigned r = 1; r <= terrain->regionCount(); r++) {
        if (RegionActor *region = terrain->regionActor(r)) {
            tinygltf::Mesh mesh;
            mesh.name = QStringLiteral("R%1").arg(r).toStdString();
            builder.appendPrimitives(mesh, region->mesh(), terrain->palette(), 0);
            tinygltf::Node node;
            node.name = mesh.name;
            node.mesh = builder.addMesh(mesh);
            const ZoneRegionType type = region->regionType();
            // A water region 12 becomes the node "R12 (water)", while its mesh keeps the plain
            // name R12. It is counted in specialRegions as well as in regions.
            if (type != NormalRegion) {
                node.name += std::string(" (") + regionTypeName(type) + ")";
                tinygltf::Value::Object extras;
                extras["regionType"] = tinygltf::Value(std::string(regionTypeName(type)));
                extras["region"] = tinygltf::Value(int(r));
                if (type == ZonePointRegion)
                    extras["zonePoint"] = tinygltf::Value(int(region->zonePointID()));
                node.extras = tinygltf::Value(extras);
                m_summary.specialRegions++;
            }
            builder.addChild(terrainIndex, builder.addNode(node));
            m_summary.regions++;
        }
        if (!step())
            return fail(cancelled);
    }

    tinygltf::Node objectsNode;
    objectsNode.name = "objects";
    const int objectsIndex = builder.addNode(objectsNode);
    builder.addChild(root, objectsIndex);
    // One mesh per model; an object with baked colours gets a mesh of its own that reuses the
    // model's accessors and adds its colours, since glTF keeps vertex colours in the mesh.
    QHash<WLDMesh *, int> modelMeshes;
    for (ObjectActor *object : objects) {
        WLDMesh *model = object->mesh();
        auto found = modelMeshes.constFind(model);
        int meshIndex = -1;
        if (found != modelMeshes.constEnd()) {
            meshIndex = found.value();
        } else {
            tinygltf::Mesh mesh;
            QString name = model->def()->name();
            mesh.name = name.remove(QLatin1String("_DMSPRITEDEF")).toStdString();
            builder.appendPrimitives(mesh, model, model->palette(), 0);
            meshIndex = builder.addMesh(mesh);
            modelMeshes.insert(model, meshIndex);
            m_summary.models++;
        }
        if (meshIndex >= 0 && !object->colors().isEmpty()) {
            // Changes a copy, so the shared mesh stays as it is for objects without baked colours.
            tinygltf::Mesh lit = builder.model().meshes[size_t(meshIndex)];
            const int vertexCount = model->def()->vertices.size();
            // Filled with the default first, since the baked list may differ in length from the
            // vertex list. With 5 vertices and 3 baked colours the last two keep the default; with
            // 8 baked colours the last three are dropped.
            std::vector<uint32_t> colors(size_t(vertexCount), DEFAULT_VERTEX_COLOR);
            const QVector<uint32_t> &baked = object->colors();
            std::copy_n(baked.constBegin(), std::min(vertexCount, int(baked.size())),
                        colors.begin());
            const int colorAccessor = builder.addColors(colors);
            for (tinygltf::Primitive &primitive : lit.primitives)
                primitive.attributes["COLOR_0"] = colorAccessor;
            meshIndex = builder.addMesh(lit);
        }
        tinygltf::Node node;
        QString name = model->def()->name();
        node.name = name.remove(QLatin1String("_DMSPRITEDEF")).toStdString();
        node.mesh = meshIndex;
        node.translation = GltfBuilder::array(GltfFrame::position(object->location()));
        node.rotation = GltfBuilder::array(GltfFrame::rotation(object->rotation()));
        node.scale = GltfBuilder::array(GltfFrame::scale(object->scale()));
        builder.addChild(objectsIndex, builder.addNode(node));
        m_summary.objects++;
        if (!step())
            return fail(cancelled);
    }

    tinygltf::Node lightsNode;
    lightsNode.name = "lights";
    const int lightsIndex = builder.addNode(lightsNode);
    builder.addChild(root, lightsIndex);
    for (LightActor *light : zone->lights()) {
        const LightParams &params = light->params();
        tinygltf::Light gltfLight;
        gltfLight.name = QStringLiteral("light %1").arg(light->lightID()).toStdString();
        gltfLight.type = "point";
        gltfLight.color = {unitRange(params.color.x), unitRange(params.color.y),
                           unitRange(params.color.z)};
        gltfLight.intensity = 1.0;
        gltfLight.range = std::max(0.0, double(params.bounds.radius));
        builder.model().lights.push_back(gltfLight);
        tinygltf::Node node;
        node.name = gltfLight.name;
        node.translation = GltfBuilder::array(GltfFrame::position(params.bounds.pos));
        tinygltf::Value::Object extension;
        // The light was just appended, so its index is the new size minus one.
        extension["light"] = tinygltf::Value(int(builder.model().lights.size()) - 1);
        node.extensions["KHR_lights_punctual"] = tinygltf::Value(extension);
        builder.addChild(lightsIndex, builder.addNode(node));
        m_summary.lights++;
    }
    // glTF requires an extension in use to be listed here.
    if (!builder.model().lights.empty())
        builder.model().extensionsUsed.push_back("KHR_lights_punctual");

    // The writer is handed m_error directly, so a failure here returns without going through
    // fail().
    if (!builder.writeGlb(path, m_error, &m_summary.bytes))
        return false;
    // Reports the last step. The result is ignored because the file is already written and nothing
    // is left to cancel.
    step();
    return true;
}
