#pragma once
// The suit's render target on the GL double buffer (library ov_engine_gl).
//
// Front texture: the picture so far; back texture: what a pass or part writes through
// FrameBuffer(). DrawElements lays the back texture onto the front inside a mesh;
// DrawArrays copies the whole back texture into the front. Programs come from the
// installed program pool. GL thread only.
#include "engine/SuitRenderTarget.h"
#include "render/DoubleBuffer.h"

namespace Orvix {

class DoubleBufferTarget : public SuitRenderTarget {
public:
    DoubleBufferTarget() = default;

    void InitFromSource(uint32_t inputTexture, uint32_t outputTexture, int32_t width,
                        int32_t height, bool borrowInput) override;
    void InitFrontFromSource(uint32_t inputTexture, uint32_t outputTexture, int32_t width, int32_t height,
                             bool borrowInput) override;
    void FillBackFromSource() override;
    void DrawElements(const float* positions, const float* texCoords, int32_t indexCount,
                      const uint16_t* indices) override;
    void DrawArrays() override;
    bool SwapFrontBack() override { return mBuffer.SwapFrontBack(); }
    void FillBackFromFront() override { mBuffer.FillBackFromFront(); }
    // Preloads the installed pool's programs (logged when no pool is installed).
    void PreloadPrograms() override;

    uint32_t FrontTexture() const override { return mBuffer.FrontTexture(); }
    uint32_t BackTexture() const override { return mBuffer.BackTexture(); }
    uint32_t FrameBuffer() const override { return mBuffer.FrameBuffer(); }
    int32_t Width() const override { return mBuffer.Width(); }
    int32_t Height() const override { return mBuffer.Height(); }

    DoubleBuffer& Buffer() { return mBuffer; }

private:
    void Start(uint32_t inputTexture, uint32_t outputTexture, int32_t width, int32_t height, bool borrowInput,
               bool fillBack);
    DoubleBuffer mBuffer;
};

}  // namespace Orvix
