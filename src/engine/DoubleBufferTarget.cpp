/*
 * Puts the GL double buffer behind the render-target interface, mostly by plain forwarding. Both
 * ways of initialising meet in Start and differ in whether the back texture is filled at once or
 * left for a later FillBackFromSource.
 */
#include "engine/DoubleBufferTarget.h"

#include "platform/Log.h"
#include "render/GLProgramPool.h"

namespace Orvix {

void DoubleBufferTarget::InitFromSource(uint32_t inputTexture, uint32_t outputTexture,
                                        int32_t width, int32_t height, bool borrowInput) {
    Start(inputTexture, outputTexture, width, height, borrowInput, true);
}

void DoubleBufferTarget::InitFrontFromSource(uint32_t inputTexture, uint32_t outputTexture, int32_t width,
                                             int32_t height, bool borrowInput) {
    Start(inputTexture, outputTexture, width, height, borrowInput, false);
}

void DoubleBufferTarget::Start(uint32_t inputTexture, uint32_t outputTexture, int32_t width, int32_t height,
                               bool borrowInput, bool fillBack) {
    // glGetError returns and clears a recorded error, so one left by earlier GL work is logged
    // here instead of surfacing in a later check. Initialisation goes on regardless.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) OV_LOGE("glerror = %d", static_cast<int>(error));
    mBuffer.InitFromSource(inputTexture, outputTexture, width, height, borrowInput, fillBack);
}

void DoubleBufferTarget::FillBackFromSource() { mBuffer.FillBackFromSource(); }

void DoubleBufferTarget::DrawElements(const float* positions, const float* texCoords,
                                      int32_t indexCount, const uint16_t* indices) {
    mBuffer.DrawElements(positions, texCoords, indexCount, indices);
}

// Argument order matters: the back texture is the source and the front one the destination.
void DoubleBufferTarget::DrawArrays() { mBuffer.DrawArrays(mBuffer.BackTexture(), mBuffer.FrontTexture()); }

// Does nothing when there is no pool to ask.
void DoubleBufferTarget::PreloadPrograms() {
    if (CGLProgramPool* pool = CGLProgramPool::GetProgramPool()) pool->PreloadPrograms();
}

}  // namespace Orvix
