#ifndef TARVANE_TESTS_RENDER_RENDERFIXTURE_H
#define TARVANE_TESTS_RENDER_RENDERFIXTURE_H

#include "render/Material.h"
#include "render/RenderContext.h"
#include "tests/support/GLTestContext.h"

#include <QImage>
#include <QVector>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

class MaterialArray;
class MeshBuffer;

using Rgba = std::array<int, 4>;

// A valid render context drawing into a SIZE × SIZE framebuffer with an orthographic
// projection of one unit per pixel; view depth runs from 0.1 to 1000 along −z.
class RenderFixture : public ::testing::Test
{
protected:
    static const int SIZE = 64;

    void SetUp() override;
    void TearDown() override;

    // Bytes of the pixel (x, y), counted from the bottom left.
    Rgba pixel(int x, int y) const;
    // Polls until the upload is complete, finishing the GL commands between polls.
    void completeUpload(MaterialArray &array, bool useFence = false);

    std::unique_ptr<GLTestContext> m_gl;
    std::unique_ptr<RenderContext> m_ctx;
};

// Each component within the tolerance.
::testing::AssertionResult colourNear(const Rgba &actual, const Rgba &expected, int tolerance = 2);

QImage solidImage(int width, int height, QRgb colour);
// The image of a texture file that must decode, as the palettes decode it.
QImage decodedTexture(const QByteArray &file);
Material *makeMaterial(const QVector<QImage> &images, bool opaque = true,
                       Material::OriginType origin = Material::FromBitmap);
// A quad from (x0, y0) to (x1, y1) at view depth z, wound so that it survives the frame's
// front-face culling, with texture coordinates 0 … u, 0 … v and the given third coordinate,
// appended with a group of its own for the material.
void addQuad(MeshBuffer &buffer, float x0, float y0, float x1, float y1, float z, float u, float v,
             float layer, unsigned material, uint32_t colour = 0xff000000u, int bone = 0);

#endif
