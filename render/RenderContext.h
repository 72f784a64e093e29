#ifndef TARVANE_RENDER_RENDERCONTEXT_H
#define TARVANE_RENDER_RENDERCONTEXT_H

#include "core/math/Matrix4.h"
#include "core/math/Vectors.h"
#include "render/FrameStat.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class RenderProgram;
struct RenderContextPrivate;

// The OpenGL state of one viewport: programs, matrices and their stacks, frames, statistics
// and the buffer, texture and fence operations. GUI thread only, with the GL context current.
class RenderContext
{
public:
    enum MatrixMode
    {
        ModelView = 0,
        Projection = 1
    };

    enum Shader
    {
        BasicShader = 0,
        SkinningUniformShader = 1,
        SkinningTextureShader = 2,
        // Many placed copies of one mesh in one draw; only where the driver draws instances.
        InstancedShader = 3
    };

    RenderContext();
    virtual ~RenderContext();
    RenderContext(const RenderContext &) = delete;
    RenderContext &operator=(const RenderContext &) = delete;

    // Loads the GL entry points, checks what the renderer needs of the driver and links the
    // three programs; needs a current GL context.
    bool init();
    bool isValid() const;
    // Why the last init failed, in one line for the user; empty when it did not.
    QString errorMessage() const;
    // Treats the named capabilities as missing in the next init, as a driver without them
    // would be: "GL_2_0", "EXT_texture_array", "ARB_sync", "ARB_pixel_buffer_object",
    // "ARB_texture_float", "vertex_texture_fetch", "vertex_uniforms". The environment variable
    // TARVANE_GL_MASK (names separated by commas) adds to them. "ARB_instanced_arrays" is not
    // needed: without it there is no instanced program, and masking it takes effect at once, so
    // that the per-object path can be chosen between frames.
    void setMaskedCapabilities(const QStringList &names);
    // Driver limits read by init (0 before).
    int maxTextureSize() const;
    int maxArrayTextureLayers() const;
    // Texels a buffer texture may have; 0 without instancing.
    int maxTextureBufferSize() const;

    // Null for the instanced program while the driver cannot draw instances or they are masked.
    RenderProgram *programByID(Shader id) const;
    void setCurrentProgram(RenderProgram *program);

    void setMatrixMode(MatrixMode mode);
    int width() const;
    int height() const;
    float aspectRatio() const;
    void setupViewport(int w, int h);
    void setDepthWrite(bool enabled);

    void loadIdentity();
    void multiplyMatrix(const matrix4 &m);
    void translate(const vec3 &v);
    void translate(float dx, float dy, float dz);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void rotate(const vec4 &q);
    void scale(float sx, float sy, float sz);
    void pushMatrix();
    void popMatrix();
    matrix4 currentMatrix() const;
    matrix4 &matrix(MatrixMode mode);
    const matrix4 &matrix(MatrixMode mode) const;

    const QVector<FrameStat *> &stats() const;
    FrameStat *createStat(QString name, FrameStat::Type type);
    void deleteStat(FrameStat *stat);

    // False when drawing cannot proceed; the frame must still be ended.
    bool beginFrame(const vec4 &clearColor);
    void endFrame();

    unsigned createBuffer(const void *data, unsigned size);
    // Replaces size bytes of a buffer from offset.
    void fillBuffer(unsigned name, unsigned offset, const void *data, unsigned size);
    void freeBuffers(unsigned *names, int count);
    void freeTexture(unsigned name);
    void *createFence();
    void deleteFence(void *fence);
    // Does not wait.
    bool isFenceSignaled(void *fence);

private:
    void deletePrograms();
    bool checkCapabilities();
    bool hasInstancing() const;
    void loadInstancedProgram();
    void fail(const QString &message);

    std::unique_ptr<RenderContextPrivate> d;
};

#endif
