/*
 * Exports zones to binary glTF, reads the files back with tinygltf and compares them with what the
 * game's own classes load from the same archives. Most tests follow one path: exportZone() writes
 * into the fixture's temporary folder, passesValidator() or loadGlb() reads the file, and the
 * checks walk from the scene's root node to its named children. The input is either the shared
 * demo world or a small zone built on the spot, where a test needs known counts or materials.
 * Other tests pin the light intensity rule, keep stored user settings out of the export, and check
 * that failed or cancelled exports leave nothing behind.
 */
#include "GltfTestSupport.h"
#include "ObjectAssets.h"

#include "core/model/ZoneList.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "export/ExportZoneHost.h"
#include "export/GltfFrame.h"
#include "export/GltfZoneExporter.h"
#include "game/core/Game.h"
#include "game/credentials/MemoryCredentialStore.h"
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// tinygltf leaves the array empty when a node does not state the property; such a node gives a
// default vec3 instead of a read past the end.
vec3 vecOf(const std::vector<double> &v)
{
    return v.size() == 3 ? vec3(float(v[0]), float(v[1]), float(v[2])) : vec3();
}

// Looks at direct children and gives the first match, or null. The pointer leads into model.nodes,
// so it holds only while the model lives and its node list is unchanged.
const tinygltf::Node *childNamed(const tinygltf::Model &model, const tinygltf::Node &parent,
                                 const std::string &name)
{
    for (int child : parent.children) {
        if (model.nodes[size_t(child)].name == name)
            return &model.nodes[size_t(child)];
    }
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder, which is
// removed with the fixture.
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

    // The reference side: the same archives loaded through the game's classes, with a credential
    // store that lives in memory.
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
    // Stops here if a group is missing, as the checks below follow these pointers.
    ASSERT_TRUE(terrainNode && objectsNode && lightsNode);

    unsigned regionsWithMesh = 0;
    // Region numbers start at 1. A region without an actor has no mesh to draw and so gets no
    // node, which is why regionCount() itself cannot be compared.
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
    ASSERT_EQ(positions.size(), size_t(def->vertexCount()) * 3);
    // Mesh vertices are stored relative to the mesh's centre, which has to be added before the
    // change of axes. Checking the first and last vertex also catches a list that is shifted or
    // cut short.
    for (int i : {0, def->vertexCount() - 1}) {
        const vec3 expected = GltfFrame::position(def->vertex(i) + def->center);
        EXPECT_TRUE(vecNear(vec3(positions[size_t(i) * 3], positions[size_t(i) * 3 + 1],
                                 positions[size_t(i) * 3 + 2]),
                            expected));
    }

    // Objects: each in its place, the instances of a model on one set of positions.
    std::map<const WLDMesh *, int> positionsOfModel;
    std::set<int> meshes;
    // Child i is compared with object i, so the exporter has to keep the order of the loaded list.
    for (int i = 0; i < objects.size(); i++) {
        const tinygltf::Node &node = model.nodes[size_t(objectsNode->children[size_t(i)])];
        EXPECT_TRUE(vecNear(vecOf(node.translation), GltfFrame::position(objects[i]->location())));
        EXPECT_TRUE(vecNear(vecOf(node.scale), GltfFrame::scale(objects[i]->scale())));
        ASSERT_GE(node.mesh, 0);
        meshes.insert(node.mesh);
        const tinygltf::Mesh &mesh = model.meshes[size_t(node.mesh)];
        const int accessor = mesh.primitives.at(0).attributes.at("POSITION");
        // emplace() stores the accessor of the first object seen with a model and leaves it alone
        // after that. If a model's first object uses accessor 7, each later object of that model
        // must use 7 as well.
        auto found = positionsOfModel.emplace(objects[i]->mesh(), accessor);
        EXPECT_EQ(found.first->second, accessor) << "object " << i << " copies its model";
        // Objects with baked colours carry them as a vertex attribute of their own mesh; the
        // others must not have the attribute at all.
        EXPECT_EQ(mesh.primitives[0].attributes.count("COLOR_0"),
                  objects[i]->colors().isEmpty() ? 0u : 1u);
    }
    // Makes sure that at least two objects share a model; otherwise the sharing check above would
    // pass without testing anything.
    EXPECT_LT(positionsOfModel.size(), size_t(objects.size()));

    // Lights keep colour and radius.
    for (int i = 0; i < zone->lights().size(); i++) {
        const LightParams &params = zone->lights()[i]->params();
        const tinygltf::Node &node = model.nodes[size_t(lightsNode->children[size_t(i)])];
        EXPECT_TRUE(vecNear(vecOf(node.translation), GltfFrame::position(params.bounds.pos)));
        // The node refers to its light by an index into the file's list, so the light is looked up
        // through it and not assumed to be number i.
        const int light = node.extensions.at("KHR_lights_punctual").Get("light").Get<int>();
        EXPECT_EQ(model.lights[size_t(light)].type, "point");
        const tinygltf::Light &exported = model.lights[size_t(light)];
        EXPECT_NEAR(exported.range, params.bounds.radius, 1e-4);
        // The exported colour is scaled until its strongest channel is 1, and the strength goes
        // into the intensity instead: (0.5, 0.25, 0) is written as (1, 0.5, 0). The assertion
        // below guards the divisions.
        const float brightest = std::max({params.color.x, params.color.y, params.color.z});
        ASSERT_GT(brightest, 0.0f);
        EXPECT_NEAR(exported.color[0], params.color.x / brightest, 1e-4);
        EXPECT_NEAR(exported.color[2], params.color.z / brightest, 1e-4);
        EXPECT_NEAR(exported.intensity,
                    GltfZoneExporter::lightIntensity(params.color, params.bounds.radius), 1e-3);
        EXPECT_GT(exported.intensity, 100.0) << "light " << i << " would light nothing";
    }
    EXPECT_EQ(
        std::count(model.extensionsUsed.begin(), model.extensionsUsed.end(), "KHR_lights_punctual"),
        1);

    // The lake is water, the gate a zone point.
    std::map<std::string, int> types;
    // Regions of no special kind have no "regionType", so they are left out of the count.
    for (int child : terrainNode->children) {
        const tinygltf::Value &extras = model.nodes[size_t(child)].extras;
        if (extras.Has("regionType"))
            types[extras.Get("regionType").Get<std::string>()]++;
    }
    // Asking the map for a kind that never came up yields 0, so a missing kind fails the check
    // instead of throwing.
    EXPECT_GT(types["water"], 0);
    EXPECT_GT(types["zone point"], 0);

    // The animated water lists its frames.
    bool animated = false;
    for (const tinygltf::Material &material : model.materials) {
        if (material.extras.Has("frameImages")) {
            animated = true;
            EXPECT_EQ(material.alphaMode, "BLEND");
            // A single frame would be no animation, so the list must have at least two entries.
            EXPECT_GT(material.extras.Get("frameImages").ArrayLen(), 1u);
            EXPECT_TRUE(material.extras.Has("frameSeconds"));
        }
    }
    EXPECT_TRUE(animated);

    // Nothing is written twice, and no mesh goes unused.
    std::set<std::vector<unsigned char>> images;
    // Compares the encoded bytes of the images. A set drops repeats, so two images with the same
    // bytes would make it smaller than the list.
    for (const tinygltf::Image &image : model.images) {
        const tinygltf::BufferView &view = model.bufferViews.at(size_t(image.bufferView));
        const auto begin = model.buffers[0].data.begin() + long(view.byteOffset);
        images.insert(std::vector<unsigned char>(begin, begin + long(view.byteLength)));
    }
    EXPECT_EQ(images.size(), model.images.size());
    // Two materials count as alike when they share base texture, alpha mode and number of frames.
    // One with the same texture but a different alpha mode, say, is rightly a second material.
    std::set<std::pair<int, std::string>> drawnAlike;
    for (const tinygltf::Material &material : model.materials)
        drawnAlike.insert({material.pbrMetallicRoughness.baseColorTexture.index,
                           material.alphaMode + " " +
                               std::to_string(material.extras.Get("frameImages").ArrayLen())});
    EXPECT_EQ(drawnAlike.size(), model.materials.size());
    // Nodes without a mesh put -1 into the set, which does no harm because the loop below asks for
    // indices from 0 up.
    std::set<int> used;
    for (const tinygltf::Node &node : model.nodes)
        used.insert(node.mesh);
    for (size_t m = 0; m < model.meshes.size(); m++)
        EXPECT_EQ(used.count(int(m)), 1u) << "mesh " << model.meshes[m].name;
}

// Gives the image as encoded in the file, not its pixels. A binary glTF keeps its embedded data in
// one buffer, hence buffers[0]; at() throws on a bad index, which fails the test.
std::vector<unsigned char> imageBytes(const tinygltf::Model &model, int image)
{
    const tinygltf::BufferView &view =
        model.bufferViews.at(size_t(model.images.at(size_t(image)).bufferView));
    const auto begin = model.buffers[0].data.begin() + long(view.byteOffset);
    return std::vector<unsigned char>(begin, begin + long(view.byteLength));
}

// The frames of an animated texture are images that a general tool keeps, in their order and
// with their names, when it saves the file again.
TEST_F(ZoneExportTest, AnimatedFramesSurviveAResave)
{
    const QString path = output("valley.glb"), copy = output("copy.glb");
    GltfZoneExporter exporter;
    ASSERT_TRUE(exporter.exportZone(demoWorldDir(), DemoWorld::VALLEY, path));
    QProcess tool;
    // Runs the command line tool's script under Node, with both paths set by the build. Its "copy"
    // command reads the file and writes it anew, so data the tool does not recognise as part of
    // the model would be lost.
    tool.start(QStringLiteral(TARVANE_NODE),
               {QStringLiteral(TARVANE_GLTF_TRANSFORM_CLI), "copy", path, copy});
    // The wait, of up to two minutes, has to come first: exit status and code mean something only
    // once the process has ended.
    ASSERT_TRUE(tool.waitForFinished(120000) && tool.exitStatus() == QProcess::NormalExit &&
                tool.exitCode() == 0)
        << tool.readAllStandardError().toStdString();
    tinygltf::Model before, after;
    ASSERT_TRUE(loadGlb(path, before));
    ASSERT_TRUE(loadGlb(copy, after));
    int animated = 0;
    for (const tinygltf::Material &material : before.materials) {
        if (!material.extras.Has("frameImages"))
            continue;
        animated++;
        // Materials are matched by name because the tool is free to write them in another order.
        const auto again =
            std::find_if(after.materials.begin(), after.materials.end(),
                         [&](const tinygltf::Material &m) { return m.name == material.name; });
        ASSERT_NE(again, after.materials.end()) << material.name;
        const tinygltf::Value &frames = material.extras.Get("frameImages");
        const tinygltf::Value &framesAgain = again->extras.Get("frameImages");
        ASSERT_EQ(framesAgain.ArrayLen(), frames.ArrayLen());
        // The first frame is the one the material draws.
        const int drawn =
            before.textures.at(size_t(material.pbrMetallicRoughness.baseColorTexture.index)).source;
        // A material names a texture and the texture names an image; the frame list holds image
        // indices, so the comparison is with the texture's source.
        EXPECT_EQ(frames.Get(0).GetNumberAsInt(), drawn);
        for (size_t i = 0; i < frames.ArrayLen(); i++) {
            // The two files may number their images differently, so each index is used only with
            // its own file, and the bytes and names are compared instead of the numbers.
            const int image = frames.Get(int(i)).GetNumberAsInt();
            const int imageAgain = framesAgain.Get(int(i)).GetNumberAsInt();
            ASSERT_LT(size_t(imageAgain), after.images.size());
            EXPECT_EQ(imageBytes(after, imageAgain), imageBytes(before, image)) << "frame " << i;
            EXPECT_EQ(after.images[size_t(imageAgain)].name, before.images[size_t(image)].name);
        }
    }
    // Without an animated material the loop would skip everything and the test would pass without
    // checking a frame.
    EXPECT_GT(animated, 0);
}

TEST(LightRuleTest, IntensityFollowsColourAndRadius)
{
    // The expected values are pi times the strongest colour channel times the square of half the
    // radius: radius 20 in white gives pi * 100, and radius 10 at 0.5 gives pi * 0.5 * 25. Black,
    // a zero radius, a negative one and NaN must give exactly no light; squaring alone would turn
    // -5 into a positive intensity.
    const struct
    {
        vec3 colour;
        float radius;
        double intensity;
    } cases[] = {
        {vec3(1.0f, 1.0f, 1.0f), 20.0f, M_PI * 100.0},
        {vec3(0.5f, 0.25f, 0.0f), 10.0f, M_PI * 0.5 * 25.0},
        {vec3(0.0f, 0.0f, 0.0f), 30.0f, 0.0},
        {vec3(1.0f, 0.8f, 0.6f), 0.0f, 0.0},
        {vec3(1.0f, 0.8f, 0.6f), -5.0f, 0.0},
        {vec3(1.0f, 0.8f, 0.6f), std::nanf(""), 0.0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(GltfZoneExporter::lightIntensity(c.colour, c.radius), c.intensity, 1e-6)
            << c.radius;
}

// Objects without colours of their own share their model's mesh, objects of one model with
// equal colours one mesh over the model's accessors; with instancing the plain ones of a
// model are one node of instances.
TEST_F(ZoneExportTest, ObjectsShareTheirModelsMesh)
{
    QTemporaryDir assets;
    ASSERT_TRUE(ObjectAssets::objectZone("objs").writeFile(assets.path()));
    // Both settings run on the same zone, so the differences in the counts below come from
    // instancing alone.
    for (const bool instancing : {false, true}) {
        const QString path = output(instancing ? "instances.glb" : "objects.glb");
        GltfZoneExporter exporter;
        GltfZoneExporter::Options options;
        options.instancing = instancing;
        ASSERT_TRUE(exporter.exportZone(assets.path(), "objs", path, options))
            << exporter.error().toStdString();
        EXPECT_TRUE(passesValidator(path));
        tinygltf::Model model;
        ASSERT_TRUE(loadGlb(path, model));
        const tinygltf::Node &root = model.nodes[size_t(model.scenes[0].nodes[0])];
        const tinygltf::Node *objects = childNamed(model, root, "objects");
        ASSERT_TRUE(objects);
        std::map<std::string, std::set<int>> meshesOfModel;
        int placed = 0;
        bool hasInstances = false;
        for (int child : objects->children) {
            const tinygltf::Node &node = model.nodes[size_t(child)];
            ASSERT_GE(node.mesh, 0) << node.name;
            // Node names start with the model's name followed by a space. If there is no space,
            // find() gives npos and substr() keeps the whole name.
            const std::string name = node.name.substr(0, node.name.find(' '));
            meshesOfModel[name].insert(node.mesh);
            // An instanced node stands for as many objects as its TRANSLATION accessor has
            // entries; a plain node stands for one.
            const auto found = node.extensions.find("EXT_mesh_gpu_instancing");
            if (found != node.extensions.end()) {
                hasInstances = true;
                const int translations =
                    found->second.Get("attributes").Get("TRANSLATION").GetNumberAsInt();
                placed += int(model.accessors.at(size_t(translations)).count);
            } else {
                placed++;
            }
        }
        // Four objects of the zone are in the archive: a baked and a plain TREE, two ROCKs.
        EXPECT_EQ(placed, 4);
        EXPECT_EQ(meshesOfModel["ROCK"].size(), 1u);
        // The baked tree needs a mesh of its own to carry its colours, so the two trees use two
        // meshes while the two rocks share one.
        EXPECT_EQ(meshesOfModel["TREE"].size(), 2u);
        // With instancing the two rocks become one node: baked TREE, plain TREE and the ROCK
        // instances make 3. Without it each of the four objects has its own node.
        EXPECT_EQ(objects->children.size(), instancing ? 3u : 4u);
        EXPECT_EQ(hasInstances, instancing);
        const bool listed = std::count(model.extensionsUsed.begin(), model.extensionsUsed.end(),
                                       "EXT_mesh_gpu_instancing") == 1;
        EXPECT_EQ(listed, instancing);
        // The extension is listed as used but not as required, so a reader that does not know it
        // may still open the file.
        EXPECT_TRUE(model.extensionsRequired.empty());
        // The baked tree reads the plain tree's positions.
        std::set<int> positions;
        for (int mesh : meshesOfModel["TREE"])
            positions.insert(model.meshes[size_t(mesh)].primitives.at(0).attributes.at("POSITION"));
        EXPECT_EQ(positions.size(), 1u);
        // As nodes without a mesh add only -1, each mesh index found here belongs to a node that
        // draws it.
        std::set<int> used;
        for (const tinygltf::Node &node : model.nodes)
            used.insert(node.mesh);
        for (size_t m = 0; m < model.meshes.size(); m++)
            EXPECT_EQ(used.count(int(m)), 1u) << "mesh " << model.meshes[m].name;
    }
}

// With the sky, the zone's layers hang under a node "sky" with their textures.
TEST_F(ZoneExportTest, TheSkyIsANodeOfItsLayers)
{
    const QString path = output("sky.glb");
    GltfZoneExporter exporter;
    GltfZoneExporter::Options options;
    options.sky = true;
    ASSERT_TRUE(exporter.exportZone(demoWorldDir(), DemoWorld::VALLEY, path, options))
        << exporter.error().toStdString();
    EXPECT_TRUE(passesValidator(path));
    tinygltf::Model model;
    ASSERT_TRUE(loadGlb(path, model));
    const tinygltf::Node &root = model.nodes[size_t(model.scenes[0].nodes[0])];
    const tinygltf::Node *sky = childNamed(model, root, "sky");
    ASSERT_TRUE(sky);
    // The summary describes the exporter's latest run, so it has to be read before the exporter is
    // used again below.
    ASSERT_EQ(int(sky->children.size()), exporter.summary().skyLayers);
    ASSERT_GE(sky->children.size(), 1u);
    for (int child : sky->children) {
        const tinygltf::Node &layer = model.nodes[size_t(child)];
        ASSERT_GE(layer.mesh, 0);
        // A texture index of -1 means that the material has none. A primitive without a material
        // would make at() throw, so that fails as well.
        for (const tinygltf::Primitive &primitive : model.meshes[size_t(layer.mesh)].primitives)
            EXPECT_GE(model.materials.at(size_t(primitive.material))
                          .pbrMetallicRoughness.baseColorTexture.index,
                      0);
    }

    // Without a sky archive the export says so and writes nothing.
    QTemporaryDir assets;
    // The new folder gets the zone's archive and its object archive but no sky.s3d, so the sky is
    // the one thing missing.
    for (const char *file : {"qeynos.s3d", "qeynos_obj.s3d"})
        ASSERT_TRUE(
            QFile::copy(QDir(demoWorldDir()).filePath(file), QDir(assets.path()).filePath(file)));
    // The same options, with the sky still asked for, turn the missing archive into a failure of
    // the whole export instead of a file without a sky.
    EXPECT_FALSE(
        exporter.exportZone(assets.path(), DemoWorld::VALLEY, output("nosky.glb"), options));
    EXPECT_EQ(exporter.error(),
              QStringLiteral("cannot read the sky archive '%1/sky.s3d'").arg(assets.path()));
    EXPECT_FALSE(QFileInfo::exists(output("nosky.glb")));
}

// The export reads nothing the user stored: neither the asset directory the settings name nor
// the user's own values for the zone it loads.
TEST(ExportZoneHostTest, TheExportIgnoresTheUsersSettings)
{
    // Per-zone values are stored under the zone's name as a group, with the setting's name as the
    // key.
    const QString fogDensity = QString::fromLatin1(DemoWorld::VALLEY) + "/fogDensity";
    QSettings user(QSettings::IniFormat, QSettings::UserScope, "Tarvane", QString());
    user.setValue("assetPath", demoWorldDir());
    user.setValue(fogDensity, "42.5");
    // Writes the values out now, so the settings object that Game opens for itself finds them.
    user.sync();
    {
        // Shows first that an ordinary Game does pick up both stored values. Without this, the
        // checks on the host could pass just because the values were stored in the wrong place.
        Game game(nullptr, nullptr, new MemoryCredentialStore());
        ASSERT_EQ(game.assetPath(), demoWorldDir())
            << "the user's settings are not where the test put them";
        EXPECT_GT(game.zones()->size(), 1);
        ASSERT_TRUE(game.zone()->load(demoWorldDir(), DemoWorld::VALLEY));
        // 42.5 has an exact float representation, so plain equality holds after the trip through
        // text.
        ASSERT_EQ(game.zone()->info().fogDensity, 42.5f);
    }
    // The stored values are still in place while the host loads the zone, and are removed only
    // after the last check.
    ExportZoneHost host;
    EXPECT_EQ(host.renderContext(), nullptr);
    EXPECT_TRUE(host.userZoneValues(DemoWorld::VALLEY).isEmpty());
    ASSERT_TRUE(host.zone()->load(demoWorldDir(), DemoWorld::VALLEY));
    EXPECT_NE(host.zone()->info().fogDensity, 42.5f);
    user.remove("assetPath");
    // Removing a group's name removes the keys below it too, so this takes the stored fog density
    // with it.
    user.remove(DemoWorld::VALLEY);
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
    // The modes differ in their low byte: 0x13 is 19, 0x05 is 5 and 0x17 is 23, while 0x01 stands
    // for the others. The high bit is set in each of them, so the exporter has to find the mode
    // with that bit present.
    const Case cases[] = {{"SOLID", 0x80000001u, "OPAQUE"},
                          {"LEAVES", 0x80000013u, "MASK"},
                          {"GLASS", 0x80000005u, "BLEND"},
                          {"SMOKE", 0x80000017u, "BLEND"}};
    const int count = int(sizeof(cases) / sizeof(cases[0]));
    for (int i = 0; i < count; i++) {
        ZoneArchiveWriter::Material material;
        material.name = cases[i].name;
        material.renderMode = cases[i].mode;
        // One pixel has colour index 0 and the other fifteen have index 1. The length is given
        // because the data starts with a zero byte, at which a plain C string would end.
        material.textures = {
            TextureWriter::indexedBmp(4, 4, {qRgb(0, 0, 0), qRgb(200, 100, 50)},
                                      QByteArray("\0\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1", 16))};
        zone.addMaterial(material);
        // The floors lie side by side, each 10 units wide: region 0 runs from 0 to 10, region 3
        // from 30 to 40.
        ZoneArchiveWriter::Region region =
            ZoneArchiveWriter::floorRegion(i * 10.0f, 0.0f, (i + 1) * 10.0f, 10.0f, 0.0f);
        // The second number is the material's index. Material i was added just before region i, so
        // each material is used by one region and reaches the exported file.
        region.materialGroups = {{2, quint16(i)}};
        zone.addRegion(region);
    }
    // The tree has to match the strip built above: as many regions, starting at 0, with the same
    // width of 10.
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
    // A material missing from the file gives an empty string here, which equals none of the
    // expected modes.
    for (const Case &c : cases)
        EXPECT_EQ(modes[c.name], c.alphaMode) << c.name;
}

TEST_F(ZoneExportTest, FailuresAndCancellingLeaveNoFile)
{
    // The failing runs share this path and this exporter, so the checks at the end cover them all,
    // and each error text must replace the one before it.
    const QString path = output("none.glb");
    GltfZoneExporter exporter;
    EXPECT_FALSE(exporter.exportZone(demoWorldDir(), "nowhere", path));
    EXPECT_EQ(exporter.error(),
              QStringLiteral("cannot load the zone 'nowhere' from '%1'").arg(demoWorldDir()));
    EXPECT_FALSE(exporter.exportZone(out.filePath("missing"), DemoWorld::VALLEY, path));
    EXPECT_TRUE(exporter.error().startsWith("no such directory"));

    int calls = 0;
    // The callback returns false to stop the export. It allows the first two calls and refuses the
    // third, so a final count of 3 also proves that the exporter does not call again once it has
    // been told to stop.
    EXPECT_FALSE(exporter.exportZone(demoWorldDir(), DemoWorld::VALLEY, path,
                                     [&calls](int, int) { return ++calls < 3; }));
    EXPECT_EQ(exporter.error(), "export cancelled");
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The folder must be empty, hidden files included, so a partly written temporary file would be
    // noticed even if the target itself is absent.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
