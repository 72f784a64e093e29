/*
 * Follows a render context from its unusable state before init to drawn frames. Matrix stacks and
 * statistics are tested without OpenGL; programs, capability checks, counters, buffers and fences
 * run on the fixture's context. Until init succeeds, programs, frames, statistics and GL objects
 * are refused, whereas matrices already work. Further contexts created inside fixture tests share
 * the GL context the fixture made current, but keep their own programs, matrices and error
 * message. The last tests swap shader sources through files in the working directory, which init
 * reads.
 */
#include "RenderFixture.h"
#include "render/AutoCounterStat.h"
#include "render/AutoTimerStat.h"
#include "render/FrameStat.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/RenderProgram.h"

#include <GL/glew.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// This test creates no GL context, so the calls have to give up before they reach OpenGL, each
// with a harmless result.
TEST(RenderContextTest, DoesNothingBeforeInit)
{
    RenderContext ctx;
    EXPECT_FALSE(ctx.isValid());
    EXPECT_EQ(ctx.programByID(RenderContext::BasicShader), nullptr);
    EXPECT_FALSE(ctx.beginFrame(vec4(0, 0, 0, 1)));
    ctx.endFrame();
    EXPECT_EQ(ctx.createStat("Objects", FrameStat::Counter), nullptr);
    EXPECT_EQ(ctx.createBuffer("abcd", 4), 0u);
    // The numbers are arbitrary. A successful free sets names to 0, so an unchanged 7 shows that
    // the call did nothing.
    unsigned names[2] = {7, 8};
    ctx.freeBuffers(names, 2);
    EXPECT_EQ(names[0], 7u);
    EXPECT_EQ(ctx.createFence(), nullptr);
    EXPECT_FALSE(ctx.isFenceSignaled(nullptr));

    // The inner block makes both destructors run before the slot is checked. Since createStat
    // returns null here, the helpers must cope with having no statistic from start to end.
    FrameStat *slot = nullptr;
    {
        AutoTimerStat timer(slot, &ctx, "Update (ms)", FrameStat::WallTime);
        AutoCounterStat counter(slot, &ctx, "Objects", 3);
    }
    EXPECT_EQ(slot, nullptr);

    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(1, 2, 3))}));
    array.uploadArray(&ctx, false);
    EXPECT_EQ(array.state(), UploadIdle);

    MeshBuffer buffer;
    buffer.vertices.resize(3);
    // Unlike the array, which stays idle, the mesh counts as uploaded although no buffer object
    // exists. The flag alone therefore does not prove that there is a name to bind.
    buffer.upload(&ctx);
    EXPECT_TRUE(buffer.uploaded);
    EXPECT_EQ(buffer.vertexBuffer, 0u);
}

TEST(RenderContextTest, MatrixStacksAndViewport)
{
    RenderContext ctx;
    // Matrices start as zeros, not as the identity, so loadIdentity has to come before the first
    // translate or the product would stay zero. The aspect ratio is 0 until a viewport is set.
    EXPECT_EQ(ctx.matrix(RenderContext::ModelView)[0], 0.0f);
    EXPECT_EQ(ctx.aspectRatio(), 0.0f);

    ctx.setMatrixMode(RenderContext::ModelView);
    ctx.loadIdentity();
    ctx.translate(1, 2, 3);
    const matrix4 translated = ctx.currentMatrix();
    ctx.popMatrix();
    // Element 12 holds the x translation, as the matrix is stored by columns.
    EXPECT_EQ(ctx.currentMatrix()[12], 1.0f) << "an empty stack leaves the matrix alone";

    ctx.pushMatrix();
    ctx.rotateZ(90);
    ctx.scale(2, 2, 2);
    // The operation added last acts first: (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees
    // to (0, 2, 0) and moved to (1, 4, 3).
    vec3 p = ctx.currentMatrix().map(vec3(1, 0, 0));
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.0f, 1e-5f);

    ctx.setMatrixMode(RenderContext::Projection);
    ctx.loadIdentity();
    ctx.pushMatrix();
    ctx.translate(vec3(5, 5, 5));
    ctx.popMatrix();
    EXPECT_EQ(ctx.currentMatrix()[12], 0.0f);

    // The model-view push made above is still pending. Pushing and popping the projection in
    // between did not use it up, because each mode has a stack of its own.
    ctx.setMatrixMode(RenderContext::ModelView);
    ctx.popMatrix();
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(ctx.currentMatrix()[i], translated[i]);
}

TEST(FrameStatTest, AveragesTheLatestCompletedSamples)
{
    FrameStat stat("Objects", 64, FrameStat::Counter);
    EXPECT_EQ(stat.average(), 0.0f);
    // One completed sample is not enough for an average. After the second, the 5 is the oldest and
    // is left out, which gives 7 and not 6.
    stat.setCurrent(5);
    stat.next();
    EXPECT_EQ(stat.average(), 0.0f) << "fewer than two filled samples";
    stat.setCurrent(7);
    stat.next();
    EXPECT_EQ(stat.average(), 7.0f) << "the oldest filled sample is not averaged";

    // Frame k counts k; after 100 frames the 63 latest completed ones are 37 … 99.
    stat.clear();
    for (int k = 0; k < 100; k++) {
        stat.setCurrent(float(k));
        stat.next();
    }
    // The mean of evenly spaced values is that of the first and last, here 68. Each next also
    // opens a fresh sample at 0, which is what current then returns.
    EXPECT_FLOAT_EQ(stat.average(), (37.0f + 99.0f) / 2.0f);
    EXPECT_EQ(stat.current(), 0.0f);
}

TEST(FrameStatTest, TimersMeasureTheirBlock)
{
    FrameStat wall("Frame (ms)", 8, FrameStat::WallTime);
    FrameStat cpu("Zone CPU (ms)", 8, FrameStat::CPUTime);
    wall.beginTime();
    cpu.beginTime();
    // Being volatile, the sum has to be stored on each pass, so the loop cannot be optimised away
    // and real time goes by.
    volatile double sink = 0;
    for (int i = 0; i < 2000000; i++)
        sink = sink + std::sqrt(double(i));
    cpu.endTime();
    wall.endTime();
    EXPECT_GT(wall.current(), 0.0f);
    // The CPU clock may be too coarse to show such a short block, so 0 is accepted here but not
    // for wall time.
    EXPECT_GE(cpu.current(), 0.0f);
    EXPECT_EQ(wall.type(), FrameStat::WallTime);
}

using RenderContextGLTest = RenderFixture;

TEST_F(RenderContextGLTest, InitLinksTheProgramsAndMakesTheBuiltInStatistics)
{
    // The fixture's SetUp has already initialised this context.
    EXPECT_TRUE(m_ctx->init()) << "a second init succeeds at once";
    // The instanced one too: the test driver draws instances.
    for (int id = 0; id < 4; id++)
        ASSERT_NE(m_ctx->programByID(RenderContext::Shader(id)), nullptr) << id;
    EXPECT_EQ(m_ctx->programByID(RenderContext::Shader(4)), nullptr);
    EXPECT_GT(m_ctx->maxTextureBufferSize(), 65536);
    // Masking instances takes effect at once, and lifting the mask brings the program back.
    m_ctx->setMaskedCapabilities({"ARB_instanced_arrays"});
    EXPECT_EQ(m_ctx->programByID(RenderContext::InstancedShader), nullptr);
    m_ctx->setMaskedCapabilities({});
    EXPECT_NE(m_ctx->programByID(RenderContext::InstancedShader), nullptr);
    // Here the mask is set before init, whereas the fixture's context was masked afterwards. That
    // order decides the outcome: a later mask only hides a program that exists, an earlier one
    // keeps it from being built.
    RenderContext masked;
    masked.setMaskedCapabilities({"ARB_instanced_arrays"});
    ASSERT_TRUE(masked.init()) << "instances are not needed";
    masked.setMaskedCapabilities({});
    EXPECT_EQ(masked.programByID(RenderContext::InstancedShader), nullptr)
        << "a program that init did not build stays missing";
    EXPECT_EQ(masked.maxTextureBufferSize(), 0);

    RenderProgram *basic = m_ctx->programByID(RenderContext::BasicShader);
    EXPECT_TRUE(basic->loaded());
    EXPECT_FALSE(basic->load("vertex.glsl", "fragment.glsl")) << "already linked";

    QStringList names;
    for (FrameStat *stat : m_ctx->stats())
        names << stat->name();
    // The order counts as well as the names: the test of draw call statistics reads entries 0 and
    // 1 by position.
    EXPECT_EQ(names, QStringList({"Draw calls", "Texture binds", "Frame (ms)", "Clear (ms)"}));

    EXPECT_EQ(m_ctx->aspectRatio(), 1.0f);
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    // Beginning a frame makes the basic program current and culls front faces; ending it has to
    // undo both, so that code drawing outside a frame finds the usual back-face culling.
    EXPECT_TRUE(basic->current());
    GLint cull = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_FRONT);
    m_ctx->endFrame();
    EXPECT_FALSE(basic->current());
    glGetIntegerv(GL_CULL_FACE_MODE, &cull);
    EXPECT_EQ(cull, GL_BACK);
}

TEST_F(RenderContextGLTest, ADriverLackingCapabilitiesIsRefusedWithOneMessage)
{
    EXPECT_TRUE(m_ctx->errorMessage().isEmpty());
    EXPECT_GE(m_ctx->maxTextureSize(), 2048);
    EXPECT_GE(m_ctx->maxArrayTextureLayers(), 64);

    // Each case pairs the capabilities to hide with pieces of text the error must contain. Several
    // missing at once have to be reported together, so that a user learns of them in one go.
    struct Case
    {
        QStringList masked;
        QStringList named;
    };
    const Case cases[] = {
        {{"ARB_sync"}, {"sync objects (ARB_sync)"}},
        {{"EXT_texture_array", "ARB_pixel_buffer_object"},
         {"array textures (EXT_texture_array)", "pixel buffer objects (ARB_pixel_buffer_object)"}},
        {{"ARB_texture_float", "vertex_texture_fetch", "vertex_uniforms"},
         {"float textures (ARB_texture_float)", "vertex texture fetch", "vertex uniforms ("}},
        {{"GL_2_0"}, {"OpenGL 2.0 features not available."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.masked.join(", ").toStdString());
        RenderContext ctx;
        ctx.setMaskedCapabilities(c.masked);
        EXPECT_FALSE(ctx.init());
        EXPECT_FALSE(ctx.isValid());
        EXPECT_EQ(ctx.programByID(RenderContext::BasicShader), nullptr);
        EXPECT_FALSE(ctx.beginFrame(vec4(0, 0, 0, 1)));
        const QString message = ctx.errorMessage();
        EXPECT_FALSE(message.contains('\n')) << "one line";
        for (const QString &name : c.named)
            EXPECT_TRUE(message.contains(name)) << message.toStdString();
        // What is not masked is not named.
        if (!c.masked.contains("ARB_sync")) {
            EXPECT_FALSE(message.contains("ARB_sync")) << message.toStdString();
        }

        // Lifting the mask lets a later init succeed.
        ctx.setMaskedCapabilities({});
        // The same context is used again, so a failed init must leave nothing behind that blocks a
        // retry, and success must empty the old message.
        EXPECT_TRUE(ctx.init());
        EXPECT_TRUE(ctx.errorMessage().isEmpty());
    }
}

TEST_F(RenderContextGLTest, FramesSumDrawCallsIntoTheirStatistics)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(1, 2, 3))}));
    completeUpload(array);
    MeshBuffer buffer;
    // Both quads share a material and their index ranges touch, 0 to 5 and 6 to 11, so in this
    // order one call could draw them.
    addQuad(buffer, 0, 0, 8, 8, -1, 1, 1, 1, 0);
    addQuad(buffer, 20, 0, 28, 8, -1, 1, 1, 1, 0);
    // Out of order, so that the two groups are not merged into one call.
    std::swap(buffer.matGroups[0], buffer.matGroups[1]);

    // Null until the first frame creates the statistic; later frames reuse it through this
    // pointer. That is why the list ends at four built-in entries plus one, not plus three.
    FrameStat *objects = nullptr;
    // Several frames are needed because an average stays 0 until two samples are complete.
    for (int frame = 0; frame < 3; frame++) {
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        AutoCounterStat counter(objects, m_ctx.get(), "Objects", 4);
        RenderProgram *program = m_ctx->programByID(RenderContext::BasicShader);
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
    }
    ASSERT_NE(objects, nullptr);
    // A reference, so the sizes checked below follow the deletions.
    const QVector<FrameStat *> &stats = m_ctx->stats();
    EXPECT_EQ(stats[0]->average(), 2.0f);
    EXPECT_EQ(stats[1]->average(), 1.0f);
    EXPECT_EQ(objects->average(), 4.0f);
    EXPECT_EQ(stats.size(), 5);

    // It has the same name and type as a registered statistic but lives on the stack. Deletion
    // must go by the pointer: matching the name would remove the wrong entry.
    FrameStat foreign("Objects", 4, FrameStat::Counter);
    m_ctx->deleteStat(&foreign);
    EXPECT_EQ(stats.size(), 5);
    m_ctx->deleteStat(objects);
    EXPECT_EQ(stats.size(), 4);
    array.clear(m_ctx.get());
}

TEST_F(RenderContextGLTest, BuffersTexturesAndFences)
{
    const uint32_t data[4] = {1, 2, 3, 4};
    unsigned names[2] = {m_ctx->createBuffer(data, sizeof(data)),
                         m_ctx->createBuffer(data, sizeof(data))};
    EXPECT_NE(names[0], 0u);
    EXPECT_NE(names[1], names[0]);
    EXPECT_TRUE(glIsBuffer(names[0]));
    m_ctx->freeBuffers(names, 2);
    EXPECT_EQ(names[0], 0u);
    EXPECT_EQ(names[1], 0u);
    // Freeing twice is harmless because the first call left zeros, and OpenGL ignores the name 0.
    m_ctx->freeBuffers(names, 2);
    m_ctx->freeTexture(0);

    EXPECT_FALSE(m_ctx->isFenceSignaled(nullptr));
    void *fence = m_ctx->createFence();
    ASSERT_NE(fence, nullptr);
    // Waits until the GPU has passed the fence; without it the check below would depend on timing.
    glFinish();
    EXPECT_TRUE(m_ctx->isFenceSignaled(fence));
    m_ctx->deleteFence(fence);

    FrameStat *gpu = m_ctx->createStat("GPU (ms)", FrameStat::GPUTime);
    // Where the driver has no timer queries, a request for GPU time yields a CPU timer, so callers
    // should read the type back.
    EXPECT_EQ(gpu->type(), GLEW_ARB_timer_query ? FrameStat::GPUTime : FrameStat::CPUTime);
    ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
    gpu->beginTime();
    gpu->endTime();
    m_ctx->endFrame();
    // Only one frame has ended, so an average of 0 is accepted.
    EXPECT_GE(gpu->average(), 0.0f);
    m_ctx->deleteStat(gpu);
}

// Runs in a scratch working directory, where loose shader files replace the built-in ones.
class LooseShaderTest : public RenderFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        // The directory changes before the base SetUp. The fixture's own context is initialised
        // there while the directory is still empty and gets the built-in shaders; the tests write
        // their files later and initialise a second context.
        QDir::setCurrent(m_dir.path());
        RenderFixture::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the context goes first, then the working directory moves out of
        // the scratch folder, which some systems refuse to delete while it is current.
        RenderFixture::TearDown();
        QDir::setCurrent(m_previous);
    }
    void writeFragment(const QByteArray &source) { writeSource("fragment.glsl", source); }
    void writeSource(const QString &name, const QByteArray &source)
    {
        // The file is closed when this local goes out of scope, so its text is on disk before a
        // test calls init.
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
    }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(LooseShaderTest, ALooseFileReplacesTheBuiltInSource)
{
    writeFragment("void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    RenderContext ctx;
    ASSERT_TRUE(ctx.init());
    ctx.setupViewport(SIZE, SIZE);
    // Matrices belong to each context, so the projection set by the fixture does not apply to this
    // one.
    ctx.matrix(RenderContext::Projection) = matrix4::ortho(0, SIZE, 0, SIZE, 0.1f, 1000.0f);
    MaterialArray array;
    array.setMaterial(0, makeMaterial({}));
    MeshBuffer buffer;
    addQuad(buffer, 0, 0, SIZE, SIZE, -1, 1, 1, 1, 0);
    ASSERT_TRUE(ctx.beginFrame(vec4(0, 0, 0, 1)));
    RenderProgram *program = ctx.programByID(RenderContext::BasicShader);
    program->beginDrawMesh(&buffer, &array, nullptr, 0);
    program->drawMesh();
    program->endDrawMesh();
    ctx.endFrame();
    EXPECT_TRUE(colourNear(pixel(10, 10), {0, 255, 0, 255}));
}

TEST_F(LooseShaderTest, ACompileErrorFailsInit)
{
    writeFragment("void main() { this is not GLSL }\n");
    RenderContext ctx;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ctx.init());
    std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can only match at the start. The rest of the message
    // comes from the driver and varies.
    EXPECT_EQ(err.rfind("Error compiling shader: ", 0), 0u) << err;
    EXPECT_FALSE(ctx.isValid());
    EXPECT_EQ(ctx.programByID(RenderContext::BasicShader), nullptr);
    EXPECT_FALSE(ctx.beginFrame(vec4(0, 0, 0, 1)));
}

TEST_F(LooseShaderTest, SkinningProgramsNeedTheirBones)
{
    // A valid skinned vertex source that lacks the bones.
    const QByteArray noBones = "attribute vec3 a_position;\n"
                               "uniform mat4 u_modelViewMatrix;\n"
                               "uniform mat4 u_projectionMatrix;\n"
                               "varying vec3 v_texCoords;\n"
                               "varying vec3 v_color;\n"
                               "varying float v_texFactor;\n"
                               "varying float v_fogFactor;\n"
                               "void main() {\n"
                               "    gl_Position = u_projectionMatrix * u_modelViewMatrix *\n"
                               "                  vec4(a_position, 1.0);\n"
                               "    v_texCoords = vec3(0.0);\n"
                               "    v_color = vec3(0.0);\n"
                               "    v_texFactor = 1.0;\n"
                               "    v_fogFactor = 0.0;\n"
                               "}\n";
    struct Case
    {
        const char *file;
        std::string message;
    };
    const Case cases[] = {
        {"vertex_skinned_uniform.glsl", ""},
        {"vertex_skinned_texture.glsl", "error: uniform 'u_bones' is inactive.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        writeSource(c.file, noBones);
        RenderContext ctx;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(ctx.init());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        // Removed so that the next case fails because of its own file and not this one.
        QFile::remove(m_dir.filePath(c.file));
    }
}

} // namespace
