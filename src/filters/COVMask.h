#pragma once
// COVMask: brush stamps on a mask texture, the base of the select and clear brushes.
//
// Inputs:  the base mask texture (source 0, RGBA; its size is the pass size), the brush
//          image (source 1, any size; strength = red x alpha) and a target texture of the
//          base's size that the stamp is drawn into.
// Output:  the stamp is drawn at the brush point into the target texture (through the
//          pass's own temporary frame buffer) and the touched square is copied back into
//          the base texture, so repeated stamps accumulate in the base.
// Program: made by InitMaskProgram of the derived brush from its own shader pair
//          (attributes "position" and "texCoord_mask", "mvpMatrix", samplers
//          "s_texture_base" on unit 0 and "s_texture_mask" on unit 1); owned.
// Parameters: SetMaskScale(scale, mask width, mask height) sizes the brush quad: half
//          extents = image size x scale / mask size (image size = the pass size, 480 x 480
//          until a base has been bound). Points are pixels with the origin at the lower
//          left; the top row of the brush image lands on the top edge of the quad.
//
//   COVMaskSelect brush;                     // GL context current, program pool installed
//   brush.InitMaskProgram();
//   brush.BindSource(mask, w, h, 0);         // records the image size
//   brush.SetMaskScale(20.0f, w, h);         // a 40 x 40 brush
//   brush.DrawMask(x, y, w, h, mask, scratch, brushImage);
//
// GL thread only.
#include <GL/glew.h>

#include <array>
#include <memory>

#include "nuvik/Matrix4.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class CGLProgram;

class COVMask : public SVFilterBase {
public:
    static constexpr int kDefaultImageSize = 480;

    COVMask();
    ~COVMask() override;

    // Same as InitMaskProgram: a brush never draws with the pool's base program.
    void Initialize() override;
    // Unit 0 "s_texture_base" = source 0, unit 1 "s_texture_mask" = source 1.
    void BindTexture() override;

    // Makes the brush program and the temporary frame buffer and sets the brush texture
    // coordinates. The base class has no program: false. False (logged) when the program
    // cannot be built or the frame buffer made ("m_tempFrameBuffer == 0").
    virtual bool InitMaskProgram();

    // One stamp at (x, y) into a base of width x height, drawn into targetTexture and
    // copied back into baseTexture over the brush square (kept inside the image). Logs
    // "No texture" without a base and "bin fbo fail" when the frame buffer cannot be
    // bound; then nothing is drawn.
    void DrawMask(int x, int y, int width, int height, GLuint baseTexture, GLuint targetTexture,
                  GLuint maskTexture);
    // Stamps again with the sources, target and point of the last DrawMask (the three
    // texture arguments are not read), then copies back the square of side 2 x radius
    // centred at (x, y) from the middle of the image, kept inside the image. Returns the
    // texture drawn into, 0 after a logged failure.
    GLuint DrawMaskEx(GLuint baseTexture, GLuint targetTexture, GLuint maskTexture, int x, int y,
                      float radius);
    // Half extents = image size x scale / mask size; mask sizes of 0 or less are refused
    // (logged) and the brush stays as it was.
    void SetMaskScale(float scale, int maskWidth, int maskHeight);

    float HalfWidth() const { return mHalfWidth; }
    float HalfHeight() const { return mHalfHeight; }
    // (-hw, hh), (hw, hh), (-hw, -hh), (hw, -hh)
    const std::array<float, 8>& Corners() const { return mCorners; }
    // (0, 0), (1, 0), (0, 1), (1, 1) once InitMaskProgram has run.
    const std::array<float, 8>& MaskCoordinates() const { return mMaskCoordinates; }
    GLuint TempFrameBuffer() const { return mTempFrameBuffer; }

protected:
    // The shared work of the derived InitMaskProgram.
    bool MakeMaskProgram(int type, const char* vertexPath, const char* fragmentPath);

private:
    void RebuildProjection();
    // Viewport, program, textures, matrix, quad; the frame buffer must be bound.
    void DrawStamp(const nuvik::Matrix4& stamp);
    // Copies the square (x0, y0, w, h), kept inside the image, from the bound frame
    // buffer into source 0.
    void CopyBack(int x0, int y0, int w, int h);
    // The checks before a stamp; false (logged) when nothing can be drawn.
    bool BeginStamp();

    float mHalfWidth = 0.0f;
    float mHalfHeight = 0.0f;
    std::array<float, 8> mCorners{};
    std::array<float, 8> mMaskCoordinates{};
    nuvik::Matrix4 mProjection;
    nuvik::Matrix4 mStamp;
    GLuint mTempFrameBuffer = 0;  // owned
    std::unique_ptr<CGLProgram> mMaskProgram;
};

}  // namespace Orvix
