/*
 * Times the steps that turn texture files into a GPU texture array, and two ways of drawing many
 * instances of one mesh. Synthetic files are generated in memory, decoded into materials, packed
 * by a worker thread and uploaded, with separate benchmarks stopping at different points along
 * that path. The drawing benchmarks share a scene whose constructor completes its uploads before
 * any frame is timed. GL work goes through g_ctx, which main sets once a context exists and before
 * the benchmarks run.
 */
#include "core/stream/LoadBudget.h"
#include "render/Material.h"
#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/RenderContext.h"
#include "render/RenderProgram.h"
#include "render/TextureFile.h"
#include "render/TextureUpload.h"
#include "tests/support/GLTestContext.h"

#include <GL/glew.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const int TEXTURES = 64;
const int TEXTURE_SIZE = 256;
const int INSTANCES = 10000;

RenderContext *g_ctx = nullptr;

// Writes the value lowest byte first, whatever the host's byte order: 0x1000 at offset 8 becomes
// 00 10 00 00 in bytes 8 to 11.
void putU32(QByteArray &out, int offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out[offset + i] = char((value >> (8 * i)) & 0xff);
}

// Size should be a multiple of 4, since the data is counted in blocks of 4 by 4 pixels at 8 bytes
// each. For 256 that is 64 * 64 = 4096 blocks, so 32768 bytes follow the 128-byte header.
QByteArray randomDXT1(int size, QRandomGenerator &random)
{
    QByteArray file(128, '\0');
    file.replace(0, 4, QByteArray("DDS "));
    putU32(file, 4, 124);
    putU32(file, 8, 0x1 | 0x1000 | 0x80000);
    putU32(file, 12, uint32_t(size));
    putU32(file, 16, uint32_t(size));
    const int blocks = (size / 4) * (size / 4);
    putU32(file, 20, uint32_t(blocks * 8));
    putU32(file, 80, 0x4);
    // Four bytes replace four, as with the magic above, so the header keeps its length and the
    // pixel data starts at byte 128.
    file.replace(84, 4, "DXT1", 4);
    QByteArray data(blocks * 8, '\0');
    for (int i = 0; i < data.size(); i++)
        data[i] = char(random.bounded(256));
    return file + data;
}

QByteArray randomBitmap(int size, QRandomGenerator &random)
{
    QImage image(size, size, QImage::Format_Indexed8);
    QVector<QRgb> palette;
    // The OR forces alpha to 255, so only the colour of an entry is random.
    for (int i = 0; i < 256; i++)
        palette.append(random.generate() | 0xff000000u);
    image.setColorTable(palette);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            image.scanLine(y)[x] = uchar(random.bounded(256));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter(&out, "bmp").write(image);
    return bytes;
}

// Half the files are paletted BMP, half DXT1 DDS.
const QVector<QByteArray> &textureFiles()
{
    // Built on the first call and kept for the rest of the run. The fixed seed gives the same
    // bytes in each run, but both generators draw from one sequence, so changing either one alters
    // the files after it.
    static QVector<QByteArray> files = [] {
        QRandomGenerator random(42);
        QVector<QByteArray> out;
        for (int i = 0; i < TEXTURES; i++)
            out.append(i % 2 ? randomDXT1(TEXTURE_SIZE, random)
                             : randomBitmap(TEXTURE_SIZE, random));
        return out;
    }();
    return files;
}

// Returns a new Material that the caller must delete or hand on.
Material *decode(const QByteArray &file)
{
    auto *material = new Material();
    QImage image;
    bool fromDDS = false;
    QString problem;
    // Each file is a load of its own, as far as the budget goes.
    LoadBudget::instance().reset();
    TextureFile::decode(file, QString(), QString(), &image, &fromDDS, &problem);
    material->setOrigin(fromDDS ? Material::FromDDS : Material::FromBitmap);
    material->setImages({image});
    return material;
}

void fillArray(MaterialArray &array)
{
    const QVector<QByteArray> &files = textureFiles();
    for (int i = 0; i < files.size(); i++)
        array.setMaterial(unsigned(i), decode(files[i]));
}

void BM_DecodeTextureFiles(benchmark::State &state)
{
    const QVector<QByteArray> &files = textureFiles();
    for (auto _ : state) {
        // Creating and destroying the Material is part of the measured time.
        for (const QByteArray &file : files)
            delete decode(file);
    }
    state.SetItemsProcessed(state.iterations() * files.size());
}
BENCHMARK(BM_DecodeTextureFiles)->Unit(benchmark::kMillisecond);

// Packing and the CPU mipmaps of the whole palette on a thread of the global pool.
void BM_PackArrayOnWorker(benchmark::State &state)
{
    MaterialArray array;
    fillArray(array);
    for (auto _ : state) {
        auto *task = new TextureUpload(false);
        // Must be set before the start: the pool would otherwise delete the task once it had run,
        // while this thread still waits on it and deletes it below.
        task->setAutoDelete(false);
        task->prepare(array.materials());
        QThreadPool::globalInstance()->start(task);
        task->waitUntilFinished();
        state.PauseTiming();
        // The task can report that it is finished before the pool's thread has let go of it, so
        // the pool is drained before the delete, outside the measured time.
        QThreadPool::globalInstance()->waitForDone();
        delete task;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TEXTURES);
}
// Real time is used because the work happens on another thread, which the CPU time of this one
// would not show.
BENCHMARK(BM_PackArrayOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the undecoded files to a complete texture array on the GPU.
void BM_DecodePackAndUpload(benchmark::State &state)
{
    for (auto _ : state) {
        MaterialArray array;
        fillArray(array);
        array.uploadArray(g_ctx, false);
        // The upload advances by polling: this thread, which owns the context, keeps calling
        // checkUpload and yields between calls so that workers can run.
        while (array.checkUpload(g_ctx) != UploadComplete)
            QThread::yieldCurrentThread();
        // Waits for the GL commands to complete, so that their cost falls inside the timed part.
        glFinish();
        state.PauseTiming();
        array.clear(g_ctx);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * TEXTURES);
}
BENCHMARK(BM_DecodePackAndUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// A small box drawn 10,000 times, each instance a pixel or so on screen so that the
// per-instance overhead rather than the rasteriser is measured.
struct InstanceScene
{
    MeshBuffer buffer;
    MaterialArray array;
    QVector<matrix4> matrices;

    InstanceScene()
    {
        auto *material = new Material();
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(qRgb(200, 100, 50));
        material->setImages({image});
        material->setOrigin(Material::FromBitmap);
        array.setMaterial(0, material);
        array.uploadArray(g_ctx, false);
        while (array.checkUpload(g_ctx) != UploadComplete)
            QThread::yieldCurrentThread();

        const vec3 corners[8] = {vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 1, 0), vec3(0, 1, 0),
                                 vec3(0, 0, 1), vec3(1, 0, 1), vec3(1, 1, 1), vec3(0, 1, 1)};
        for (const vec3 &c : corners) {
            Vertex v;
            v.position = c;
            v.texCoords = vec3(c.x, c.y, 1);
            buffer.vertices.append(v);
        }
        // Twelve triangles, two for each face of the box; the 36 indices must match the group's
        // count below.
        buffer.indices = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                          3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
        MaterialGroup group;
        group.count = 36;
        buffer.matGroups.append(group);
        buffer.upload(g_ctx);
        // Lays the boxes out in rows of 100, 2.5 units apart: instance 1234 is at column 34, row
        // 12, so x = 85 and y = 30. The last column and row start at 247.5, which keeps the boxes
        // inside the 256-unit projection set in main.
        for (int i = 0; i < INSTANCES; i++)
            matrices.append(
                matrix4::translate(float(i % 100) * 2.5f, float(i / 100) * 2.5f, -10.0f));
    }
    // Releases the GPU resources through g_ctx, so a scene must be destroyed before the context
    // is.
    ~InstanceScene()
    {
        buffer.clear(g_ctx);
        array.clear(g_ctx);
    }
};

void BM_DrawInstancesBatched(benchmark::State &state)
{
    InstanceScene scene;
    RenderProgram *program = g_ctx->programByID(RenderContext::BasicShader);
    for (auto _ : state) {
        g_ctx->beginFrame(vec4(0, 0, 0, 1));
        program->beginDrawMesh(&scene.buffer, &scene.array, nullptr, 0);
        // One call takes the whole matrix array, so the begin and end around it are paid once per
        // frame rather than once per instance.
        program->drawMeshBatch(scene.matrices.constData(), nullptr, INSTANCES);
        program->endDrawMesh();
        g_ctx->endFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_DrawInstancesBatched)->Unit(benchmark::kMillisecond);

void BM_DrawInstancesOneByOne(benchmark::State &state)
{
    InstanceScene scene;
    RenderProgram *program = g_ctx->programByID(RenderContext::BasicShader);
    for (auto _ : state) {
        g_ctx->beginFrame(vec4(0, 0, 0, 1));
        // Sets the matrix and repeats the full begin, draw and end for each box, so the setup is
        // part of the per-instance cost compared with the batched run.
        for (const matrix4 &m : scene.matrices) {
            g_ctx->matrix(RenderContext::ModelView) = m;
            program->beginDrawMesh(&scene.buffer, &scene.array, nullptr, 0);
            program->drawMesh();
            program->endDrawMesh();
        }
        g_ctx->endFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * INSTANCES);
}
BENCHMARK(BM_DrawInstancesOneByOne)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    GLTestContext gl;
    const int size = 256;
    if (!gl.create(size, size)) {
        fprintf(stderr, "No OpenGL context: %s\n", qPrintable(gl.error()));
        return 1;
    }
    // Declared after gl, so it is destroyed first, while the GL context still exists.
    auto ctx = std::make_unique<RenderContext>();
    if (!ctx->init())
        return 1;
    ctx->setupViewport(size, size);
    // One unit covers one pixel of the viewport, and the boxes at z = -10 lie between the near and
    // far planes.
    ctx->matrix(RenderContext::Projection) = matrix4::ortho(0, size, 0, size, 0.1f, 1000.0f);
    g_ctx = ctx.get();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lets pool threads finish before the render context and the application are torn down.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
