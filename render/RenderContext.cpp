/*
 * Wraps the OpenGL state a viewport needs: shader programs, a model-view and a projection matrix
 * with a stack each, frame statistics, and small helpers for buffers, textures and fences. init
 * loads the entry points, checks the driver and builds the programs; until it succeeds, the object
 * helpers do nothing or return null values. Drawing happens between beginFrame and endFrame, which
 * save and restore GL state, push and pop the model-view matrix and gather the programs' counters
 * into the statistics.
 */
#include "render/RenderContext.h"

#include "render/RenderProgram.h"
#include "render/TextureSkinningProgram.h"
#include "render/UniformSkinningProgram.h"

#include <GL/glew.h>

#include <QtGlobal>

#include <cstdio>

namespace {

const char *const INSTANCING = "ARB_instanced_arrays";

// The names set in code and those of the environment.
QStringList maskedNames(const QStringList &set)
{
    // The environment is read anew on each call. An unset variable gives an empty string, whose
    // single empty part is skipped, so it masks nothing. Names are compared exactly, without
    // trimming spaces.
    return set + QString::fromLocal8Bit(qgetenv("TARVANE_GL_MASK")).split(',', Qt::SkipEmptyParts);
}

} // namespace

struct RenderContextPrivate
{
    // Set only when all required programs are built; most GL helpers test it before they call an
    // entry point.
    bool valid = false;
    int width = 0;
    int height = 0;
    RenderContext::MatrixMode matrixMode = RenderContext::ModelView;
    // Indexed by MatrixMode, as are the stacks below.
    matrix4 matrices[2];
    QVector<matrix4> matrixStacks[2];
    // Indexed by Shader. The last entry stays null when the instanced program could not be built.
    RenderProgram *programs[4] = {nullptr, nullptr, nullptr, nullptr};
    // GL name of the program in use, kept to skip needless glUseProgram calls; 0 means none.
    unsigned currentProgram = 0;
    QVector<FrameStat *> stats;
    // Number of GPUTime entries in stats; endFrame waits for the GPU while there are any.
    int gpuTimerCount = 0;
    FrameStat *frameStat = nullptr;
    FrameStat *clearStat = nullptr;
    FrameStat *drawCallsStat = nullptr;
    FrameStat *textureBindsStat = nullptr;
    QString errorMessage;
    QStringList masked;
    // Filled from the environment at construction, so the mask holds even if setMaskedCapabilities
    // is never called.
    bool instancingMasked = maskedNames({}).contains(QLatin1String(INSTANCING));
    int maxTextureSize = 0;
    int maxArrayTextureLayers = 0;
    int maxTextureBufferSize = 0;

    matrix4 &current() { return matrices[matrixMode]; }
};

RenderContext::RenderContext() : d(std::make_unique<RenderContextPrivate>()) {}

RenderContext::~RenderContext()
{
    // These four exist only after a successful init. deleteStat also takes them out of the list,
    // so it needs d to be alive still.
    if (d->valid) {
        deleteStat(d->clearStat);
        deleteStat(d->frameStat);
        deleteStat(d->textureBindsStat);
        deleteStat(d->drawCallsStat);
    }
    deletePrograms();
}

void RenderContext::deletePrograms()
{
    for (RenderProgram *&program : d->programs) {
        delete program;
        program = nullptr;
    }
}

bool RenderContext::init()
{
    // A second call after success changes nothing, while a call after a failure runs all the
    // checks again.
    if (d->valid)
        return true;
    d->errorMessage.clear();
    // Under Wayland (an EGL context) GLEW loads every GL function, then fails on GLX, which
    // the renderer does not use.
    GLenum err = glewInit();
    if (err != GLEW_OK && err != GLEW_ERROR_NO_GLX_DISPLAY) {
        fail(
            QString("GLEW Error: %1").arg(reinterpret_cast<const char *>(glewGetErrorString(err))));
        return false;
    }
    if (!checkCapabilities())
        return false;

    // The context is not valid yet while the programs are built and loaded, so createBuffer called
    // from their constructors or load would return 0.
    d->programs[BasicShader] = new RenderProgram(this);
    d->programs[SkinningUniformShader] = new UniformSkinningProgram(this);
    d->programs[SkinningTextureShader] = new TextureSkinningProgram(this);
    static const char *const vertexFiles[3] = {"vertex.glsl", "vertex_skinned_uniform.glsl",
                                               "vertex_skinned_texture.glsl"};
    for (int i = 0; i < 3; i++) {
        if (!d->programs[i]->load(vertexFiles[i], "fragment.glsl")) {
            // All three go, so that nothing leaks and a later init starts afresh.
            deletePrograms();
            d->errorMessage = QString("The shader programs could not be built (%1); see the "
                                      "error output.")
                                  .arg(vertexFiles[i]);
            return false;
        }
    }

    // Optional: a failure here leaves init successful.
    loadInstancedProgram();

    // Must come before the createStat calls, which return null on a context that is not valid.
    d->valid = true;
    d->drawCallsStat = createStat("Draw calls", FrameStat::Counter);
    d->textureBindsStat = createStat("Texture binds", FrameStat::Counter);
    d->frameStat = createStat("Frame (ms)", FrameStat::WallTime);
    d->clearStat = createStat("Clear (ms)", FrameStat::WallTime);
    return true;
}

bool RenderContext::isValid() const
{
    return d->valid;
}

QString RenderContext::errorMessage() const
{
    return d->errorMessage;
}

void RenderContext::setMaskedCapabilities(const QStringList &names)
{
    d->masked = names;
    // Unlike the other names, which wait in masked for the next init, this one is evaluated now,
    // so programByID follows it at once.
    d->instancingMasked = maskedNames(names).contains(QLatin1String(INSTANCING));
}

int RenderContext::maxTextureSize() const
{
    return d->maxTextureSize;
}

int RenderContext::maxArrayTextureLayers() const
{
    return d->maxArrayTextureLayers;
}

int RenderContext::maxTextureBufferSize() const
{
    return d->maxTextureBufferSize;
}

bool RenderContext::hasInstancing() const
{
    if (d->instancingMasked)
        return false;
    // GLSL 1.40 for the buffer texture the colours are read from and the vertex's number.
    const char *glsl = reinterpret_cast<const char *>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // The version string may carry vendor text after a space: "1.40 vendor text" is cut to "1.40"
    // and passes, "1.20" does not. Text that is no number converts to 0 and fails too.
    const bool glsl140 = glsl && QString::fromLatin1(glsl).section(' ', 0, 0).toDouble() >= 1.4;
    return GLEW_VERSION_3_1 && (GLEW_ARB_instanced_arrays || GLEW_VERSION_3_3) && glsl140 &&
           glDrawElementsInstanced && glDrawArraysInstanced && glVertexAttribDivisor &&
           glVertexAttribIPointer && glTexBuffer;
}

void RenderContext::loadInstancedProgram()
{
    // When instancing is masked during init the program is not built, and lifting the mask later
    // does not bring it, since init returns early on a valid context.
    if (!hasInstancing())
        return;
    auto *program = new RenderProgram(this);
    if (!program->load("vertex_instanced.glsl", "fragment.glsl")) {
        // The objects are drawn one by one instead, as on a driver without instances.
        delete program;
        return;
    }
    GLint texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
    // Stored only once the program has loaded, so a limit of 0 also tells callers that there are
    // no instances.
    d->maxTextureBufferSize = texels;
    d->programs[InstancedShader] = program;
}

void RenderContext::fail(const QString &message)
{
    d->errorMessage = message;
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

bool RenderContext::checkCapabilities()
{
    // Reads the mask once for the whole check. A capability counts only if the driver has it and
    // its name is not masked.
    const QStringList masked = maskedNames(d->masked);
    auto have = [&](const char *name, bool present) {
        return present && !masked.contains(QLatin1String(name));
    };

    // Returns at once, since the queries below rely on OpenGL 2.0. The other gaps are collected,
    // so that one message names them all.
    if (!have("GL_2_0", GLEW_VERSION_2_0)) {
        fail("OpenGL 2.0 features not available.");
        return false;
    }
    QStringList missing;
    const bool arrays = have("EXT_texture_array", GLEW_EXT_texture_array || GLEW_VERSION_3_0);
    if (!arrays)
        missing << "array textures (EXT_texture_array)";
    // The entry points are checked too: a driver may name an extension it cannot load.
    if (!have("ARB_sync",
              (GLEW_ARB_sync || GLEW_VERSION_3_2) && glFenceSync && glGetSynciv && glDeleteSync))
        missing << "sync objects (ARB_sync)";
    if (!have("ARB_pixel_buffer_object",
              (GLEW_ARB_pixel_buffer_object || GLEW_VERSION_2_1) && glMapBuffer && glUnmapBuffer))
        missing << "pixel buffer objects (ARB_pixel_buffer_object)";
    if (!have("ARB_texture_float", GLEW_ARB_texture_float || GLEW_VERSION_3_0))
        missing << "float textures (ARB_texture_float)";

    GLint vertexUnits = 0;
    glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    if (!have("vertex_texture_fetch", vertexUnits >= 2))
        missing << QString("vertex texture fetch (2 units, %1 offered)").arg(vertexUnits);
    GLint vertexUniforms = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &vertexUniforms);
    const int needed = UniformSkinningProgram::VERTEX_UNIFORM_COMPONENTS;
    if (!have("vertex_uniforms", vertexUniforms >= needed))
        missing << QString("vertex uniforms (%1 components, %2 offered)")
                       .arg(needed)
                       .arg(vertexUniforms);

    GLint textureSize = 0;
    GLint arrayLayers = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    // The layer limit is an unknown name to a driver without array textures, so it is asked for
    // only with them; otherwise 0 is stored.
    if (arrays)
        glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS_EXT, &arrayLayers);
    d->maxTextureSize = textureSize;
    d->maxArrayTextureLayers = arrayLayers;

    if (missing.isEmpty())
        return true;
    fail(QString("The OpenGL driver lacks what the renderer needs: %1.").arg(missing.join(", ")));
    return false;
}

RenderProgram *RenderContext::programByID(Shader id) const
{
    if (!d->valid || id < BasicShader || id > InstancedShader)
        return nullptr;
    // Checked on each call, so masking hides a program that is already built, and unmasking shows
    // it again.
    if (id == InstancedShader && d->instancingMasked)
        return nullptr;
    return d->programs[id];
}

void RenderContext::setCurrentProgram(RenderProgram *program)
{
    unsigned name = program ? program->program() : 0;
    // Relies on currentProgram matching GL. Code that calls glUseProgram itself during a frame
    // must keep the field in step, or a needed switch is skipped here.
    if (d->valid && name != d->currentProgram) {
        glUseProgram(name);
        d->currentProgram = name;
    }
}

void RenderContext::setMatrixMode(MatrixMode mode)
{
    d->matrixMode = mode;
}

int RenderContext::width() const
{
    return d->width;
}

int RenderContext::height() const
{
    return d->height;
}

float RenderContext::aspectRatio() const
{
    // A viewport without height gives 0 instead of a division by zero.
    if (d->height <= 0)
        return 0.0f;
    return float(d->width) / float(d->height);
}

void RenderContext::setupViewport(int w, int h)
{
    d->width = w;
    d->height = h;
    glViewport(0, 0, w, h);
}

void RenderContext::setDepthWrite(bool enabled)
{
    // glClear obeys this mask, so depth writing must be on again before the next beginFrame, or
    // the old depth values stay.
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void RenderContext::loadIdentity()
{
    d->current().setIdentity();
}

void RenderContext::multiplyMatrix(const matrix4 &m)
{
    // Multiplies on the right, so the newest transform acts on the vertices first: translate
    // followed by scale scales the mesh, then moves it.
    d->current() = d->current() * m;
}

void RenderContext::translate(const vec3 &v)
{
    multiplyMatrix(matrix4::translate(v));
}

void RenderContext::translate(float dx, float dy, float dz)
{
    multiplyMatrix(matrix4::translate(dx, dy, dz));
}

void RenderContext::rotateX(float angle)
{
    multiplyMatrix(matrix4::rotate(angle, 1.0f, 0.0f, 0.0f));
}

void RenderContext::rotateY(float angle)
{
    multiplyMatrix(matrix4::rotate(angle, 0.0f, 1.0f, 0.0f));
}

void RenderContext::rotateZ(float angle)
{
    multiplyMatrix(matrix4::rotate(angle, 0.0f, 0.0f, 1.0f));
}

void RenderContext::rotate(const vec4 &q)
{
    multiplyMatrix(matrix4::rotate(q));
}

void RenderContext::scale(float sx, float sy, float sz)
{
    multiplyMatrix(matrix4::scale(sx, sy, sz));
}

void RenderContext::pushMatrix()
{
    // Saves to the stack of the current mode, so a push and its pop must run in the same mode.
    d->matrixStacks[d->matrixMode].append(d->current());
}

void RenderContext::popMatrix()
{
    QVector<matrix4> &stack = d->matrixStacks[d->matrixMode];
    // One pop too many leaves the current matrix as it is.
    if (stack.isEmpty())
        return;
    d->current() = stack.takeLast();
}

matrix4 RenderContext::currentMatrix() const
{
    return d->matrices[d->matrixMode];
}

matrix4 &RenderContext::matrix(MatrixMode mode)
{
    return d->matrices[mode];
}

const matrix4 &RenderContext::matrix(MatrixMode mode) const
{
    return d->matrices[mode];
}

const QVector<FrameStat *> &RenderContext::stats() const
{
    return d->stats;
}

FrameStat *RenderContext::createStat(QString name, FrameStat::Type type)
{
    // Callers must expect null before init has succeeded.
    if (!d->valid)
        return nullptr;
    auto *stat = new FrameStat(std::move(name), 64, type);
    d->stats.append(stat);
    if (stat->type() == FrameStat::GPUTime)
        d->gpuTimerCount++;
    return stat;
}

void RenderContext::deleteStat(FrameStat *stat)
{
    int index = d->stats.indexOf(stat);
    // Null and pointers that are not in the list are ignored, so a statistic already deleted here
    // is not deleted twice.
    if (!stat || index < 0)
        return;
    if (stat->type() == FrameStat::GPUTime)
        d->gpuTimerCount--;
    d->stats.remove(index);
    delete stat;
}

bool RenderContext::beginFrame(const vec4 &clearColor)
{
    if (!d->valid)
        return false;
    d->frameStat->beginTime();
    // Other code may have changed the program between frames, so the remembered name is dropped
    // and glUseProgram is called without comparing.
    d->currentProgram = 0;
    RenderProgram *basic = d->programs[BasicShader];
    bool ok = basic && basic->loaded();
    // Saves the enable flags only, such as depth test, culling and blending; endFrame pops them.
    glPushAttrib(GL_ENABLE_BIT);
    if (ok) {
        glUseProgram(basic->program());
        d->currentProgram = basic->program();
    }
    glEnable(GL_DEPTH_TEST);
    d->matrixMode = ModelView;
    // Keeps the caller's model-view matrix for endFrame and starts the frame from identity.
    pushMatrix();
    loadIdentity();
    // A reddish background shows that the basic program is not usable.
    if (ok)
        glClearColor(clearColor.x, clearColor.y, clearColor.z, clearColor.w);
    else
        glClearColor(0.6f, 0.2f, 0.2f, 1.0f);
    d->clearStat->beginTime();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    d->clearStat->endTime();
    glEnable(GL_CULL_FACE);
    // Front faces are dropped, so with GL's default winding the clockwise triangles are the
    // visible ones.
    glCullFace(GL_FRONT);
    return ok;
}

void RenderContext::endFrame()
{
    if (!d->valid)
        return;
    int drawCalls = 0;
    int textureBinds = 0;
    for (RenderProgram *program : d->programs) {
        if (!program)
            continue;
        // Read before resetFrameStats sets the counters back to 0.
        drawCalls += program->drawCalls();
        textureBinds += program->textureBinds();
        program->resetFrameStats();
    }
    d->drawCallsStat->setCurrent(float(drawCalls));
    d->textureBindsStat->setCurrent(float(textureBinds));
    // The caller may have left projection mode on; the pop must hit the stack that beginFrame
    // pushed to.
    d->matrixMode = ModelView;
    popMatrix();
    if (d->currentProgram != 0) {
        glUseProgram(0);
        d->currentProgram = 0;
    }
    glPopAttrib();
    // The culled side is not among the enable flags, so the attribute pop does not restore it.
    glCullFace(GL_BACK);
    // Waits for the GPU before the frame time is taken, so frames with GPU timers also count the
    // GPU's work in it.
    if (d->gpuTimerCount > 0)
        glFinish();
    d->frameStat->endTime();
    for (FrameStat *stat : d->stats)
        stat->next();
}

unsigned RenderContext::createBuffer(const void *data, unsigned size)
{
    if (!d->valid)
        return 0;
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Null data reserves size bytes with undefined content, to be filled by fillBuffer. Index
    // buffers are made through this target too, as a buffer object is not tied to one, and the
    // element array binding stays untouched.
    glBufferData(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return name;
}

void RenderContext::fillBuffer(unsigned name, unsigned offset, const void *data, unsigned size)
{
    if (!d->valid || name == 0 || !data || size == 0)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // The range must lie within the size given to createBuffer; the buffer does not grow.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The entry points exist only after init, hence the validity checks below.
void RenderContext::freeBuffers(unsigned *names, int count)
{
    if (!names || count <= 0 || !d->valid)
        return;
    // GL ignores names that are 0, so a buffer that was never made may be in the list. Names are
    // zeroed afterwards, so a second call is harmless.
    glDeleteBuffers(count, names);
    for (int i = 0; i < count; i++)
        names[i] = 0;
}

void RenderContext::freeTexture(unsigned name)
{
    if (d->valid && name != 0)
        glDeleteTextures(1, &name);
}

void *RenderContext::createFence()
{
    if (!d->valid)
        return nullptr;
    // Signals once the GPU has finished the commands issued before it. The pointer is a GLsync
    // kept opaque for the header; the caller hands it back to deleteFence.
    return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void RenderContext::deleteFence(void *fence)
{
    if (d->valid && fence)
        glDeleteSync(static_cast<GLsync>(fence));
}

bool RenderContext::isFenceSignaled(void *fence)
{
    if (!d->valid || !fence)
        return false;
    // Starts as unsignaled, so a query that writes nothing reads as not finished yet.
    GLint status = GL_UNSIGNALED;
    glGetSynciv(static_cast<GLsync>(fence), GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}
