#pragma once
// One linked GL program built from a vertex and a fragment shader file and an optional
// define string ("A;B 1" gives the lines "#define A" and "#define B 1", placed after the
// source's #version line).
//
// Relative shader file names ("OVFilter_Base.vs", or "Shaders/OVFilter_Base.vs" as the
// materials write them) are looked up under the shader root of CGLProgramPool; absolute
// paths are used as they are. A failed build leaves Program() at 0: the object still
// exists, and drawing with it produces nothing.
//
// The uniform and attribute setters look the location up by name on every call, do not
// make the program current (call glUseProgram(Program()) first) and log an error naming
// the setter, the name and the program when the name is not found.
#include <GL/glew.h>

#include <string>

namespace Orvix {

class CGLProgram {
public:
    // Any of the three strings may be null.
    CGLProgram(int type, const char* vertexPath, const char* fragmentPath, const char* defines);
    ~CGLProgram();
    CGLProgram(const CGLProgram&) = delete;
    CGLProgram& operator=(const CGLProgram&) = delete;

    GLuint Program() const { return m_Program; }
    int Type() const { return mType; }
    const std::string& VertexPath() const { return mVertexPath; }
    const std::string& FragmentPath() const { return mFragmentPath; }
    const std::string& Defines() const { return mDefines; }

    // Programs that failed to build since the program started (or since
    // ResetFailedBuilds), and the shader files of the first of them ("vertex, fragment"):
    // a host without a window (the headless renderer) reports them as a failure. A failed
    // build whose file is UTF-16 text is logged as such with the file's name.
    static int FailedBuilds();
    static std::string FirstFailedFiles();
    static void ResetFailedBuilds();

    // Logs "Error:CGLProgram  shader:vertex:%s fragment:%s" (and reports it with code -3)
    // when both file names are present.
    void DumpShaderNames() const;

    void SetUniform1i(const char* name, int value);
    void SetUniform1iv(const char* name, int count, const int* values);
    void SetUniform1f(const char* name, float value);
    void SetUniform2f(const char* name, float x, float y);
    void SetUniform3f(const char* name, float x, float y, float z);
    void SetUniform4f(const char* name, float x, float y, float z, float w);
    void SetUniform1fv(const char* name, int count, const float* values);
    void SetUniform2fv(const char* name, int count, const float* values);
    void SetUniform3fv(const char* name, int count, const float* values);
    void SetUniform4fv(const char* name, int count, const float* values);
    // The 16 floats in GL's column order (callers pass the transpose of a row-major matrix).
    void SetUniformMatrix4fv(const char* name, const float* matrix);
    // Enables the attribute array and points it at client memory (normalized is ignored:
    // always false).
    void SetVertexAttribPointer(const char* name, int size, GLenum type, bool normalized,
                                int stride, const void* pointer);
    void DisableVertexAttribArray(const char* name);

    GLint UniformLocation(const char* name) const;
    GLint AttribLocation(const char* name) const;

private:
    GLint Uniform(const char* setter, const char* name);
    static void NoteFailedBuild(const std::string& vertexFile, const std::string& fragmentFile);

    GLuint m_Program = 0;
    int mType = 0;
    bool mHasVertexPath = false;
    bool mHasFragmentPath = false;
    std::string mVertexPath;
    std::string mFragmentPath;
    std::string mDefines;
};

}  // namespace Orvix
