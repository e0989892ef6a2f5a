#pragma once
// SVFilterPoint: draws points and line strips in one colour over what its target holds
// (landmark display of the point part and the tools).
//
// Inputs:  source 0 (sets the pass size; read only by CopySourceToFBO).
// Output:  the borrowed target texture when SetTargetFrameBuffer and SetTargetTexture are
//          both given, else the pass's own texture. The point and line draws never clear
//          the target and never copy source 0: the marks land on its previous content.
// Colour:  SetDrawColor(r, g, b) in 0..1, (0, 0, 0) after Initialize; written opaque.
// Geometry: x, y float pairs in target pixels, y = texture row (frame pixels of the face
//          tracker); points are 3 pixels wide (OVFilter_Point.vs).
// Program: pool type 1 (OVFilter_Point.vs/.fs): attribute "position", uniforms
//          "mvpMatrix", "drawColor". The copy uses pool type 0 (Base).
// Errors:  "bin fbo fail" when the target cannot be bound, "Not initialized!" without a
//          program, bad arguments logged; each returns 0.
#include <GL/glew.h>

#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class SVFilterPoint : public SVFilterBase {
public:
    static constexpr int kProgramType = 1;

    // Takes pool program 1; colour (0, 0, 0).
    void Initialize() override;

    void SetDrawColor(float r, float g, float b) {
        mDrawColor[0] = r;
        mDrawColor[1] = g;
        mDrawColor[2] = b;
    }
    const float* DrawColor() const { return mDrawColor; }

    // Copies source 0 into the pass's own texture; with a target set nothing is drawn.
    // Returns the output texture (the target texture when there is no own texture).
    GLuint CopySourceToFBO();
    // count points (x, y pairs).
    GLuint DrawPoints(const float* points, int count);
    // indexCount 16-bit indices into points, drawn as points or as one line strip.
    GLuint DrawIndexedPoints(const float* points, int indexCount, const uint16_t* indices);
    GLuint DrawLineStrip(const float* points, int indexCount, const uint16_t* indices);

private:
    GLuint DrawMarks(const char* caller, const float* points, int count, GLenum mode,
                     const uint16_t* indices);
    GLuint Result() const;

    float mDrawColor[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace Orvix
