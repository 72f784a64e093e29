/*
 * Exports the demo zones and models and checks that triangle winding matches the vertex normals.
 * Each file is read back with loadGlb and judged by countWinding, whose totals go into the failure
 * message.
 */
#include "GltfTestSupport.h"

#include "export/GltfCharacterExporter.h"
#include "export/GltfZoneExporter.h"
#include "tools/demo-world/DemoWorld.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

testing::AssertionResult frontFacesAgree(const QString &path)
{
    tinygltf::Model model;
    testing::AssertionResult loaded = loadGlb(path, model);
    if (!loaded)
        return loaded;
    const WindingCount count = countWinding(model);
    // One disagreeing triangle fails the file. At least one must agree, so a file without
    // triangles, or with only skipped ones, fails too.
    if (count.disagree == 0 && count.agree > 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << path.toStdString() << ": " << count.agree << " triangles agree with their normals, "
           << count.disagree << " disagree, " << count.skipped << " skipped";
}

// Every triangle of every demo export faces where its vertex normals point, as glTF reads a
// front face: the terrain and objects of both zones, every character and every held item.
TEST(FrontFaceTest, EveryDemoTriangleFacesAlongItsNormals)
{
    QTemporaryDir out;
    for (const char *zone : {DemoWorld::VALLEY, DemoWorld::CAVE}) {
        GltfZoneExporter exporter;
        const QString path = out.filePath(QString::fromLatin1(zone) + ".glb");
        GltfZoneExporter::Options options;
        // Brings the sky into the exported file, so that it is checked along with the terrain.
        options.sky = true;
        ASSERT_TRUE(exporter.exportZone(demoWorldDir(), zone, path, options))
            << exporter.error().toStdString();
        EXPECT_TRUE(frontFacesAgree(path));
    }
    int models = 0;
    for (const char *archive : {"global_chr.s3d", "gequip.s3d"}) {
        const QString archivePath = QDir(demoWorldDir()).filePath(archive);
        GltfCharacterExporter exporter;
        for (const QString &code : exporter.modelCodes(archivePath)) {
            const QString path = out.filePath(code + ".glb");
            ASSERT_TRUE(exporter.exportModel(archivePath, code, path))
                << exporter.error().toStdString();
            EXPECT_TRUE(frontFacesAgree(path));
            models++;
        }
    }
    // Guards against empty model lists, which would let the loop above pass unseen.
    EXPECT_GE(models, 3);
}

} // namespace
