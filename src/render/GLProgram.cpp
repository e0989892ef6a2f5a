/*
 * Builds one GL program from two shader files and then feeds it uniforms and vertex attributes by
 * name. The constructor resolves both paths through CGLProgramPool, hands them to BuildProgram
 * and, when that gives 0, records the failure in counters that all programs of the process share
 * under one mutex. Each uniform setter goes through Uniform, which looks the name up and logs a
 * miss, and calls GL only for a found location. The GL calls act on whichever context is current,
 * from construction to destruction.
 */
#include "render/GLProgram.h"

#include <mutex>

#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

// Null strings are stored as "", and the two flags keep a null path apart from an empty one for
// DumpShaderNames. A null path also resolves to "", which cannot be opened as a file, so such a
// build ends with m_Program at 0.
CGLProgram::CGLProgram(int type, const char* vertexPath, const char* fragmentPath,
                       const char* defines)
    : mType(type),
      mHasVertexPath(vertexPath != nullptr),
      mHasFragmentPath(fragmentPath != nullptr),
      mVertexPath(vertexPath ? vertexPath : ""),
      mFragmentPath(fragmentPath ? fragmentPath : ""),
      mDefines(defines ? defines : "") {
    const std::string vertexFile = CGLProgramPool::ResolveShaderPath(mVertexPath);
    const std::string fragmentFile = CGLProgramPool::ResolveShaderPath(mFragmentPath);
    m_Program = BuildProgram(vertexFile, fragmentFile, defines);
    if (m_Program == 0) NoteFailedBuild(vertexFile, fragmentFile);
}

namespace {

std::mutex sFailedMutex;
int sFailedBuilds = 0;
std::string sFirstFailed;

}  // namespace

void CGLProgram::NoteFailedBuild(const std::string& vertexFile, const std::string& fragmentFile) {
    std::lock_guard<std::mutex> lock(sFailedMutex);
    // The old count is compared, so only the failure that moves it from 0 to 1 stores its files;
    // later ones just count. After ResetFailedBuilds the next failure is the first again.
    if (sFailedBuilds++ == 0) sFirstFailed = vertexFile + ", " + fragmentFile;
}

int CGLProgram::FailedBuilds() {
    std::lock_guard<std::mutex> lock(sFailedMutex);
    return sFailedBuilds;
}

std::string CGLProgram::FirstFailedFiles() {
    std::lock_guard<std::mutex> lock(sFailedMutex);
    // The returned copy is made before the lock is released, so a concurrent reset cannot change
    // it halfway.
    return sFirstFailed;
}

void CGLProgram::ResetFailedBuilds() {
    std::lock_guard<std::mutex> lock(sFailedMutex);
    sFailedBuilds = 0;
    sFirstFailed.clear();
}

CGLProgram::~CGLProgram() {
    // The id means something only in the context (or share group) that made it, so that context
    // has to be current here. A failed build owns no GL object and makes no call.
    if (m_Program != 0) glDeleteProgram(m_Program);
}

void CGLProgram::DumpShaderNames() const {
    if (!mHasVertexPath || !mHasFragmentPath) return;
    OV_LOGE("Error:CGLProgram  shader:vertex:%s fragment:%s", mVertexPath.c_str(),
            mFragmentPath.c_str());
    ReportError(-3, "Error:CGLProgram  shader:vertex:%s fragment:%s", mVertexPath.c_str(),
                mFragmentPath.c_str());
}

GLint CGLProgram::UniformLocation(const char* name) const {
    // A program that failed to build has no uniforms (and asking GL would raise an error).
    if (m_Program == 0 || !name) return -1;
    return glGetUniformLocation(m_Program, name);
}

GLint CGLProgram::AttribLocation(const char* name) const {
    if (m_Program == 0 || !name) return -1;
    return glGetAttribLocation(m_Program, name);
}

// Shared lookup of the uniform setters; setter is only text for the log. GL also gives -1 for a
// uniform that the shader declares but does not use, so the message need not mean a misspelt name.
// Nothing remembers a miss: a setter called every frame logs every frame.
GLint CGLProgram::Uniform(const char* setter, const char* name) {
    const GLint location = UniformLocation(name);
    if (location == -1) {
        OV_LOGE("%s there is no uniform called: %s , m_Program = %d", setter, name ? name : "(null)",
                static_cast<int>(m_Program));
        DumpShaderNames();
    }
    return location;
}

void CGLProgram::SetUniform1i(const char* name, int value) {
    const GLint location = Uniform("SetUniform1i", name);
    if (location != -1) glUniform1i(location, value);
}

// In the array setters count is the number of array elements, not of scalars: 1 for a plain
// uniform.
void CGLProgram::SetUniform1iv(const char* name, int count, const int* values) {
    const GLint location = Uniform("SetUniform1iv", name);
    if (location != -1) glUniform1iv(location, count, values);
}

void CGLProgram::SetUniform1f(const char* name, float value) {
    const GLint location = Uniform("SetUniform1f", name);
    if (location != -1) glUniform1f(location, value);
}

void CGLProgram::SetUniform2f(const char* name, float x, float y) {
    const GLint location = Uniform("SetUniform2f", name);
    if (location != -1) glUniform2f(location, x, y);
}

void CGLProgram::SetUniform3f(const char* name, float x, float y, float z) {
    const GLint location = Uniform("SetUniform3f", name);
    if (location != -1) glUniform3f(location, x, y, z);
}

void CGLProgram::SetUniform4f(const char* name, float x, float y, float z, float w) {
    const GLint location = Uniform("SetUniform4f", name);
    if (location != -1) glUniform4f(location, x, y, z, w);
}

void CGLProgram::SetUniform1fv(const char* name, int count, const float* values) {
    const GLint location = Uniform("SetUniform1fv", name);
    if (location != -1) glUniform1fv(location, count, values);
}

void CGLProgram::SetUniform2fv(const char* name, int count, const float* values) {
    const GLint location = Uniform("SetUniform2fv", name);
    if (location != -1) glUniform2fv(location, count, values);
}

// Reads 3 * count floats: a count of 2 takes 6 values.
void CGLProgram::SetUniform3fv(const char* name, int count, const float* values) {
    const GLint location = Uniform("SetUniform3fv", name);
    if (location != -1) glUniform3fv(location, count, values);
}

void CGLProgram::SetUniform4fv(const char* name, int count, const float* values) {
    const GLint location = Uniform("SetUniform4fv", name);
    if (location != -1) glUniform4fv(location, count, values);
}

void CGLProgram::SetUniformMatrix4fv(const char* name, const float* matrix) {
    const GLint location = Uniform("SetUniformMatrix4fv", name);
    if (location != -1) glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void CGLProgram::SetVertexAttribPointer(const char* name, int size, GLenum type,
                                        bool /*normalized*/, int stride, const void* pointer) {
    const GLint location = AttribLocation(name);
    if (location == -1) {
        OV_LOGE("SetVertexAttribPointer there is no uniform called: %s , m_Program = %d",
                name ? name : "(null)", static_cast<int>(m_Program));
        DumpShaderNames();
        return;
    }
    // The early return above matters here: -1 cast to GLuint would be 4294967295, an index GL
    // rejects.
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    // GL keeps the address and does not copy the data, so client memory must stay valid until the
    // draw. With a buffer bound to GL_ARRAY_BUFFER, the pointer is taken as a byte offset into it
    // instead.
    glVertexAttribPointer(static_cast<GLuint>(location), size, type, GL_FALSE, stride, pointer);
}

// A missing name is passed over without a log, since SetVertexAttribPointer enabled nothing for
// it.
void CGLProgram::DisableVertexAttribArray(const char* name) {
    const GLint location = AttribLocation(name);
    if (location != -1) glDisableVertexAttribArray(static_cast<GLuint>(location));
}

}  // namespace Orvix
