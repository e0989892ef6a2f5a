/*
 * Gives the render tests scratch folders, files written byte for byte, quad draws, test pictures
 * and a picture comparison. Failures are reported through gtest inside the helpers, so a failed
 * assertion leaves the helper but not the calling test. The GL helpers change the current bindings
 * and do not restore them.
 */
#include "RenderTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nuvik/Matrix4.h"
#include "render/GLProgram.h"

namespace Orvix::Test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ov_render_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = ::mkdtemp(buffer.data());
    EXPECT_NE(made, nullptr);
    mPath = made ? made : "/tmp";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The fallback path is the shared folder itself and must not be deleted. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    if (mPath != "/tmp") std::filesystem::remove_all(mPath, ignored);
}

void WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps line ends and scrambled bytes exactly as given.
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

void TextureSize(GLuint texture, int* width, int* height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
}

void DrawQuad(CGLProgram* program, int width, int height, const QuadNames& names) {
    ASSERT_NE(program, nullptr);
    glViewport(0, 0, width, height);
    glUseProgram(program->Program());
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0, float(width), 0, float(height), -1, 1);
    if (names.matrix) program->SetUniformMatrix4fv(names.matrix, projection.getTranspose());
    const float w = float(width), h = float(height);
    // In strip order the corners form two triangles sharing the diagonal from (w, h) to (0, 0).
    // Texcoords follow the same order, so v is 1 at y = h.
    const float positions[] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
    if (names.position) program->SetVertexAttribPointer(names.position, 2, GL_FLOAT, false, 0, positions);
    for (const char* name : names.texcoords) {
        if (program->AttribLocation(name) != -1) {  // unused by some shaders
            program->SetVertexAttribPointer(name, 2, GL_FLOAT, false, 0, texcoords);
        }
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attributes point at local arrays, so they are disabled before those go out of scope.
    if (names.position) program->DisableVertexAttribArray(names.position);
    for (const char* name : names.texcoords) program->DisableVertexAttribArray(name);
}

void DrawFullQuad(CGLProgram* program, int width, int height) {
    DrawQuad(program, width, height, QuadNames{});
}

std::vector<uint8_t> Gradient(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            // The guard avoids dividing by zero at width 1. Width 4 gives 0, 85, 170, 255.
            p[0] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
            p[1] = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    }
    return rgba;
}

int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Bytes differ by at most 255, so 256 marks a size mismatch beyond any real difference.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace Orvix::Test
