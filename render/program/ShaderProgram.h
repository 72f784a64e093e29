#ifndef TARVANE_RENDER_PROGRAM_SHADERPROGRAM_H
#define TARVANE_RENDER_PROGRAM_SHADERPROGRAM_H

#include <QString>

// A GLSL program linked from one vertex and one fragment source file.
class ShaderProgram
{
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram &) = delete;
    ShaderProgram &operator=(const ShaderProgram &) = delete;

    // False, with the compiler's or the linker's log on the error output, when a stage fails.
    bool link(const QString &vertexFile, const QString &fragmentFile);
    bool linked() const { return m_program != 0; }
    unsigned name() const { return m_program; }
    bool current() const;

private:
    static unsigned compile(const QString &path, unsigned type);

    unsigned m_vertexShader = 0;
    unsigned m_fragmentShader = 0;
    unsigned m_program = 0;
};

#endif
