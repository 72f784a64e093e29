/*
 * Builds a GLSL program from two source files and owns its GL objects. link compiles both stages,
 * links them and stores the three names only when all of it succeeded, so a failure leaves the
 * members as they were. A program name of 0 means that nothing is linked.
 */
#include "render/program/ShaderProgram.h"

#include "core/pfs/FileData.h"

#include <GL/glew.h>

#include <QByteArray>

#include <cstdio>

namespace {

// What failed on the error output, with the driver's log of it when there is one.
template <typename GetParameter, typename GetLog>
void printInfoLog(GLuint object, GetParameter getParameter, GetLog getLog, const char *failure)
{
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports counts the terminating null, so 0 means there is no log.
    if (length > 0) {
        QByteArray log(length, '\0');
        getLog(object, length, nullptr, log.data());
        fprintf(stderr, "%s: %s\n", failure, log.constData());
    } else {
        fprintf(stderr, "%s.\n", failure);
    }
}

} // namespace

ShaderProgram::~ShaderProgram()
{
    if (m_program == 0)
        return;
    // GL keeps a program in use alive until it stops being current, so it is taken out of use
    // first.
    if (current())
        glUseProgram(0);
    // Both shaders are still attached, so they are only marked here and go with the program.
    glDeleteShader(m_vertexShader);
    glDeleteShader(m_fragmentShader);
    glDeleteProgram(m_program);
}

bool ShaderProgram::current() const
{
    if (m_program == 0)
        return false;
    GLint name = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &name);
    return GLuint(name) == m_program;
}

unsigned ShaderProgram::compile(const QString &path, unsigned type)
{
    char *data = loadFileData(path.toStdString());
    if (!data)
        return 0;
    GLuint shader = glCreateShader(type);
    const char *source = data;
    // The null length array makes GL read up to a terminating null, so the data must end with one.
    // GL copies the text, which lets it be freed before the compile.
    glShaderSource(shader, 1, &source, nullptr);
    freeFileData(data);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return shader;
    printInfoLog(shader, glGetShaderiv, glGetShaderInfoLog, "Error compiling shader");
    glDeleteShader(shader);
    return 0;
}

bool ShaderProgram::link(const QString &vertexFile, const QString &fragmentFile)
{
    GLuint vertex = compile(vertexFile, GL_VERTEX_SHADER);
    if (vertex == 0)
        return false;
    GLuint fragment = compile(fragmentFile, GL_FRAGMENT_SHADER);
    if (fragment == 0) {
        glDeleteShader(vertex);
        return false;
    }
    GLuint program = glCreateProgram();
    if (program == 0) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) {
        m_vertexShader = vertex;
        m_fragmentShader = fragment;
        m_program = program;
        return true;
    }
    printInfoLog(program, glGetProgramiv, glGetProgramInfoLog, "Error linking program");
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return false;
}
