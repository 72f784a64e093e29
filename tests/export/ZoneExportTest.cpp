#include "GltfTestSupport.h"

#include "core/wld/fragments/MeshDefFragment.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
#include "game/export/GltfFrame.h"
#include "game/export/GltfZoneExporter.h"
#include "game/model/WLDMesh.h"
#include "game/objects/ObjectActor.h"
#include "game/objects/ZoneObjects.h"
#include "game/zone/LightActor.h"
#include "game/zone/RegionActor.h"
#include "game/zone/Zone.h"
#include "game/zone/ZoneTerrain.h"
#include "tests/support/VecNear.h"
#include "tools/assetkit/TextureWriter.h"
#include "tools/assetkit/ZoneArchiveWriter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

namespace {

vec3 vecOf(const std::vector<double> &v)
{
    return v.size() == 3 ? vec3(float(v[0]), float(v[1]), float(v[2])) : vec3();
}

const tinygltf::Node *childNamed(const tinygltf::Model &model, const tinygltf::Node &parent,
                                 const std::string &name)
{
    for (int child : parent.children) {
        if (model.nodes[size_t(child)].name == name)
            return &model.nodes[size_t(child)];
    }
    return nullptr;
}

class ZoneExportTest : public testing::Test
{
protected:
    QString output(const QString &name) const { return out.filePath(name); }

    QTemporaryDir out;
};

TEST_F(ZoneExportTest, BothDemoZonesPassTheValidator)
{
    for (const char *zone : {DemoWorld::VALLEY, DemoWorld::CAVE}) {
        const QString path = output(QString::fromLatin1(zone) + ".glb");
        GltfZoneExporter exporter;
        ASSERT_TRUE(exporter.exportZone(demoWorldDir(), zone, path))
            << exporter.error().toStdString();
        EXPECT_TRUE(passesValidator(path));
    }
}

// The file holds what the game's loaders read: one node per region, object and light, the
// objects of one model sharing its geometry, positions converted to y up.
TEST_F(ZoneExportTest, ValleyRoundTripMatchesTheLoadedZone)
{
    const QString path = output("valley.glb");
    GltfZoneExporter exporter;
    ASSERT_TRUE(exporter.exportZone(demoWorldDir(), DemoWorld::VALLEY, path));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));

    Game game(nullptr, nullptr, new MemoryCredentialStore());
    Zone *zone = game.zone();
    ASSERT_TRUE(zone->load(demoWorldDir(), QString::fromLatin1(DemoWorld::VALLEY)));
    ZoneTerrain *terrain = zone->terrain();
    const QVector<ObjectActor *> &objects = zone->objects()->objects();

    ASSERT_EQ(model.scenes.size(), 1u);
    ASSERT_EQ(model.scenes[0].nodes.size(), 1u);
    const tinygltf::Node &root = model.nodes[size_t(model.scenes[0].nodes[0])];
    const tinygltf::Node *terrainNode = childNamed(model, root, "terrain");
    const tinygltf::Node *objectsNode = childNamed(model, root, "objects");
    const tinygltf::Node *lightsNode = childNamed(model, root, "lights");
    ASSERT_TRUE(terrainNode && objectsNode && lightsNode);

    unsigned regionsWithMesh = 0;
    for (unsigned r = 1; r <= terrain->regionCount(); r++)
        regionsWithMesh += terrain->regionActor(r) ? 1 : 0;
    EXPECT_EQ(terrainNode->children.size(), regionsWithMesh);
    ASSERT_EQ(objectsNode->children.size(), size_t(objects.size()));
    ASSERT_EQ(lightsNode->children.size(), size_t(zone->lights().size()));
    ASSERT_EQ(model.lights.size(), size_t(zone->lights().size()));

    // Region 1: its first vertex where the mesh puts it.
    const tinygltf::Node &region = model.nodes[size_t(terrainNode->children[0])];
    ASSERT_GE(region.mesh, 0);
    const MeshDefFragment *def = terrain->regionActor(1)->mesh()->def();
    const tinygltf::Primitive &primitive = model.meshes[size_t(region.mesh)].primitives.at(0);
    const std::vector<float> positions = floats(model, primitive.attributes.at("POSITION"));
    ASSERT_EQ(positions.size(), size_t(def->vertices.size()) * 3);
    for (int i : {0, int(def->vertices.size()) - 1}) {
        const vec3 expected = GltfFrame::position(def->vertices[i] + def->center);
        EXPECT_TRUE(vecNear(vec3(positions[size_t(i) * 3], positions[size_t(i) * 3 + 1],
                                 positions[size_t(i) * 3 + 2]),
                            expected));
    }

    // Objects: each in its place, the instances of a model on one set of positions.
    std::map<const WLDMesh *, int> positionsOfModel;
    std::set<int> meshes;
    for (int i = 0; i < objects.size(); i++) {
        const tinygltf::Node &node = model.nodes[size_t(objectsNode->children[size_t(i)])];
        EXPECT_TRUE(vecNear(vecOf(node.translation), GltfFrame::position(objects[i]->location())));
        EXPECT_TRUE(vecNear(vecOf(node.scale), GltfFrame::scale(objects[i]->scale())));
        ASSERT_GE(node.mesh, 0);
        meshes.insert(node.mesh);
        const tinygltf::Mesh &mesh = model.meshes[size_t(node.mesh)];
        const int accessor = mesh.primitives.at(0).attributes.at("POSITION");
        auto found = positionsOfModel.emplace(objects[i]->mesh(), accessor);
        EXPECT_EQ(found.first->second, accessor) << "object " << i << " copies its model";
        EXPECT_EQ(mesh.primitives[0].attributes.count("COLOR_0"),
                  objects[i]->colors().isEmpty() ? 0u : 1u);
    }
    EXPECT_LT(positionsOfModel.size(), size_t(objects.size()));

    // Lights keep colour and radius.
    for (int i = 0; i < zone->lights().size(); i++) {
        const LightParams &params = zone->lights()[i]->params();
        const tinygltf::Node &node = model.nodes[size_t(lightsNode->children[size_t(i)])];
        EXPECT_TRUE(vecNear(vecOf(node.translation), GltfFrame::position(params.bounds.pos)));
        const int light = node.extensions.at("KHR_lights_punctual").Get("light").Get<int>();
        EXPECT_EQ(model.lights[size_t(light)].type, "point");
        EXPECT_NEAR(model.lights[size_t(light)].range, params.bounds.radius, 1e-4);
        EXPECT_NEAR(model.lights[size_t(light)].color[0], params.color.x, 1e-4);
    }
    EXPECT_EQ(
        std::count(model.extensionsUsed.begin(), model.extensionsUsed.end(), "KHR_lights_punctual"),
        1);

    // The lake is water, the gate a zone point.
    std::map<std::string, int> types;
    for (int child : terrainNode->children) {
        const tinygltf::Value &extras = model.nodes[size_t(child)].extras;
        if (extras.Has("regionType"))
            types[extras.Get("regionType").Get<std::string>()]++;
    }
    EXPECT_GT(types["water"], 0);
    EXPECT_GT(types["zone point"], 0);

    // The animated water lists its frames.
    bool animated = false;
    for (const tinygltf::Material &material : model.materials) {
        if (material.extras.Has("frameTextures")) {
            animated = true;
            EXPECT_EQ(material.alphaMode, "BLEND");
            EXPECT_GT(material.extras.Get("frameTextures").ArrayLen(), 1u);
            EXPECT_TRUE(material.extras.Has("frameSeconds"));
        }
    }
    EXPECT_TRUE(animated);
}

// Colour key (19) masks, the alpha modes 5 and 23 blend, others stay opaque.
TEST_F(ZoneExportTest, RenderModesChooseTheAlphaMode)
{
    QTemporaryDir assets;
    ZoneArchiveWriter zone("modes");
    struct Case
    {
        const char *name;
        quint32 mode;
        const char *alphaMode;
    };
    const Case cases[] = {{"SOLID", 0x80000001u, "OPAQUE"},
                          {"LEAVES", 0x80000013u, "MASK"},
                          {"GLASS", 0x80000005u, "BLEND"},
                          {"SMOKE", 0x80000017u, "BLEND"}};
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    for (int i = 0; i < count; i++) {
        ZoneArchiveWriter::Material material;
        material.name = cases[i].name;
        material.renderMode = cases[i].mode;
        material.textures = {
            TextureWriter::indexedBmp(4, 4, {qRgb(0, 0, 0), qRgb(200, 100, 50)},
                                      QByteArray("\0\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1", 16))};
        zone.addMaterial(material);
        ZoneArchiveWriter::Region region =
            ZoneArchiveWriter::floorRegion(i * 10.0f, 0.0f, (i + 1) * 10.0f, 10.0f, 0.0f);
        region.materialGroups = {{2, quint16(i)}};
        zone.addRegion(region);
    }
    zone.setRegionTree(ZoneArchiveWriter::stripTree(unsigned(count), 0.0f, 10.0f));
    ASSERT_TRUE(zone.writeFile(assets.path()));

    const QString path = output("modes.glb");
    GltfZoneExporter exporter;
    ASSERT_TRUE(exporter.exportZone(assets.path(), "modes", path))
        << exporter.error().toStdString();
    EXPECT_TRUE(passesValidator(path));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));
    std::map<std::string, std::string> modes;
    for (const tinygltf::Material &material : model.materials)
        modes[material.name] = material.alphaMode;
    for (const Case &c : cases)
        EXPECT_EQ(modes[c.name], c.alphaMode) << c.name;
}

TEST_F(ZoneExportTest, FailuresAndCancellingLeaveNoFile)
{
    const QString path = output("none.glb");
    GltfZoneExporter exporter;
    EXPECT_FALSE(exporter.exportZone(demoWorldDir(), "nowhere", path));
    EXPECT_EQ(exporter.error(),
              QStringLiteral("cannot load the zone 'nowhere' from '%1'").arg(demoWorldDir()));
    EXPECT_FALSE(exporter.exportZone(out.filePath("missing"), DemoWorld::VALLEY, path));
    EXPECT_TRUE(exporter.error().startsWith("no such directory"));

    int calls = 0;
    EXPECT_FALSE(exporter.exportZone(demoWorldDir(), DemoWorld::VALLEY, path,
                                     [&calls](int, int) { return ++calls < 3; }));
    EXPECT_EQ(exporter.error(), "export cancelled");
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
