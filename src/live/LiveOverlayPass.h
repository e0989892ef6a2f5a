#pragma once
// LiveOverlayPass: the live view's overlay of tracked faces.
//
// Input:  source 0, the uploaded frame (BindSource).
// Output: its own RGBA texture of the source size: CopySourceToFBO copies the frame into
//         it; DrawPoints and DrawLineStrip then draw marks over it in the draw colour.
// Coordinates are frame pixels (x right, y down from the top row), the same as the
// landmarks of the face tracker. Point size and line width are the GL state the caller
// sets (glPointSize, glLineWidth).
// Program: the base copy program of the pool for the copy, a flat-colour program of its
// own for the marks (built by Initialize, deleted by Release).
#include <GL/glew.h>

#include <cstdint>

#include "render/SVFilterBase.h"

namespace Orvix {

class LiveOverlayPass : public SVFilterBase {
public:
    LiveOverlayPass() = default;
    ~LiveOverlayPass() override;

    void Initialize() override;
    void Release() override;

    // The frame copied into the pass's texture; returns that texture (0 after a logged failure).
    GLuint CopySourceToFBO() { return FilterToFBO(); }
    void SetDrawColor(float r, float g, float b) {
        mDrawColor[0] = r;
        mDrawColor[1] = g;
        mDrawColor[2] = b;
    }
    // count points, x and y pairs in frame pixels.
    void DrawPoints(const float* points, int count);
    // A line strip through points[indices[k]] (x, y pairs), indexCount indices.
    void DrawLineStrip(const float* points, int indexCount, const uint16_t* indices);

private:
    bool BeginMarks();
    void EndMarks();

    GLuint mMarkProgram = 0;  // owned
    GLint mMarkMatrix = -1;
    GLint mMarkColor = -1;
    GLint mMarkPosition = -1;
    float mDrawColor[3] = {0.0f, 1.0f, 0.0f};
};

}  // namespace Orvix
