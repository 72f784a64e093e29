/*
 * Loads an object archive into a pack and follows it from unloaded to loaded, uploading and
 * uploaded. Loading needs no render context and already gathers the meshes of all models in one
 * buffer; upload() is then called repeatedly until it returns true. Once uploaded, update() moves
 * animated textures on by the time it is given. The upload test needs OpenGL and is skipped where
 * no context can be created.
 */
#include "game/pack/ObjectPack.h"

#include "PackAssets.h"
#include "core/wld/fragments/MeshDefFragment.h"
#include "game/material/WLDMaterialPalette.h"
#include "game/model/WLDMesh.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MaterialMap.h"
#include "render/MeshBuffer.h"
#include "render/MeshData.h"
#include "render/RenderContext.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/TestPackHost.h"
#include "tests/support/WaitUntil.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ObjectPackTest : public ::testing::Test
{
protected:
    // Writes the one archive all tests use. It has four definitions but yields two models: LAMP is
    // hierarchical and is left out, and the second TREE takes the place of the first.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ObjectArchiveWriter writer;
        PackAssets::addObjectTextures(writer);
        writer.addObject(PackAssets::object("TREE"));
        ObjectArchiveWriter::Object torch = PackAssets::object("TORCH");
        // Two frames, so the material is animated. Both use the same bitmap, since only the switch
        // between them is tested.
        torch.materials[0].bitmaps = QStringList{"chest.bmp", "chest.bmp"};
        torch.materials[0].duration = 100;
        writer.addObject(torch);
        ObjectArchiveWriter::Object lamp = PackAssets::object("LAMP");
        lamp.hierarchical = true;
        writer.addObject(lamp);
        // A later definition of a name replaces the earlier one.
        ObjectArchiveWriter::Object tree = PackAssets::object("TREE");
        // Moves one corner to x = -4, so the bounds of the loaded mesh tell which TREE was kept.
        tree.mesh.vertices[0] = vec3(-4, 0, 0);
        writer.addObject(tree);
        m_path = m_dir.filePath("objects.s3d");
        ASSERT_TRUE(writer.writeArchive(m_path, "objects.wld"));
    }

    QTemporaryDir m_dir;
    QString m_path;
    TestPackHost m_host;
};

TEST_F(ObjectPackTest, LoadsOneMeshAndPaletteForEachStaticModel)
{
    ObjectPack pack("objects.wld", &m_host);
    EXPECT_EQ(pack.state(), Unloaded);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(pack.load(m_path, "objects.wld"));
    const std::string output = testing::internal::GetCapturedStderr();
    // The hierarchical model is only reported; the load goes on and succeeds without it.
    EXPECT_NE(output.find("Hierarchical model in zone objects (LAMP_ACTORDEF)"), std::string::npos)
        << output;
    EXPECT_EQ(pack.state(), Loaded);
    EXPECT_EQ(pack.models().keys(), QStringList({"TORCH", "TREE"}));
    WLDMesh *tree = pack.models().value("TREE");
    EXPECT_EQ(tree->partID(), 0u);
    // Shows that the second TREE won.
    EXPECT_EQ(tree->boundsAA().low.x, -4.0f);
    ASSERT_NE(tree->palette(), nullptr);
    ASSERT_NE(tree->palette()->array(), nullptr);
    ASSERT_NE(tree->palette()->map(), nullptr);
    // One entry, for the object's single material.
    EXPECT_EQ(tree->palette()->map()->count(), 1u);
    ASSERT_NE(tree->palette()->array()->material(0), nullptr);
    EXPECT_EQ(tree->palette()->array()->material(0)->images().size(), 1);
    // Without a context nothing is sent and the state stays as it was, so the upload can be tried
    // again later.
    EXPECT_FALSE(pack.upload()) << "no render context";
    EXPECT_EQ(pack.state(), Loaded);
}

TEST_F(ObjectPackTest, KeepsTheArchiveWhenTheWLDFileIsMissing)
{
    // The archive is there but has no such WLD file, so the load fails and the pack stays
    // unloaded, with no models.
    ObjectPack pack("other.wld", &m_host);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pack.load(m_path, "other.wld"));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(pack.models().isEmpty());
    EXPECT_EQ(pack.state(), Unloaded);
}

TEST_F(ObjectPackTest, UploadsAllModelsIntoOneBufferAndAnimatesTextures)
{
    // Declared before the render context and the pack, so it is destroyed last and OpenGL is still
    // there while they are cleaned up.
    GLTestContext gl;
    if (!gl.create(16, 16))
        GTEST_SKIP() << "OpenGL tests skipped: " << gl.error().toStdString();
    RenderContext ctx;
    ASSERT_TRUE(ctx.init());
    m_host.context = &ctx;
    {
        // The pack has a scope of its own, so it is destroyed while the host still points to the
        // render context.
        ObjectPack pack("objects.wld", &m_host);
        ASSERT_TRUE(pack.load(m_path, "objects.wld"));
        // The meshes are in the buffer once loaded; the frames only send them.
        MeshBuffer *buffer = pack.buffer();
        ASSERT_NE(buffer, nullptr);
        // Three vertices for each of the two models.
        EXPECT_EQ(buffer->vertices.size(), 6);
        // Key order: the torch first.
        MeshData *tree = pack.models().value("TREE")->data();
        ASSERT_NE(tree, nullptr);
        // The torch's three vertices and three indices come before the tree's, so both offsets are
        // 3.
        EXPECT_EQ(tree->vertexSegment.offset, 3u);
        EXPECT_EQ(tree->indexSegment.offset, 3u);
        m_host.time = 5.0;
        // The first call only starts the upload. False means not finished yet, not that it failed.
        EXPECT_FALSE(pack.upload());
        EXPECT_EQ(pack.state(), Uploading);
        EXPECT_FALSE(pack.upload());
        EXPECT_TRUE(buffer->uploaded);
        // The copies in memory are dropped once they have been sent, so the vertex count had to be
        // checked before this point.
        EXPECT_TRUE(buffer->vertices.isEmpty());
        EXPECT_TRUE(buffer->indices.isEmpty());
        // The hierarchical model's vertices have bones, which the buffer object keeps.
        EXPECT_EQ(buffer->vertexBufferSize, 6u * 32u);

        testing::internal::CaptureStderr();
        // Each round lets OpenGL finish its pending work and then asks again, because the pack
        // only moves on when upload() is called.
        const bool uploaded = waitUntil([&] {
            QOpenGLContext::currentContext()->functions()->glFinish();
            return pack.upload();
        });
        const std::string output = testing::internal::GetCapturedStderr();
        // Checked after the capture has ended, so that a failure here doesn't leave stderr
        // captured.
        ASSERT_TRUE(uploaded);
        EXPECT_EQ(pack.state(), Uploaded);
        EXPECT_NE(output.find("Uploaded object pack 'objects.wld' in "), std::string::npos)
            << output;

        WLDMaterialPalette *torch = pack.models().value("TORCH")->palette();
        EXPECT_EQ(torch->array()->material(0)->subTextureCount(), 2u);
        GameUpdate update;
        update.currentTime = 0.6;
        pack.update(update);
        // The offset selects the frame: 1 is the second of the two, and by 1.2 it has wrapped
        // round to 0.
        EXPECT_EQ(torch->map()->offsetAt(0), 1u);
        update.currentTime = 1.2;
        pack.update(update);
        EXPECT_EQ(torch->map()->offsetAt(0), 0u);
        // Cleared while the context still exists. Buffer and models are gone afterwards, so the
        // pointers taken from them above must not be used any more.
        pack.clear();
        EXPECT_EQ(pack.buffer(), nullptr);
        EXPECT_TRUE(pack.models().isEmpty());
    }
    // The host is a member of the fixture and outlives the local context, so it must not keep the
    // pointer.
    m_host.context = nullptr;
}

} // namespace
