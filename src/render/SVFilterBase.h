#pragma once
// SVFilterBase: one GPU pass, the base of every filter, mask pass and mesh object.
//
// Inputs:  up to three source textures (slot 0 sets the pass size), ten extra input
//          textures (index 2 is the mask), ten material textures owned by the pass.
// Output:  the pass's own RGBA texture of the source-0 size, or the borrowed target
//          texture when both SetTargetFrameBuffer and SetTargetTexture are given.
// Program: preset type 0 of the global pool ("OVFilter_Base": attributes "position" and
//          "texcoord", uniform "mvpMatrix", sampler "texture" on unit 0), borrowed. A
//          program may leave out "texcoord" and name its source sampler otherwise.
// Colour fields for derived passes: opacity (default 1.0), colour RGBA (0), brightness (0).
//
// Driving a pass:  Initialize() once with the context current; per frame BindSource()
// for each input, then FilterToFBO(), whose result is the output texture (0 after a
// logged failure). Positions are pixels of the target with the origin at the lower
// left (orthographic projection 0..width, 0..height); the quad maps texcoord (0, 0) to
// pixel (0, 0), so the output keeps the rows of the source in memory order and
// ReadPixels returns them in that order (row 0 = texture row 0 = top row of a picture
// loaded from a file).
//
// The output is made lazily and remade after a size change of source 0. A pass whose
// target changes hands out the texture it actually drew into: the target texture while
// a target is set, its own texture otherwise.
//
// Derived passes most often override Initialize (take another program, preferably with
// TakeProgram so a destroyed pool is noticed) and BindTexture (bind more inputs and set
// their uniforms).
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <string>

namespace Orvix {

class CGLProgram;

class SVFilterBase {
public:
    static constexpr int kSourceCount = 3;
    static constexpr int kExtraCount = 10;
    static constexpr int kMaterialCount = 10;
    static constexpr int kMaskIndex = 2;

    SVFilterBase();
    virtual ~SVFilterBase();
    SVFilterBase(const SVFilterBase&) = delete;
    SVFilterBase& operator=(const SVFilterBase&) = delete;

    virtual void SetMipmap(bool mipmap) { mMipmap = mipmap; }
    // Releases everything, then takes the program of preset type 0 from the global pool.
    virtual void Initialize();
    // Texture 0 or a slot outside 0..2 is refused (logged). A new size for slot 0 drops
    // the output texture.
    virtual void BindSource(GLuint texture, int width, int height, int slot);
    virtual void SetMaskTexture(GLuint texture) { mExtraInputs[kMaskIndex] = texture; }
    // Makes the pass's own mask from 8-bit luminance rows and uses it as the mask.
    virtual void LoadMaskData(const uint8_t* luminance, int width, int height);
    virtual bool HasMask() const { return mHasMask; }
    virtual void SetExtraTexture(GLuint texture, int index);
    virtual int GetFilterType() const { return -1; }
    // The quad pass; returns the output texture or 0 ("No texture", "bin fbo fail").
    virtual GLuint FilterToFBO();
    // Runs the pass, then draws its output with the caller's matrix and vertices into
    // the view's frame buffer (viewport viewWidth x viewHeight).
    virtual void RenderToScreen(const float* mvp, const float* positions, const float* texcoords,
                                int viewWidth, int viewHeight);
    // Draws source 0 the same way without running the pass.
    virtual void RenderSourceToScreen(const float* mvp, const float* positions,
                                      const float* texcoords, int viewWidth, int viewHeight);
    virtual void UseProgram();
    // The whole output as RGBA rows, row 0 first (width x height x 4 bytes).
    virtual bool ReadPixels(uint8_t* out);
    // A rectangle of the output (x, y from row 0 / column 0), w x h x 4 bytes.
    virtual bool ReadPixelsRect(int x, int y, int w, int h, uint8_t* out);
    virtual void UpdateOutputSubImage(const uint8_t* rgba, int x, int y, int w, int h);
    virtual void UpdateSourceSubImage(const uint8_t* rgba, int x, int y, int w, int h, int slot);
    // Frees the pass's GL objects (the program belongs to the pool).
    virtual void Release();
    // Base: source 0 on unit 0, "texture" = 0 when the program has that sampler (any other
    // sampler left unset reads unit 0 too); "Not initialized!" without a program.
    virtual void BindTexture();
    // Binds the render target (the borrowed target or the own frame buffer and texture).
    virtual bool CreateFrameBuffer();
    // Binds the view's frame buffer (and render buffer 0) and flushes.
    virtual void UnbindFrameBuffer();
    virtual void LoadMaterialFile(const char* path, int slot);
    virtual void LoadMaterialData(const uint8_t* pixels, int width, int height, int slot,
                                  GLenum format);
    // The pass drawn through an indexed triangle mesh (16-bit indices). The second and
    // fourth arrays are for derived passes; the base ignores them.
    virtual GLuint FilterToFBOMesh(const float* positions, const float* coordinates,
                                   const float* texcoords, const float* coordinates2,
                                   int indexCount, const GLushort* indices);
    // The quad pass with the caller's four positions (strip order) and texture
    // coordinates (null: (0, 0), (1, 0), (0, 1), (1, 1)).
    virtual GLuint FilterToFBOWithTexCoords(const float* positions, const float* texcoords);
    // A coloured 3D mesh through the pass's own program and inputs (BindTexture), back
    // faces culled and depth tested against a depth buffer of the pass size (cleared
    // first; the colour already in the output stays outside the mesh). mvp: 16 floats,
    // row-major, taking positions (3 floats a vertex) to clip space; uvs: 2 floats a
    // vertex; 16-bit triangle indices. Sets "mixColor" (and "vMixColor" where the program
    // has it) = (r, g, b, a x opacity), "mvpMatrix", "textureSize" = (1 / width,
    // 1 / height), attributes "vPosition" and "vUV", and, where the program reads it,
    // "vSrcUV" = where each vertex lands over the pass size. Returns the output texture or
    // 0 ("bin fbo fail").
    GLuint FilterMixColor(const float* mvp, const float* positions, const float* uvs,
                          const GLushort* indices, int indexCount);

    void SetTargetFrameBuffer(GLuint framebuffer) { mTargetFrameBuffer = framebuffer; }
    void SetTargetTexture(GLuint texture) { mTargetTexture = texture; }
    // The own frame buffer when there is one, else the target frame buffer.
    GLuint GetFrameBuffer() const { return m_FilterFrameBuffer ? m_FilterFrameBuffer : mTargetFrameBuffer; }

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    GLuint Source(int slot) const;
    GLuint ExtraTexture(int index) const;
    GLuint Material(int slot) const;
    // The texture the last draw went into (target texture when a target is set).
    GLuint OutputTexture() const;
    CGLProgram* Program() const { return mProgram; }

    void SetOpacity(float opacity) { mOpacity = opacity; }
    float Opacity() const { return mOpacity; }
    void SetColor(float r, float g, float b, float a) { mColor = {r, g, b, a}; }
    const std::array<float, 4>& Color() const { return mColor; }
    void SetBrightness(float brightness) { mBrightness = brightness; }
    float Brightness() const { return mBrightness; }

protected:
    bool UsesTarget() const { return mTargetFrameBuffer != 0 && mTargetTexture != 0; }
    // Whether the pass's program failed to build (logged the first time for this pass).
    bool ProgramUnbuilt(const char* caller);
    // Takes a program from the global pool and remembers which pool lent it.
    CGLProgram* TakeProgram(int type, const std::string& defines = std::string());
    // False (and the program pointer dropped, logged once) when the pool that lent the
    // program has been destroyed since: the pass must be initialised again.
    bool ProgramPoolAlive();
    // Uploads the orthographic projection for width x height to "mvpMatrix".
    void SetProjection(int width, int height);
    // Shared draw road: checks, target, viewport, program, BindTexture, projection,
    // then draw() with "position"/"texcoord" set by it; returns the output or 0.
    template <typename Draw>
    GLuint RunPass(const char* caller, Draw draw);
    // Attaches the pass's depth render buffer (made once, storage of the pass size in the
    // given format, remade when either changes) to the bound frame buffer; false (logged)
    // when the frame buffer is then incomplete.
    bool AttachDepthBuffer(GLenum format = GL_DEPTH_COMPONENT16);
    // Takes the depth render buffer off the bound frame buffer again.
    void DetachDepthBuffer();
    GLuint DepthBuffer() const { return mDepthRenderbuffer; }
    // Start of a depth-tested mesh draw: program checked, target bound with the depth
    // buffer, viewport, program in use, back faces culled, depth test on and cleared,
    // no vertex buffer bound. False (logged "Not initialized!" or "bin fbo fail") otherwise.
    bool BeginDepthTestedDraw();
    // End of it: depth buffer off the frame buffer, target unbound, culling and depth
    // test off.
    void EndDepthTestedDraw();
    // Draws texture with the pool's type-0 program, the caller's matrix and vertices.
    void DrawTextureToView(GLuint texture, const float* mvp, const float* positions,
                           const float* texcoords, int viewWidth, int viewHeight);

    std::array<GLuint, kSourceCount> mSources{};
    std::array<GLuint, kExtraCount> mExtraInputs{};
    std::array<GLuint, kMaterialCount> mMaterials{};  // owned
    CGLProgram* mProgram = nullptr;                   // borrowed from the pool
    uint64_t mProgramPoolId = 0;                      // the pool that lent mProgram
    int mWidth = 0;
    int mHeight = 0;
    GLuint m_FilterFrameBuffer = 0;  // owned
    GLuint m_CompyTexture = 0;       // owned output
    GLuint mTargetFrameBuffer = 0;   // borrowed
    GLuint mTargetTexture = 0;       // borrowed
    GLuint mOwnMask = 0;             // owned
    GLuint mDepthRenderbuffer = 0;   // owned render buffer of the depth-tested draws
    int mDepthStorage[3] = {0, 0, 0};  // width, height and format of its storage
    bool mHasMask = false;
    float mOpacity = 1.0f;
    std::array<float, 4> mColor{};
    bool mMipmap = false;
    bool mUnbuiltTold = false;  // the program that was not built has been logged
    float mBrightness = 0.0f;
};

}  // namespace Orvix
