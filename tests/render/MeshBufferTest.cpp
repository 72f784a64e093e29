/*
 * Checks the path from vertex and index lists in main memory to drawn pixels. The plain tests
 * cover the arithmetic that needs no graphics context: element offsets, texture layers and vertex
 * packing. The tests on the fixture upload those lists, then read back pixels or the raw bytes of
 * the buffer objects. Where a material is drawn, the order matters: the material array is uploaded
 * first, texture coordinates are then rewritten against it, and the mesh is uploaded last. Buffers
 * and arrays are cleared while the context is still alive.
 */
#include "render/MeshBuffer.h"
#include "RenderFixture.h"
#include "render/BufferSegment.h"
#include "render/MaterialArray.h"
#include "render/MeshData.h"
#include "render/RenderProgram.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(MeshBufferTest, SegmentsAndMaterialGroupsUseElementOffsets)
{
    BufferSegment segment;
    EXPECT_EQ(segment.size(), 0u);
    // Offset and count are in elements, while size() and address() give bytes: 5 elements of 4
    // bytes make 20, and offset 10 lies at byte 40.
    segment.elementSize = 4;
    segment.offset = 10;
    segment.count = 5;
    EXPECT_EQ(segment.size(), 20u);
    EXPECT_EQ(segment.address(), 40u);

    MeshBuffer buffer;
    MeshData *mesh = buffer.createMesh(2);
    ASSERT_EQ(buffer.meshes.size(), 1);
    EXPECT_EQ(mesh->buffer, &buffer);
    EXPECT_EQ(mesh->groupCount, 2u);
    // Group offsets are relative to the mesh's own index segment. Adding them to the buffer makes
    // them absolute: 300 + 6 = 306 and 300 + 18 = 318. Count and material pass through unchanged.
    mesh->indexSegment.offset = 300;
    mesh->matGroups[0].offset = 6;
    mesh->matGroups[0].count = 12;
    mesh->matGroups[1].offset = 18;
    mesh->matGroups[1].count = 3;
    mesh->matGroups[1].material = 4;
    buffer.addMaterialGroups(mesh);
    ASSERT_EQ(buffer.matGroups.size(), 2);
    EXPECT_EQ(buffer.matGroups[0].offset, 306u);
    EXPECT_EQ(buffer.matGroups[0].count, 12u);
    EXPECT_EQ(buffer.matGroups[1].offset, 318u);
    EXPECT_EQ(buffer.matGroups[1].material, 4u);
}

TEST(MeshBufferTest, UpdateTexCoordsAssignsEachVertexOnce)
{
    MaterialArray array;
    Material *small = makeMaterial({solidImage(64, 32, 0)});
    small->setSubTexture(3);
    array.setMaterial(0, small);

    MeshBuffer buffer;
    for (int i = 0; i < 5; i++) {
        Vertex v;
        v.texCoords = vec3(1, 1, 0);
        buffer.vertices.append(v);
    }
    // Two triangles sharing vertex 2, then a triangle whose indices run off the list.
    buffer.indices = {0, 1, 2, 2, 3, 4, 4, 9, 0};
    // Group 0 covers vertices 0 to 2 with material 0, and group 1 covers vertices 2 to 4 with
    // material 5, which the array does not hold. Group 2 starts at index 6 and claims six indices
    // where three are left, one of them naming vertex 9 of a list of five, so both the index range
    // and the vertex range have to be bounded.
    MeshData *mesh = buffer.createMesh(3);
    mesh->matGroups[0] = {0, 0, 3, 0};
    mesh->matGroups[1] = {1, 3, 3, 5};
    mesh->matGroups[2] = {2, 6, 6, 0};

    // Without the layer size nothing is scaled; the layer is still assigned.
    mesh->updateTexCoords(&array, false);
    // The layer goes into z, which started at 0; material 0 was placed at sub-texture 3, so its
    // vertices get 3.
    EXPECT_EQ(buffer.vertices[0].texCoords.z, 3.0f);
    EXPECT_EQ(buffer.vertices[0].texCoords.x, 1.0f);
    // Vertex 2 is in groups 0 and 1. Were it assigned again by group 1, it would end at 5 + 1 = 6.
    EXPECT_EQ(buffer.vertices[2].texCoords.z, 3.0f) << "the first group wins";
    EXPECT_EQ(buffer.vertices[3].texCoords.z, 6.0f) << "a missing material gives its index + 1";

    // Slot mode keeps u and v and stores slot + 1.
    for (Vertex &v : buffer.vertices)
        v.texCoords = vec3(1, 1, 0);
    // Only the first two groups are passed, so the third plays no part. Material 0 now gives 0 + 1
    // = 1 in spite of its sub-texture 3, and material 5 gives 6 as before.
    buffer.updateTexCoords(&array, mesh->matGroups, 2, 0, true);
    EXPECT_EQ(buffer.vertices[0].texCoords.z, 1.0f);
    EXPECT_EQ(buffer.vertices[4].texCoords.z, 6.0f);
    EXPECT_EQ(buffer.vertices[4].texCoords.x, 1.0f);
}

// Each layout holds exactly the fields the shaders read, at its offsets; the bone only where a
// vertex has one other than 0.
TEST(MeshBufferTest, VertexLayoutsKeepWhatTheShadersRead)
{
    Vertex a;
    a.position = vec3(1.5f, -2.0f, 3.25f);
    a.normal = vec3(0, 0, 1);
    a.texCoords = vec3(0.5f, 0.75f, 4.0f);
    a.color = 0x80402010u;
    Vertex b = a;
    b.position = vec3(-7.0f, 8.0f, 9.0f);
    b.bone = 255;
    struct Case
    {
        const char *name;
        QVector<Vertex> vertices;
        bool bones;
        unsigned stride;
    };
    // Position and texture coordinates take 12 bytes each and the colour 4, which makes 28; a bone
    // adds 4 for 32. The normal set above has no room in either layout. One vertex with a bone is
    // enough to widen the whole list.
    const Case cases[] = {{"no vertices", {}, false, 28},
                          {"bone 0 only", {a, a}, false, 28},
                          {"a vertex with a bone", {a, b}, true, 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VertexLayout layout =
            VertexLayout::of(c.vertices.constData(), unsigned(c.vertices.size()));
        EXPECT_EQ(layout.hasBones(), c.bones);
        EXPECT_EQ(layout.stride(), c.stride);
        // The extra byte is a guard: it is filled with a known value, and a pack that ran one byte
        // too far would change it. With no vertices it is the whole array, so pack must write
        // nothing at all.
        QByteArray out(c.vertices.size() * int(c.stride) + 1, char(0x5a));
        layout.pack(c.vertices.constData(), unsigned(c.vertices.size()), out.data());
        EXPECT_EQ(out.back(), char(0x5a)) << "nothing written past the vertices";
        for (int i = 0; i < c.vertices.size(); i++) {
            const Vertex &v = c.vertices[i];
            const char *at = out.constData() + i * int(c.stride);
            vec3 position, texCoords;
            uint32_t color = 0;
            // The fields are copied out because the packed bytes need not be aligned for their
            // types. Comparing memory rather than floats demands the same bits, with no rounding
            // allowed.
            std::memcpy(&position, at + VertexLayout::POSITION_OFFSET, sizeof(position));
            std::memcpy(&texCoords, at + VertexLayout::TEX_COORDS_OFFSET, sizeof(texCoords));
            std::memcpy(&color, at + VertexLayout::COLOR_OFFSET, sizeof(color));
            EXPECT_EQ(std::memcmp(&position, &v.position, sizeof(position)), 0);
            EXPECT_EQ(std::memcmp(&texCoords, &v.texCoords, sizeof(texCoords)), 0);
            EXPECT_EQ(color, v.color);
            if (c.bones) {
                // Starting at -1 keeps a bone of 0 from passing by accident. In the mixed case the
                // first vertex must carry an explicit 0.
                int32_t bone = -1;
                std::memcpy(&bone, at + VertexLayout::BONE_OFFSET, sizeof(bone));
                EXPECT_EQ(bone, v.bone);
            }
        }
    }
}

class MeshBufferGLTest : public RenderFixture
{
protected:
    // One frame of the buffer's groups with the basic program, on black.
    void drawFrame(MeshBuffer &buffer, MaterialArray &array)
    {
        RenderProgram *program = m_ctx->programByID(RenderContext::BasicShader);
        // A failed assertion returns from this helper only; the calling test carries on and reads
        // its pixel.
        ASSERT_TRUE(m_ctx->beginFrame(vec4(0, 0, 0, 1)));
        program->beginDrawMesh(&buffer, &array, nullptr, 0);
        program->drawMesh();
        program->endDrawMesh();
        m_ctx->endFrame();
    }
};

// A buffer of more vertices than 16 bits reach keeps 32-bit indices and draws its last quad.
TEST_F(MeshBufferGLTest, IndicesPastSixteenBitsDrawTheirVertices)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(4, 4, qRgb(255, 255, 0))}));
    completeUpload(array);
    MeshBuffer buffer;
    // These 65536 vertices only push the quad up: its indices run from 65536 to 65539, just past
    // the largest 16-bit value, 65535.
    buffer.vertices.resize(0x10000);
    addQuad(buffer, 0, 0, SIZE, SIZE, -1, 1, 1, 0, 0);
    // This has to come before the upload, which sends the vertices as they stand at that moment.
    buffer.updateTexCoords(&array, buffer.matGroups.constData(), 1, 0, false);
    buffer.upload(m_ctx.get());
    EXPECT_FALSE(buffer.shortIndices);
    EXPECT_EQ(buffer.indexBufferSize, 6u * 4u);
    drawFrame(buffer, array);
    EXPECT_TRUE(colourNear(pixel(30, 30), {255, 255, 0, 255}));
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

TEST_F(MeshBufferGLTest, UploadMakesStaticBuffersAndClearFreesThem)
{
    MaterialArray array;
    array.setMaterial(0, makeMaterial({solidImage(256, 256, qRgb(0, 0, 255)),
                                       solidImage(64, 32, qRgb(255, 255, 0))}));
    array.setMaterial(1, makeMaterial({solidImage(64, 32, qRgb(255, 255, 0))}));
    completeUpload(array);

    MeshBuffer buffer;
    addQuad(buffer, 0, 0, SIZE, SIZE, -1, 1, 1, 0, 1);
    buffer.updateTexCoords(&array, buffer.matGroups.constData(), 1, 0, false);
    // The image fills the first layer of the 64 x 32 array: no scaling.
    EXPECT_EQ(buffer.vertices[2].texCoords.x, 1.0f);
    EXPECT_EQ(buffer.vertices[2].texCoords.y, 1.0f);
    EXPECT_EQ(buffer.vertices[2].texCoords.z, 1.0f);

    buffer.upload(m_ctx.get());
    EXPECT_TRUE(buffer.uploaded);
    // The buffer object keeps position, texture coordinates and colour of each vertex.
    EXPECT_EQ(buffer.vertexBufferSize, 4u * 28u);
    // Indices that fit in 16 bits take 16 bits.
    EXPECT_TRUE(buffer.shortIndices);
    EXPECT_EQ(buffer.indexBufferSize, 6u * 2u);
    // Kept aside because clear sets the field to 0, and the old name is needed afterwards to ask
    // OpenGL whether the object is gone.
    const unsigned vertexBuffer = buffer.vertexBuffer;
    ASSERT_TRUE(glIsBuffer(vertexBuffer));
    ASSERT_TRUE(glIsBuffer(buffer.indexBuffer));

    // Drawn from the buffer objects once the lists in main memory are gone.
    buffer.clearVertices();
    buffer.clearIndices();
    drawFrame(buffer, array);
    EXPECT_TRUE(colourNear(pixel(30, 30), {255, 255, 0, 255}));

    // Without a valid context the names stay; with one they are freed.
    RenderContext invalid;
    // The flag is reset even though nothing could be freed, so a false flag does not mean that the
    // names are 0.
    buffer.clear(&invalid);
    EXPECT_FALSE(buffer.uploaded);
    EXPECT_EQ(buffer.vertexBuffer, vertexBuffer);
    // Puts the flag back as the upload left it, so that the next clear starts from an uploaded
    // buffer.
    buffer.uploaded = true;
    buffer.clear(m_ctx.get());
    EXPECT_EQ(buffer.vertexBuffer, 0u);
    EXPECT_EQ(buffer.indexBuffer, 0u);
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_TRUE(buffer.meshes.isEmpty());
    EXPECT_EQ(buffer.matGroups.size(), 1) << "the group list is the caller's";

    // A cleared buffer can be filled and uploaded again. Its vertex list is empty, so the new
    // quad's indices start at 0.
    addQuad(buffer, 0, 0, 8, 8, -1, 1, 1, 1, 0);
    buffer.upload(m_ctx.get());
    EXPECT_NE(buffer.vertexBuffer, 0u);
    buffer.clear(m_ctx.get());
    array.clear(m_ctx.get());
}

// Sent in steps of any size, the buffers hold exactly the lists in their layouts, whether the
// indices fit in 16 bits or not; a buffer cleared part-way frees the names it already has.
TEST_F(MeshBufferGLTest, UploadStepsSendTheListsInPieces)
{
    MeshBuffer reference;
    addQuad(reference, 0, 0, 8, 8, -1, 1, 1, 0, 1);
    addQuad(reference, 8, 0, 16, 8, -1, 1, 1, 0, 1);
    // One vertex with a bone gives every vertex its bone in the buffer object.
    reference.vertices[5].bone = 7;
    const VertexLayout layout =
        VertexLayout::of(reference.vertices.constData(), unsigned(reference.vertices.size()));
    ASSERT_TRUE(layout.hasBones());
    // Eight vertices of 32 bytes make 256. The twelve indices add 24 bytes at 16 bits or 48 at 32
    // bits, for totals of 280 and 304.
    const unsigned vertexBytes = unsigned(reference.vertices.size()) * layout.stride();
    QByteArray packed(int(vertexBytes), 0);
    layout.pack(reference.vertices.constData(), unsigned(reference.vertices.size()), packed.data());
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "32-bit indices" : "16-bit indices");
        QVector<uint32_t> indices = reference.indices;
        // An index past 16 bits, however it came, keeps every index at 32 bits.
        if (wide)
            indices.back() = 0x10000u;
        QByteArray expectedIndices;
        // Expected 16-bit indices are written low byte first, as a little-endian machine stores
        // them: index 6 becomes the bytes 6, 0.
        for (uint32_t index : indices) {
            if (wide)
                expectedIndices.append(reinterpret_cast<const char *>(&index), sizeof(index));
            else
                expectedIndices.append(char(index & 0xff)).append(char(index >> 8));
        }
        const unsigned indexBytes = unsigned(expectedIndices.size());
        const unsigned total = vertexBytes + indexBytes;
        // The budgets hit the awkward places: none at all, splits inside a vertex or an index, an
        // end exactly between the two lists, a step that crosses from one into the other, and room
        // to spare.
        for (unsigned budget :
             {0u, 1u, 3u, 40u, vertexBytes, vertexBytes + 3u, total, total * 2u}) {
            SCOPED_TRACE(budget);
            MeshBuffer buffer;
            buffer.vertices = reference.vertices;
            buffer.indices = indices;
            // A budget of 0 counts as 1 byte, so that each step makes progress. The division
            // rounds up: 280 bytes in steps of 40 take (280 + 39) / 40 = 7. Meeting this count
            // exactly means a step must spend what the vertices leave over on the indices.
            const unsigned step = std::max(budget, 1u);
            const unsigned expected = (total + step - 1) / step;
            // Starts at 1 because the call that returns true is a step too. The bound ends the
            // loop one past the expected count if the upload never finishes, and the comparison
            // below then fails.
            unsigned steps = 1;
            while (!buffer.uploadStep(m_ctx.get(), budget) && steps <= expected)
                steps++;
            EXPECT_EQ(steps, expected);
            ASSERT_TRUE(buffer.uploaded);
            EXPECT_EQ(buffer.shortIndices, !wide);
            EXPECT_EQ(buffer.vertexBufferSize, vertexBytes);
            EXPECT_EQ(buffer.indexBufferSize, indexBytes);
            QByteArray vertices(int(vertexBytes), 0), sent(int(indexBytes), 0);
            glBindBuffer(GL_ARRAY_BUFFER, buffer.vertexBuffer);
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, vertices.data());
            // Buffer objects are not tied to one target, so the indices can be read through the
            // array target without disturbing the element array binding.
            glBindBuffer(GL_ARRAY_BUFFER, buffer.indexBuffer);
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, indexBytes, sent.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            EXPECT_EQ(vertices, packed);
            EXPECT_EQ(sent, expectedIndices);
            buffer.clear(m_ctx.get());
        }
    }

    MeshBuffer partial;
    partial.vertices = reference.vertices;
    partial.indices = reference.indices;
    // Sixteen bytes are only half of the first vertex, so the upload stops with a vertex buffer
    // created but not filled.
    ASSERT_FALSE(partial.uploadStep(m_ctx.get(), 16));
    const unsigned name = partial.vertexBuffer;
    ASSERT_TRUE(glIsBuffer(name));
    partial.clear(m_ctx.get());
    EXPECT_FALSE(glIsBuffer(name));
    EXPECT_EQ(partial.vertexBuffer, 0u);
}

} // namespace
