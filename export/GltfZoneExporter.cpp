/*
 * Loads a zone and writes it as one binary glTF file, with group nodes for terrain, objects and
 * lights and, on request, a sky node under a common root. exportZone loads the zone into a host of
 * its own, lets addTerrain, addObjects, addLights and addSky fill one GltfBuilder in turn, and
 * writes the file last. Meshes are shared as far as vertex colours allow: objects without baked
 * colours use their model's plain mesh or become instances of it, while the others get a mesh per
 * set of colours. Only terrain and objects can be cancelled midway, through the Step callback. The
 * counts gather in m_summary.
 */
#include "export/GltfZoneExporter.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "export/ExportZoneHost.h"
#include "export/GltfBuilder.h"
#include "export/GltfFrame.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/sky/SkyDef.h"
#include "game/sky/ZoneSky.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"

#include <QByteArray>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// What a vertex without a baked colour of its own gets, as the renderer fills it in.
const uint32_t DEFAULT_VERTEX_COLOR = 0xBFFFFFFFu;

// A value without a case of its own is called "normal". Leaving out a default case lets a compiler
// warn when a new region type is not handled here.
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

double unitRange(float value)
{
    // The order of the arguments matters: std::max(0.0, NaN) returns its first argument, so a NaN
    // channel becomes 0.
    return std::min(1.0, std::max(0.0, double(value)));
}

// The meshes of one object model: its primitives, made once, and the meshes that use them,
// made when an object needs them.
struct ModelMeshes
{
    // A template without baked colours, never itself in the model; addMesh is given it or a
    // coloured copy. It is empty when the model has nothing to draw.
    tinygltf::Mesh primitives;
    // Index of the mesh without baked colours, -1 until an object needs it.
    int plain = -1;
    // Mesh indices by the raw bytes of the whole colour array, one colour per vertex.
    QHash<QByteArray, int> byColours;
    // Objects drawn as instances of the plain mesh.
    std::vector<ObjectActor *> instances;
};

QString modelName(WLDMesh *model)
{
    QString name = model->def()->name();
    // "CRATE_DMSPRITEDEF" becomes "CRATE".
    return name.remove(QLatin1String("_DMSPRITEDEF"));
}

// A child node of the root, named, to group its kind of node.
int addGroupNode(GltfBuilder &builder, int root, const char *name)
{
    tinygltf::Node node;
    node.name = name;
    const int index = builder.addNode(node);
    builder.addChild(root, index);
    return index;
}

// The region's node, named and with its type in the extras when it is of a special type.
tinygltf::Node regionNode(GltfBuilder &builder, RegionActor *region, unsigned number,
                          WLDMaterialPalette *palette)
{
    tinygltf::Mesh mesh;
    mesh.name = QStringLiteral("R%1").arg(number).toStdString();
    builder.appendPrimitives(mesh, region->mesh(), palette, 0);
    tinygltf::Node node;
    node.name = mesh.name;
    node.mesh = builder.addMesh(mesh);
    const ZoneRegionType type = region->regionType();
    if (type != NormalRegion) {
        // Region 12 of the water type has a mesh called "R12" and a node called "R12 (water)"; the
        // extras repeat type and number so that a reader needn't parse the name.
        node.name += std::string(" (") + regionTypeName(type) + ")";
        tinygltf::Value::Object extras;
        extras["regionType"] = tinygltf::Value(std::string(regionTypeName(type)));
        extras["region"] = tinygltf::Value(int(number));
        if (type == ZonePointRegion)
            extras["zonePoint"] = tinygltf::Value(int(region->zonePointID()));
        node.extras = tinygltf::Value(extras);
    }
    return node;
}

// The mesh of an object with baked colours: its model's primitives over its colours, one mesh
// for all objects of the model with equal colours.
int colouredMesh(GltfBuilder &builder, ModelMeshes &meshes, WLDMesh *model, ObjectActor *object)
{
    const int vertexCount = model->def()->vertexCount();
    // glTF needs as many colours as vertices. With 100 vertices and 80 baked colours the last 20
    // keep the default; surplus baked colours are cut off.
    std::vector<uint32_t> colors(size_t(vertexCount), DEFAULT_VERTEX_COLOR);
    const QVector<uint32_t> &baked = object->colors();
    std::copy_n(baked.constBegin(), std::min(vertexCount, int(baked.size())), colors.begin());
    // The key is made from the filled-up array, so lists that differ only past the last vertex, or
    // in defaults written out, still match. This constructor copies the bytes, so the key doesn't
    // depend on the local vector.
    const QByteArray key(reinterpret_cast<const char *>(colors.data()),
                         int(colors.size() * sizeof(uint32_t)));
    auto same = meshes.byColours.constFind(key);
    if (same != meshes.byColours.constEnd())
        return same.value();
    // Copying the primitives copies accessor indices, not vertex data: the lit mesh shares
    // positions and indices with the model's other meshes and adds only its colours.
    tinygltf::Mesh lit = meshes.primitives;
    const int colorAccessor = builder.buffers().addColors(colors);
    for (tinygltf::Primitive &primitive : lit.primitives)
        primitive.attributes["COLOR_0"] = colorAccessor;
    const int meshIndex = builder.addMesh(lit);
    meshes.byColours.insert(key, meshIndex);
    return meshIndex;
}

// With a meshIndex of -1 the node has no mesh but still records the object's name and place.
tinygltf::Node objectNode(ObjectActor *object, const std::string &name, int meshIndex)
{
    tinygltf::Node node;
    node.name = name;
    node.mesh = meshIndex;
    node.translation = GltfBuffers::array(GltfFrame::position(object->location()));
    node.rotation = GltfBuffers::array(GltfFrame::rotation(object->rotation()));
    node.scale = GltfBuffers::array(GltfFrame::scale(object->scale()));
    return node;
}

// A node per model whose objects are drawn as instances of its plain mesh; true when any is.
bool addInstances(GltfBuilder &builder, int parent, std::map<WLDMesh *, ModelMeshes> &models,
                  const std::vector<WLDMesh *> &modelOrder)
{
    bool instanced = false;
    // Goes by the order of first use, not by the map, which is sorted by address and could order
    // the nodes differently from one run to the next.
    for (WLDMesh *model : modelOrder) {
        ModelMeshes &meshes = models[model];
        if (meshes.instances.empty())
            continue;
        std::vector<vec3> translations, scales;
        std::vector<vec4> rotations;
        // The three lists run in parallel: entry i of each belongs to the same object, and all
        // must have the same length for the extension.
        for (ObjectActor *object : meshes.instances) {
            translations.push_back(GltfFrame::position(object->location()));
            rotations.push_back(GltfFrame::rotation(object->rotation()));
            scales.push_back(GltfFrame::scale(object->scale()));
        }
        // The node takes no transform of its own, as it would apply to every instance on top of
        // the instance's own.
        tinygltf::Node node;
        node.name = meshes.primitives.name + " (instances)";
        node.mesh = builder.addMesh(meshes.primitives);
        tinygltf::Value::Object attributes;
        attributes["TRANSLATION"] = tinygltf::Value(builder.buffers().addVec3(translations, false));
        attributes["ROTATION"] = tinygltf::Value(builder.buffers().addVec4(rotations));
        attributes["SCALE"] = tinygltf::Value(builder.buffers().addVec3(scales, false));
        tinygltf::Value::Object extension;
        extension["attributes"] = tinygltf::Value(attributes);
        node.extensions["EXT_mesh_gpu_instancing"] = tinygltf::Value(extension);
        builder.addChild(parent, builder.addNode(node));
        instanced = true;
    }
    return instanced;
}

// A point light: glTF's colour is the light's at full brightness, which the intensity carries.
tinygltf::Light pointLight(LightActor *light)
{
    const LightParams &params = light->params();
    // Clamped before anything is derived from it, so that colour and intensity start from the same
    // values.
    const vec3 colour(float(unitRange(params.color.x)), float(unitRange(params.color.y)),
                      float(unitRange(params.color.z)));
    const double brightest = std::max({double(colour.x), double(colour.y), double(colour.z)});
    tinygltf::Light gltfLight;
    gltfLight.name = QStringLiteral("light %1").arg(light->lightID()).toStdString();
    gltfLight.type = "point";
    // The colour (0.5, 0.25, 0) has the brightest channel 0.5 and is written as (1, 0.5, 0). A
    // black light is kept apart, as it would divide by zero.
    if (brightest > 0.0)
        gltfLight.color = {colour.x / brightest, colour.y / brightest, colour.z / brightest};
    else
        gltfLight.color = {0.0, 0.0, 0.0};
    // Takes the clamped colour, not the scaled one in gltfLight, whose largest channel is 1 and no
    // longer tells how bright the light is.
    gltfLight.intensity = GltfZoneExporter::lightIntensity(colour, params.bounds.radius);
    gltfLight.range =
        std::isfinite(params.bounds.radius) ? std::max(0.0, double(params.bounds.radius)) : 0.0;
    return gltfLight;
}

} // namespace

const char *const GltfZoneExporter::LIGHT_RULE =
    "A light of colour (r, g, b) and radius R becomes a point light of colour\n"
    "(r, g, b) / m, m = max(r, g, b), range R and intensity pi * m * (R / 2)^2\n"
    "candela: in glTF's inverse-square falloff a surface facing it at half its\n"
    "radius gets pi lux, which shows a white surface at full brightness.\n";

// For a largest channel of 0.5 and a radius of 20 this gives pi * 0.5 * 10 * 10, about 157
// candela; at distance 10 that is 157 / 100, or half of pi lux. A radius that is negative or not
// finite gives 0.
double GltfZoneExporter::lightIntensity(const vec3 &colour, float radius)
{
    // The leading 0.0 keeps the result from going negative for a colour that the caller has not
    // clamped.
    const double m = std::max({0.0, double(colour.x), double(colour.y), double(colour.z)});
    const double half = std::isfinite(radius) ? std::max(0.0, double(radius)) / 2.0 : 0.0;
    return M_PI * m * half * half;
}

bool GltfZoneExporter::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool GltfZoneExporter::exportZone(const QString &assetDir, const QString &zoneName,
                                  const QString &path, const ExportProgress &progress)
{
    return exportZone(assetDir, zoneName, path, Options(), progress);
}

// Each stage adds to the same builder, and nothing is written before all have succeeded, so a
// cancelled or failed stage does not touch the file at path.
bool GltfZoneExporter::exportZone(const QString &assetDir, const QString &zoneName,
                                  const QString &path, const Options &options,
                                  const ExportProgress &progress)
{
    m_error.clear();
    m_summary = Summary();
    if (!QFileInfo(assetDir).isDir())
        return fail(QStringLiteral("no such directory '%1'").arg(assetDir));

    // A zone of its own, so that exporting from a viewer leaves the viewer's zone alone.
    ExportZoneHost host;
    Zone *zone = host.zone();
    if (!zone->load(assetDir, zoneName))
        return fail(QStringLiteral("cannot load the zone '%1' from '%2'").arg(zoneName, assetDir));

    ZoneTerrain *terrain = zone->terrain();
    const QVector<ObjectActor *> &objects = zone->objects()->objects();
    // One step per region number, one per object and one for writing: 100 regions and 40 objects
    // make 141. Lights and sky take no step.
    const int total = int(terrain->regionCount()) + objects.size() + 1;
    int done = 0;
    const Step step = [&]() { return !progress || progress(++done, total); };
    const QString cancelled = QStringLiteral("export cancelled");

    GltfBuilder builder;
    tinygltf::Node rootNode;
    rootNode.name = zoneName.toStdString();
    const int root = builder.addNode(rootNode);
    builder.addRoot(root);
    // The || stops at the first stage that is cancelled, so objects are not visited after a
    // cancelled terrain.
    if (!addTerrain(builder, root, terrain, step) ||
        !addObjects(builder, root, objects, options, step))
        return fail(cancelled);
    addLights(builder, root, zone->lights());
    // addSky has already recorded its own error, so it must not be replaced with the text for
    // cancelling.
    if (options.sky && !addSky(builder, root, &host, assetDir))
        return false;

    if (!builder.writeGlb(path, m_error, &m_summary.bytes))
        return false;
    // The answer is ignored, as the file is complete and there is nothing left to cancel.
    step();
    return true;
}

bool GltfZoneExporter::addTerrain(GltfBuilder &builder, int root, ZoneTerrain *terrain,
                                  const Step &step)
{
    const int terrainIndex = addGroupNode(builder, root, "terrain");
    // Region numbers start at 1. A number without an actor adds no node but still takes its step,
    // so that progress reaches the total.
    for (unsigned r = 1; r <= terrain->regionCount(); r++) {
        if (RegionActor *region = terrain->regionActor(r)) {
            const tinygltf::Node node = regionNode(builder, region, r, terrain->palette());
            if (region->regionType() != NormalRegion)
                m_summary.specialRegions++;
            builder.addChild(terrainIndex, builder.addNode(node));
            m_summary.regions++;
        }
        if (!step())
            return false;
    }
    return true;
}

// Objects that can be instanced are only collected in the loop; addInstances turns them into nodes
// afterwards, when each model's list is complete.
bool GltfZoneExporter::addObjects(GltfBuilder &builder, int root,
                                  const QVector<ObjectActor *> &objects, const Options &options,
                                  const Step &step)
{
    const int objectsIndex = addGroupNode(builder, root, "objects");
    // glTF keeps vertex colours in the mesh: objects without baked colours share their
    // model's mesh, and objects of one model with equal colours share one mesh over the
    // model's accessors and their colours.
    std::map<WLDMesh *, ModelMeshes> models;
    std::vector<WLDMesh *> modelOrder;
    for (ObjectActor *object : objects) {
        WLDMesh *model = object->mesh();
        auto found = models.find(model);
        if (found == models.end()) {
            found = models.emplace(model, ModelMeshes()).first;
            found->second.primitives.name = modelName(model).toStdString();
            // The model's primitives are made at its first object and reused for the rest, and a
            // model for which none could be made is not counted.
            if (builder.appendPrimitives(found->second.primitives, model, model->palette(), 0))
                m_summary.models++;
            modelOrder.push_back(model);
        }
        ModelMeshes &meshes = found->second;
        // An object whose model has nothing to draw is neither instanced nor given a mesh; it
        // still gets a node below and counts as an object.
        const bool drawn = !meshes.primitives.primitives.empty();
        const bool plain = drawn && object->colors().isEmpty();
        m_summary.objects++;
        // Instances share one mesh and so one set of vertex colours, which is why objects with
        // baked colours never come here.
        if (plain && options.instancing) {
            meshes.instances.push_back(object);
        } else {
            int meshIndex = -1;
            if (plain) {
                if (meshes.plain < 0)
                    meshes.plain = builder.addMesh(meshes.primitives);
                meshIndex = meshes.plain;
            } else if (drawn) {
                meshIndex = colouredMesh(builder, meshes, model, object);
            }
            builder.addChild(objectsIndex, builder.addNode(objectNode(
                                               object, meshes.primitives.name, meshIndex)));
        }
        if (!step())
            return false;
    }
    // The extension is named only when a node uses it, and once however many models are instanced.
    if (addInstances(builder, objectsIndex, models, modelOrder))
        builder.model().extensionsUsed.push_back("EXT_mesh_gpu_instancing");
    return true;
}

// The light itself goes into the model's list, and a node refers to it by index and gives its
// place. A point light shines alike in all directions, so the node needs no rotation.
void GltfZoneExporter::addLights(GltfBuilder &builder, int root,
                                 const QVector<LightActor *> &lights)
{
    const int lightsIndex = addGroupNode(builder, root, "lights");
    for (LightActor *light : lights) {
        builder.model().lights.push_back(pointLight(light));
        tinygltf::Node node;
        node.name = builder.model().lights.back().name;
        node.translation = GltfBuffers::array(GltfFrame::position(light->params().bounds.pos));
        tinygltf::Value::Object extension;
        // The light was pushed just above, so its index is the list's size less one.
        extension["light"] = tinygltf::Value(int(builder.model().lights.size()) - 1);
        node.extensions["KHR_lights_punctual"] = tinygltf::Value(extension);
        builder.addChild(lightsIndex, builder.addNode(node));
        m_summary.lights++;
    }
    if (!builder.model().lights.empty())
        builder.model().extensionsUsed.push_back("KHR_lights_punctual");
}

// The zone must be loaded before this call, since its info names the sky. Every failure records
// its own error.
bool GltfZoneExporter::addSky(GltfBuilder &builder, int root, LocalZoneHost *host,
                              const QString &assetDir)
{
    if (!host->loadSky(assetDir))
        return fail(QStringLiteral("cannot read the sky archive '%1/sky.s3d'").arg(assetDir));
    const unsigned number = host->zone()->info().skyType;
    const QVector<SkyDef> &skies = host->sky()->skies();
    // Skies are numbered from 1: with 3 skies, 1 to 3 are accepted and 0 and 4 are errors. The
    // test for 0 must come before the subtraction below, which would wrap around in an unsigned
    // number.
    if (number == 0 || number > unsigned(skies.size()))
        return fail(QStringLiteral("the sky archive has no sky %1 for this zone").arg(number));
    const SkyDef &sky = skies[int(number - 1)];
    // The renderer draws the sky around the eye: a reader puts this node at its camera.
    tinygltf::Node skyNode;
    skyNode.name = "sky";
    tinygltf::Value::Object extras;
    extras["sky"] = tinygltf::Value(int(number));
    skyNode.extras = tinygltf::Value(extras);
    // The layers hang from this one node, so moving it moves the whole sky.
    const int skyIndex = builder.addNode(skyNode);
    builder.addChild(root, skyIndex);
    int layer = 1;
    for (WLDMesh *mesh : {sky.layer1, sky.layer2}) {
        if (mesh) {
            tinygltf::Mesh layerMesh;
            layerMesh.name = QStringLiteral("sky layer %1").arg(layer).toStdString();
            builder.appendPrimitives(layerMesh, mesh, mesh->palette(), 0);
            tinygltf::Node node;
            node.name = layerMesh.name;
            node.mesh = builder.addMesh(layerMesh);
            builder.addChild(skyIndex, builder.addNode(node));
            m_summary.skyLayers++;
        }
        // Counts a missing layer as well, so that a sky with only its second mesh still names it
        // "sky layer 2".
        layer++;
    }
    return true;
}
