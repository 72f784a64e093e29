/*
 * Sets up the GL context and render context that the drawing tests share, and builds their images,
 * materials and quads. The projection maps one unit to one pixel, so a quad's corners can be given
 * in the same coordinates that are later read back.
 */
#include "RenderFixture.h"

#include "render/MaterialArray.h"
#include "render/MeshBuffer.h"
#include "render/TextureFile.h"

#include <GL/glew.h>

#include <QThread>

void RenderFixture::SetUp()
{
    m_gl = std::make_unique<GLTestContext>();
    // Skipping returns from SetUp at once with m_ctx still null, and the test body does not run.
    if (!m_gl->create(SIZE, SIZE))
        GTEST_SKIP() << "OpenGL tests skipped: " << m_gl->error().toStdString();
    m_ctx = std::make_unique<RenderContext>();
    ASSERT_TRUE(m_ctx->init());
    m_ctx->setupViewport(SIZE, SIZE);
    m_ctx->matrix(RenderContext::Projection) = matrix4::ortho(0, SIZE, 0, SIZE, 0.1f, 1000.0f);
}

void RenderFixture::TearDown()
{
    // Destroyed before the GL context, which has to be alive while GL objects are released.
    m_ctx.reset();
    m_gl.reset();
}

Rgba RenderFixture::pixel(int x, int y) const
{
    GLubyte bytes[4] = {0, 0, 0, 0};
    // Rows count from the bottom, as in OpenGL, so y is not measured from the top as in a QImage.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void RenderFixture::completeUpload(MaterialArray &array, bool useFence)
{
    array.uploadArray(m_ctx.get(), useFence);
    // Loops until the upload is complete, so the context must be valid: with one that is not, the
    // array stays idle.
    while (array.checkUpload(m_ctx.get()) != UploadComplete) {
        glFinish();
        QThread::yieldCurrentThread();
    }
}

::testing::AssertionResult colourNear(const Rgba &actual, const Rgba &expected, int tolerance)
{
    for (int i = 0; i < 4; i++) {
        // A difference equal to the tolerance still passes.
        if (std::abs(actual[i] - expected[i]) > tolerance)
            return ::testing::AssertionFailure()
                   << "colour (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", "
                   << actual[3] << "), expected (" << expected[0] << ", " << expected[1] << ", "
                   << expected[2] << ", " << expected[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

QImage solidImage(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage decodedTexture(const QByteArray &file)
{
    QImage image;
    bool fromDDS = false;
    QString problem;
    // A failed decode is recorded but does not stop the test; the caller still gets the image as
    // it stands.
    EXPECT_TRUE(TextureFile::decode(file, QString(), QString(), &image, &fromDDS, &problem))
        << problem.toStdString();
    return image;
}

Material *makeMaterial(const QVector<QImage> &images, bool opaque, Material::OriginType origin)
{
    auto *material = new Material();
    material->setImages(images);
    material->setOpaque(opaque);
    material->setOrigin(origin);
    return material;
}

void addQuad(MeshBuffer &buffer, float x0, float y0, float x1, float y1, float z, float u, float v,
             float layer, unsigned material, uint32_t colour, int bone)
{
    // Taken before the corners are appended. For a second quad it is 4, giving the indices 4, 6,
    // 5, 4, 7, 6 and a group offset of 6.
    const uint32_t base = uint32_t(buffer.vertices.size());
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, u, 0}, {x1, y1, u, v}, {x0, y1, 0, v}};
    for (const auto &c : corners) {
        Vertex vertex;
        vertex.position = vec3(c[0], c[1], z);
        vertex.texCoords = vec3(c[2], c[3], layer);
        vertex.color = colour;
        vertex.bone = bone;
        buffer.vertices.append(vertex);
    }
    MaterialGroup group;
    group.offset = uint32_t(buffer.indices.size());
    group.count = 6;
    group.material = material;
    // Clockwise as seen from the camera: front faces are culled during a frame.
    for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u})
        buffer.indices.append(base + i);
    buffer.matGroups.append(group);
}
