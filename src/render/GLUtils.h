#pragma once
// GL utilities under the program classes and the filter passes: the GL version, shader
// source reading (with scrambled sources), define lines, shader compilation and
// program linking with their info logs, and 2D and cube-map texture creation.
// Everything here runs on the thread that owns the GL context (except the pure text
// helpers ParseGLVersion, PrepareShaderSource, BuildDefineText, AssembleShaderSource).
//
// Pixel and texture orientation, one convention end to end: pixel buffers are rows of
// width x channels bytes, row 0 first in memory; uploads put row 0 at texture
// coordinate v = 0, passes keep that orientation, and read-backs (glReadPixels from
// y = 0) return row 0 first again. Row 0 of an image file is its top row, so a picture
// goes from file to texture to read-back with its rows in file order.
#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Orvix {

// The GL version as major x 10 + minor ("4.5.0 Mesa" gives 45), or -1.
int GetGLVersion();
int ParseGLVersion(const char* versionText);

// Formats the message (cut to 1,024 characters) and logs "Error ret = %d info:%s".
void ReportError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Reads a whole regular file into a NUL-terminated buffer (length + 1 bytes); null,
// reported with the path, when the file cannot be read completely.
std::unique_ptr<char[]> ReadFileBytes(const std::string& path, size_t* length);

// Turns every line end of text[0, length) into "\n" in place: "\r\n", a lone "\r" (old Mac
// files) and "\n" each end one line, so the line count stays the file's. Returns the new
// length (the text only shrinks).
size_t NormalizeLineEnds(char* text, size_t length);

// Copies a shader source, unscrambling it when it looks scrambled (LooksScrambled of
// config/FileReader.h; logged as "taken for a scrambled shader" with the name), leaving out
// a UTF-8 byte-order mark and giving it "\n" line ends (NormalizeLineEnds); NUL-filled
// to length + 1 bytes. Null for a null buffer, fewer than 10 bytes or UTF-16 text (logged, the
// last as "the shader is UTF-16 text").
std::unique_ptr<char[]> PrepareShaderSource(const char* buffer, size_t length, const char* name = nullptr);

// "A;B 1" gives "#define A\n#define B 1\n"; a null or empty string gives "".
void BuildDefineText(const char* defines, std::string* text);

// The text handed to the compiler, with "\n" line ends (whatever the source's). The define
// lines go after the source's #version line (comments are no code: a '#' or the word
// "precision" in a comment counts for nothing), or after a block comment opened on that line
// where it closes. A source without #version takes versionLine (the other stage's, see
// ProgramVersionLine) or, when a desktop compile would read a precision statement of it,
// "#version 100" (a statement that only an "#ifdef GL_ES" branch holds leaves it desktop
// GLSL); otherwise the define lines go in front. GLSL ES sources then get
// "#define lowp highp" and "#define mediump highp" for the names they do not define
// themselves in the lines the preprocessor reads (GL_ES defined, __VERSION__ the ES version;
// a branch whose condition cannot be worked out counts as read): computed in full precision,
// as desktop drivers do, where Mesa's software renderer would emulate 16-bit floats at twice
// the cost. The conditional lines are read as a C preprocessor reads them: line splices
// joined before comments, skipped groups never evaluated. After inserted lines a #line
// directive gives the source's own lines their numbers again, so the compiler's messages
// name the lines of the file. A division by zero or an overflow in a condition the
// preprocessor certainly evaluates goes to *fault, in the compiler's words
// ("0:<line>(1): preprocessor error: ..."); fault is cleared otherwise.
std::string AssembleShaderSource(const char* source, const char* defines,
                                 const char* versionLine = nullptr, std::string* fault = nullptr);
// True when the source has no #version line and a desktop compile (with the define string)
// would read a precision statement of it.
bool IsEsStyleSource(const char* source, const char* defines = nullptr);
// The #version line the stages of a program without one take, so that both stages have
// one version (GLSL ES stages link only with stages of the same version): the first ES
// #version line of the two, else "#version 100" when either is ES-style, else "" (desktop
// stages of different versions link).
std::string ProgramVersionLine(const char* vertexSource, const char* fragmentSource, const char* defines = nullptr);

// Compiles one shader; 0 after logging the driver's message (and the name, when given). A
// division by zero or an overflow in a condition the preprocessor evaluates is refused the
// same way, as "0:<line>(1): preprocessor error: ...", before the driver sees the source.
GLuint CompileShader(GLenum shaderType, const char* source, const char* defines,
                     const char* name = nullptr);
// Compiles and links a program; 0 after logging. Stages without #version take the
// program's version line (ProgramVersionLine).
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* defines,
                   const char* vertexName = nullptr, const char* fragmentName = nullptr);
// Reads both files (unscrambling them when needed) and links them; 0 after logging.
GLuint BuildProgram(const std::string& vertexPath, const std::string& fragmentPath,
                    const char* defines);

// An RGBA texture of width x height without data, clamp-to-edge, linear; left bound. Its
// texels are stored in BGRA order: Mesa's software rasteriser draws textured passes between
// BGRA textures on a fast linear road. Reads and writes in either order are converted.
GLuint CreateTexture(int width, int height);
// A texture from pixels. GL_LUMINANCE rows whose width is not a multiple of 4 are
// widened to RGBA (v, v, v, 0). swapRedBlue exchanges bytes 0 and 2 of every pixel and
// is only honoured for 4-byte formats (GL_RGBA, GL_BGRA); a GL_BGRA upload gets the internal
// format GL_RGBA (Mesa then keeps its bytes in BGRA order, as CreateTexture's). With mipmap:
// trilinear minification and a full mipmap chain. Left bound.
GLuint CreateTextureEx(const uint8_t* pixels, int width, int height, GLenum format,
                       bool swapRedBlue, bool mipmap);
// Re-specifies level 0 as RGBA width x height (nothing for texture 0).
void UpdateTexture(GLuint texture, const uint8_t* rgba, int width, int height);
// Writes pixels (RGBA, or BGRA when format is GL_BGRA) at (0, 0) of level 0 (nothing for
// texture 0). Pixels in the order the texture stores them are copied as they are; others
// are converted texel by texel by the driver.
void UpdateSubTexture(GLuint texture, const uint8_t* pixels, int width, int height, GLenum format = GL_RGBA);
// The same for the rows row..row + rows - 1 of a texture `width` texels wide (pixels: their
// first row first); leaves the texture bound.
void UpdateTextureRows(GLuint texture, const uint8_t* pixels, int width, int row, int rows, GLenum format);
// Copies the whole of source into target, texel for texel (no shader, no filtering), when
// both are width x height RGBA8 textures; false (nothing copied) otherwise.
bool CopyTextureTexels(GLuint source, GLuint target, int width, int height);
// Copies the rectangle x, y, w, h (texels from row 0 / column 0) of source into the same
// place of target, texel for texel, when both are RGBA8 textures of width x height and the
// rectangle lies inside; false (nothing copied) otherwise, and when the driver refuses the
// copy (a GL error, the first one logged as a warning): the caller then draws the copy.
bool CopyTextureRect(GLuint source, GLuint target, int width, int height, int x, int y, int w, int h);
// How many copies the driver refused in this process so far (only the first is logged).
int RefusedTextureCopies();
// Reads level 0 of a width x height texture into pixels (rows from row 0, in `format`:
// GL_BGRA is a plain copy out of the textures CreateTexture makes) through framebuffer, which
// is left without attachment; the view's framebuffer is bound after. False (logged) when the
// texture cannot be read.
bool ReadTexturePixels(GLuint framebuffer, GLuint texture, int width, int height, GLenum format, uint8_t* pixels);
// The same for the rectangle x, y, w, h of the texture (inside it), its rows from row y.
bool ReadTextureRect(GLuint framebuffer, GLuint texture, int x, int y, int w, int h, GLenum format,
                     uint8_t* pixels);
// The current context draws on the processor (Mesa's llvmpipe, softpipe or swrast).
bool IsSoftwareRenderer();
// Size of level 0 of a 2D texture; false (sizes untouched) for 0 or a name that is no texture.
bool TextureSize(GLuint texture, int* width, int* height);
// A cube map from six image files in the order +X, -X, +Y, -Y, +Z, -Z; 0 (and nothing
// left behind) when any face fails: a picture that does not load, pictures of different
// sizes or not square (render/CubeFaces.h), or too large for a cube face. Why, naming the
// picture, its size and the rule, goes to *problem, or to the log when problem is null.
GLuint CreateCubeTexture(const std::array<std::string, 6>& paths, std::string* problem = nullptr);

// RGBA pixels of an image file (LoadImagePixels of render/ImageLoader.h); width and
// height may be null.
std::unique_ptr<uint8_t[]> LoadImage(const std::string& path, int* width, int* height);
// The same for a path relative to the working directory ("./" + path).
std::unique_ptr<uint8_t[]> LoadImageRelative(const std::string& path);

}  // namespace Orvix
