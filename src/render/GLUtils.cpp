#include "render/GLUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "config/FileReader.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/CubeFaces.h"
#include "render/ImageLoader.h"

namespace Orvix {
namespace {

constexpr size_t kMinShaderSourceBytes = 10;

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Keeps GL_UNPACK_ALIGNMENT at the given value for one upload.
class UnpackAlignment {
public:
    explicit UnpackAlignment(GLint alignment) {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &mSaved);
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    }
    ~UnpackAlignment() { glPixelStorei(GL_UNPACK_ALIGNMENT, mSaved); }

private:
    GLint mSaved = 4;
};

void SetLinearClamp(GLenum target) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

int BytesPerPixel(GLenum format) {
    switch (format) {
        case GL_RGBA:
        case GL_BGRA:
            return 4;
        case GL_RGB:
        case GL_BGR:
            return 3;
        case GL_LUMINANCE_ALPHA:
        case GL_RG:
            return 2;
        default:
            return 1;
    }
}

// The source with every comment turned into blanks (line breaks kept): offsets and line
// numbers stay the source's, and no word or '#' inside a comment is taken for code.
std::string WithoutComments(const char* source) {
    std::string code(source);
    size_t i = 0;
    while (i + 1 < code.size()) {
        if (code[i] != '/' || (code[i + 1] != '/' && code[i + 1] != '*')) {
            ++i;
            continue;
        }
        const bool line = code[i + 1] == '/';
        const size_t close = line ? code.find('\n', i) : code.find("*/", i + 2);
        const size_t end = close == std::string::npos ? code.size() : (line ? close : close + 2);
        for (; i < end; ++i) {
            if (code[i] != '\n') code[i] = ' ';
        }
    }
    return code;
}

// The #version line of a source (read without its comments).
struct VersionLine {
    bool present = false;
    size_t end = 0;      // offset just after the line and its line break
    std::string text;    // "#version 300 es", without comment or trailing blanks
    int number = 110;    // a source without the line is GLSL 1.10
    bool es = false;     // "#version 100" or "#version ... es"
};

VersionLine FindVersionLine(const std::string& code) {
    VersionLine version;
    const size_t hash = code.find_first_not_of(" \t\r\n\f\v");
    if (hash == std::string::npos || code[hash] != '#') return version;
    const size_t word = code.find_first_not_of(" \t", hash + 1);
    if (word == std::string::npos || code.compare(word, 7, "version") != 0) return version;
    const size_t lineEnd = code.find('\n', word);
    version.present = true;
    version.end = lineEnd == std::string::npos ? code.size() : lineEnd + 1;
    version.text = code.substr(hash, version.end - hash);
    version.text.erase(version.text.find_last_not_of(" \t\r\n") + 1);
    std::istringstream words(version.text.substr(word - hash + 7));
    std::string profile;
    words >> version.number >> profile;
    version.es = version.number == 100 || profile == "es";
    return version;
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool HasPrecisionStatement(const std::string& code) {
    for (size_t at = code.find("precision"); at != std::string::npos; at = code.find("precision", at + 1)) {
        const char after = at + 9 < code.size() ? code[at + 9] : '\0';
        if ((at == 0 || !IsIdentifierChar(code[at - 1])) && (after == ' ' || after == '\t')) return true;
    }
    return false;
}

// Whether the code has a "#define name" line.
bool DefinesMacro(const std::string& code, const char* name) {
    const size_t nameLength = std::strlen(name);
    for (size_t hash = code.find('#'); hash != std::string::npos; hash = code.find('#', hash + 1)) {
        const size_t word = code.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || code.compare(word, 6, "define") != 0) continue;
        const size_t at = code.find_first_not_of(" \t", word + 6);
        if (at == word + 6 || at == std::string::npos) continue;  // no blank after "define"
        if (code.compare(at, nameLength, name) == 0 &&
            (at + nameLength == code.size() || !IsIdentifierChar(code[at + nameLength])))
            return true;
    }
    return false;
}

// GLSL ES precision qualifiers are hints. Mesa's software renderer takes mediump and lowp
// as 16-bit floats, which it emulates at about twice the cost of 32-bit ones (a vignette
// pass over a 1920 x 1080 frame: 22 against 11 ms); the desktop drivers these shaders were
// written against compute them in full precision, and so do we, unless the source (or the
// define string) defines the name itself.
std::string FullPrecisionDefines(const std::string& code, const std::string& defineText) {
    std::string text;
    for (const char* name : {"lowp", "mediump"}) {
        if (!DefinesMacro(code, name) && !DefinesMacro(defineText, name))
            text += std::string("#define ") + name + " highp\n";
    }
    return text;
}

// A #line directive that gives the next line the number nextLine. Mesa's compiler takes
// "#line n" as "the next line is n" in GLSL ES and from GLSL 3.30 on, and as "the next line
// is n + 1" in older desktop GLSL. (Its preprocessor takes the first meaning everywhere, so
// its own messages about an older desktop source that got define lines name the line before.)
std::string LineDirective(int nextLine, const VersionLine& version) {
    const bool namesNextLine = version.es || version.number >= 330;
    return "#line " + std::to_string(namesNextLine ? nextLine : nextLine - 1) + "\n";
}

GLuint CompileShaderSource(GLenum shaderType, const char* source, const char* defines,
                           const char* name, const char* versionLine) {
    const GLuint shader = glCreateShader(shaderType);
    if (shader == 0) {
        ReportError(-2, "error to gen shader ! Check OpenGLES context!");
        OV_LOGE("error to gen shader");
        return 0;
    }
    const std::string full = AssembleShaderSource(source, defines, versionLine);
    const char* text = full.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        GLint logLength = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
        std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
        if (logLength > 0) glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        if (name) {
            OV_LOGE("Could not compile shader %d (%s):\n%s", static_cast<int>(shaderType), name,
                    log.data());
        } else {
            OV_LOGE("Could not compile shader %d:\n%s", static_cast<int>(shaderType), log.data());
        }
        // A failed shader is never handed on, whatever the driver's log length.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

int ParseGLVersion(const char* versionText) {
    if (!versionText) return -1;
    const char* p = versionText;
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return -1;
    std::string rest(p);
    for (char& c : rest) {
        if (c == '.') c = ' ';
    }
    int major = 0, minor = 0;
    std::sscanf(rest.c_str(), "%d %d", &major, &minor);
    return major * 10 + minor;
}

int GetGLVersion() {
    return ParseGLVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
}

void ReportError(int code, const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    OV_LOGE("Error ret = %d info:%s", code, message);
}

std::unique_ptr<char[]> ReadFileBytes(const std::string& path, size_t* length) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        ReportError(-1, "Could not open file %s", path.c_str());
        return nullptr;
    }
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        ReportError(-1, "Could not open file %s", path.c_str());
        return nullptr;
    }
    long end = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) end = std::ftell(file.get());
    if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        ReportError(-1, "ReadFileBytes(): %s: cannot tell the file size", path.c_str());
        return nullptr;
    }
    const size_t size = static_cast<size_t>(end);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size > 0 && std::fread(buffer.get(), 1, size, file.get()) != size) {
        ReportError(-1, "ReadFileBytes(): %s: short read", path.c_str());
        return nullptr;
    }
    buffer[size] = '\0';
    if (length) *length = size;
    return buffer;
}

std::unique_ptr<char[]> PrepareShaderSource(const char* buffer, size_t length) {
    if (!buffer) {
        OV_LOGE("Null string!");
        return nullptr;
    }
    if (length < kMinShaderSourceBytes) {
        OV_LOGE("string too short! at least %d bytes", static_cast<int>(kMinShaderSourceBytes));
        return nullptr;
    }
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), buffer, length);
    if (LooksScrambled(buffer, length)) ScrambleBuffer(copy.get(), length);
    copy[length] = '\0';
    // A UTF-8 byte-order mark is no GLSL: the compiler gets the text after it.
    if (StartsWithUtf8Bom(copy.get(), length)) std::memmove(copy.get(), copy.get() + 3, length - 2);
    return copy;
}

void BuildDefineText(const char* defines, std::string* text) {
    text->clear();
    if (!defines || !*defines) return;
    std::string result = "#define ";
    for (const char* p = defines; *p; ++p) {
        if (*p == ';') {
            result += "\n#define ";
        } else {
            result += *p;
        }
    }
    result += '\n';
    *text = std::move(result);
}

bool IsEsStyleSource(const char* source) {
    if (!source) return false;
    const std::string code = WithoutComments(source);
    return !FindVersionLine(code).present && HasPrecisionStatement(code);
}

std::string ProgramVersionLine(const char* vertexSource, const char* fragmentSource) {
    for (const char* source : {vertexSource, fragmentSource}) {
        const VersionLine version = FindVersionLine(WithoutComments(source ? source : ""));
        if (version.es) return version.text;
    }
    if (IsEsStyleSource(vertexSource) || IsEsStyleSource(fragmentSource)) return "#version 100";
    return std::string();
}

std::string AssembleShaderSource(const char* source, const char* defines, const char* versionLine) {
    if (!source) source = "";
    std::string defineText;
    BuildDefineText(defines, &defineText);
    const std::string code = WithoutComments(source);
    VersionLine version = FindVersionLine(code);
    const size_t rest = version.present ? version.end : 0;  // where the source goes on
    std::string head;  // the source up to the inserted lines: its #version line
    std::string inserted;
    if (version.present) {
        head.assign(source, rest);
        if (head.back() != '\n') head += '\n';
    } else {
        std::string line = versionLine ? versionLine : "";
        if (line.empty() && HasPrecisionStatement(code)) line = "#version 100";
        if (!line.empty()) {
            inserted = line + "\n";
            version = FindVersionLine(inserted);
        }
    }
    if (version.es) inserted += FullPrecisionDefines(code, defineText);
    inserted += defineText;
    if (inserted.empty()) return source;
    // Compiler messages name the lines of the source, not of the text it was given.
    const int nextLine = 1 + static_cast<int>(std::count(head.begin(), head.end(), '\n'));
    return head + inserted + LineDirective(nextLine, version) + (source + rest);
}

GLuint CompileShader(GLenum shaderType, const char* source, const char* defines,
                     const char* name) {
    return CompileShaderSource(shaderType, source, defines, name, nullptr);
}

GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const char* defines,
                   const char* vertexName, const char* fragmentName) {
    // Both stages get one version: GLSL ES stages link only with stages of their own version.
    const std::string versionLine = ProgramVersionLine(vertexSource, fragmentSource);
    const GLuint vertexShader =
        CompileShaderSource(GL_VERTEX_SHADER, vertexSource, defines, vertexName, versionLine.c_str());
    if (vertexShader == 0) {
        const GLenum error = glGetError();
        ReportError(-2, "ERROR in load vertex shader! glGetError = %d", static_cast<int>(error));
        return 0;
    }
    const GLuint fragmentShader =
        CompileShaderSource(GL_FRAGMENT_SHADER, fragmentSource, defines, fragmentName, versionLine.c_str());
    if (fragmentShader == 0) {
        const GLenum error = glGetError();
        ReportError(-2, "ERROR in load pixel shader! glGetError = %d", static_cast<int>(error));
        OV_LOGE("ERROR in load pixel shader!");
        glDeleteShader(vertexShader);
        return 0;
    }
    GLuint program = glCreateProgram();
    if (program != 0) {
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != GL_TRUE) {
            GLint logLength = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
            std::vector<char> log(static_cast<size_t>(logLength > 0 ? logLength : 1), '\0');
            if (logLength > 0) glGetProgramInfoLog(program, logLength, nullptr, log.data());
            ReportError(-2, "Could not link program:\n%s", log.data());
            OV_LOGE("Could not link program (vs:%s,fs:%s):\n%s", vertexName ? vertexName : "?",
                    fragmentName ? fragmentName : "?", log.data());
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}

GLuint BuildProgram(const std::string& vertexPath, const std::string& fragmentPath,
                    const char* defines) {
    size_t length = 0;
    std::unique_ptr<char[]> vertexSource;
    if (auto raw = ReadFileBytes(vertexPath, &length)) {
        vertexSource = PrepareShaderSource(raw.get(), length);
    }
    if (!vertexSource) {
        ReportError(-1, "Could not Load byte from %s", vertexPath.c_str());
        return 0;
    }
    std::unique_ptr<char[]> fragmentSource;
    if (auto raw = ReadFileBytes(fragmentPath, &length)) {
        fragmentSource = PrepareShaderSource(raw.get(), length);
    }
    if (!fragmentSource) {
        ReportError(-1, "Could not Load byte from %s", fragmentPath.c_str());
        return 0;
    }
    const GLuint program = LinkProgram(vertexSource.get(), fragmentSource.get(), defines,
                                       vertexPath.c_str(), fragmentPath.c_str());
    if (program == 0) {
        ReportError(-2, "CreateProgram failed! (vs:%s,fs:%s)", vertexPath.c_str(),
                    fragmentPath.c_str());
    }
    return program;
}

GLuint CreateTexture(int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    // The format of the (absent) data picks the storage: BGRA.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    SetLinearClamp(GL_TEXTURE_2D);
    return texture;
}

GLuint CreateTextureEx(const uint8_t* pixels, int width, int height, GLenum format,
                       bool swapRedBlue, bool mipmap) {
    if (!pixels || width <= 0 || height <= 0) {
        ReportError(-2, "CreateTextureEx(): no pixels or bad size %dx%d", width, height);
        return 0;
    }
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this upload's
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) {
        ReportError(-2, "glGenTextures error !");
        return 0;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (format == GL_LUMINANCE) {
        if (width % 4 == 0) {
            UnpackAlignment alignment(4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, pixels);
        } else {
            std::vector<uint8_t> rgba(pixelCount * 4);
            for (size_t i = 0; i < pixelCount; ++i) {
                rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i];
                rgba[i * 4 + 3] = 0;
            }
            UnpackAlignment alignment(4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        }
    } else {
        const bool fourBytes = BytesPerPixel(format) == 4;
        // A BGRA upload gets the internal format GL_RGBA (GL_BGRA is none).
        const GLint internalFormat = format == GL_BGRA ? GL_RGBA : static_cast<GLint>(format);
        UnpackAlignment alignment(1);
        if (swapRedBlue && fourBytes) {
            std::vector<uint8_t> swapped(pixels, pixels + pixelCount * 4);
            for (size_t i = 0; i < pixelCount; ++i) std::swap(swapped[i * 4], swapped[i * 4 + 2]);
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format,
                         GL_UNSIGNED_BYTE, swapped.data());
        } else {
            if (swapRedBlue) {
                OV_LOGW("CreateTextureEx(): red/blue swap refused for format 0x%x (not 4 bytes a pixel)",
                        static_cast<unsigned>(format));
            }
            glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format,
                         GL_UNSIGNED_BYTE, pixels);
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mipmap) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glGenerateMipmap(GL_TEXTURE_2D);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    // The upload can fail (out of memory, a size the driver refuses): no half-made texture.
    const GLenum uploadError = glGetError();
    if (uploadError != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        ReportError(-2, "CreateTextureEx(): the upload of %dx%d pixels failed (GL error 0x%x)", width, height,
                    static_cast<unsigned>(uploadError));
        return 0;
    }
    return texture;
}

void UpdateTexture(GLuint texture, const uint8_t* rgba, int width, int height) {
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackAlignment alignment(4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    SetLinearClamp(GL_TEXTURE_2D);
}

bool ReadTexturePixels(GLuint framebuffer, GLuint texture, int width, int height, GLenum format, uint8_t* pixels) {
    return ReadTextureRect(framebuffer, texture, 0, 0, width, height, format, pixels);
}

bool ReadTextureRect(GLuint framebuffer, GLuint texture, int x, int y, int w, int h, GLenum format,
                     uint8_t* pixels) {
    if (framebuffer == 0 || texture == 0 || x < 0 || y < 0 || w <= 0 || h <= 0 || !pixels) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        GLint packAlignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, format, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    } else {
        OV_LOGE("ReadTextureRect(): texture %u cannot be read back", texture);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    return complete;
}

bool IsSoftwareRenderer() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name(renderer);
    return name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos ||
           name.find("swrast") != std::string::npos;
}

void UpdateSubTexture(GLuint texture, const uint8_t* pixels, int width, int height, GLenum format) {
    UpdateTextureRows(texture, pixels, width, 0, height, format);
}

void UpdateTextureRows(GLuint texture, const uint8_t* pixels, int width, int row, int rows, GLenum format) {
    if (texture == 0) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    UnpackAlignment alignment(4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, width, rows, format, GL_UNSIGNED_BYTE, pixels);
}

namespace {

// Size and internal format of level 0 of a 2D texture.
bool TextureLevel(GLuint texture, GLint* width, GLint* height, GLint* format) {
    if (texture == 0 || !glIsTexture(texture)) return false;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, format);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return true;
}

bool IsRgba8(GLint format) { return format == GL_RGBA || format == GL_RGBA8; }

std::atomic<int> sRefusedCopies{0};

}  // namespace

int RefusedTextureCopies() { return sRefusedCopies.load(); }

bool CopyTextureRect(GLuint source, GLuint target, int width, int height, int x, int y, int w, int h) {
    if (glCopyImageSubData == nullptr || source == 0 || target == 0 || source == target || width <= 0 ||
        height <= 0 || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > width || y + h > height)
        return false;
    GLint sw = 0, sh = 0, sf = 0, tw = 0, th = 0, tf = 0;
    if (!TextureLevel(source, &sw, &sh, &sf) || !TextureLevel(target, &tw, &th, &tf)) return false;
    if (sw != width || sh != height || tw != width || th != height || !IsRgba8(sf) || !IsRgba8(tf)) return false;
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this copy's
    }
    glCopyImageSubData(source, GL_TEXTURE_2D, 0, x, y, 0, target, GL_TEXTURE_2D, 0, x, y, 0, w, h, 1);
    // The driver may still refuse the copy (a texture it finds incomplete, say): nothing is
    // copied then, and the caller takes its drawn road.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        if (sRefusedCopies.fetch_add(1) == 0)
            OV_LOGW("CopyTextureRect(): glCopyImageSubData of texture %u into %u failed (GL error 0x%x); such copies "
                    "are drawn instead",
                    source, target, static_cast<unsigned>(error));
        return false;
    }
    return true;
}

bool TextureSize(GLuint texture, int* width, int* height) {
    GLint w = 0, h = 0, format = 0;
    if (!TextureLevel(texture, &w, &h, &format)) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool CopyTextureTexels(GLuint source, GLuint target, int width, int height) {
    return CopyTextureRect(source, target, width, height, 0, 0, width, height);
}

GLuint CreateCubeTexture(const std::array<std::string, 6>& paths, std::string* problem) {
    const auto refuse = [problem](const std::string& why) -> GLuint {
        if (problem) *problem = why;
        else OV_LOGE("CreateCubeTexture(): %s", why.c_str());
        return 0;
    };
    // All six pictures first: GL takes six square faces of one size (others leave the cube
    // incomplete, read as opaque black, and a non-square face is an error).
    std::array<std::unique_ptr<uint8_t[]>, 6> pixels;
    std::array<CubeFace, 6> faces;
    for (size_t face = 0; face < 6; ++face) {
        int width = 0, height = 0;
        if (!paths[face].empty()) pixels[face] = LoadImagePixels(paths[face], &width, &height);
        faces[face] = {pixels[face] != nullptr, width, height};
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &largest);
    const CubeFaceCheck check = CheckCubeFaces(faces, {}, largest);
    if (check.fault != CubeFaceFault::kNone) return refuse(DescribeCubeFaceFault(check, paths, {}, largest));
    while (glGetError() != GL_NO_ERROR) {  // errors of earlier calls are not this upload's
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return refuse("no texture could be made");
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    UnpackAlignment alignment(4);
    for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, faces[face].width, faces[face].height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, pixels[face].get());
    }
    SetLinearClamp(GL_TEXTURE_CUBE_MAP);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return refuse("the upload of six " + std::to_string(faces[0].width) + "x" + std::to_string(faces[0].height) +
                      " pictures failed (GL error " + std::to_string(error) + ")");
    }
    if (problem) problem->clear();
    return texture;
}

std::unique_ptr<uint8_t[]> LoadImage(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    auto pixels = LoadImagePixels(path, &w, &h);
    if (pixels) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return pixels;
}

std::unique_ptr<uint8_t[]> LoadImageRelative(const std::string& path) {
    return LoadImagePixels("./" + path, nullptr, nullptr);
}

}  // namespace Orvix
