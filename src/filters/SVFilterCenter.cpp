/*
 * Scales a picture to fit the pass size without distortion and draws it centred on black. No
 * Initialize call is needed, because the draw takes its program itself; sources and size must be
 * bound beforehand. Arguments, source and program are checked before the frame buffer is set up.
 */
#include "filters/SVFilterCenter.h"

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

GLuint SVFilterCenter::FilterCenterToFBO(int nWidth, int nHeight) {
    if (nWidth <= 0 || nHeight <= 0) {
        OV_LOGE("SVFilterCenter::FilterCenterToFBO: parameters error !(nWidth = %d , nHeight = %d)", nWidth,
                nHeight);
        return 0;
    }
    if (mSources[0] == 0) {
        OV_LOGE("SVFilterCenter::FilterCenterToFBO: no texture !");
        return 0;
    }
    // A program taken from a pool that no longer exists cannot be used, so it is taken again.
    if (!mProgram || !ProgramPoolAlive()) mProgram = TakeProgram(0);
    if (!mProgram || mProgram->Program() == 0) {
        OV_LOGE("SVFilterCenter::FilterCenterToFBO: Not initialized!");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("SVFilterCenter::FilterCenterToFBO: bin fbo fail !");
        UnbindFrameBuffer();
        return 0;
    }
    const float W = float(mWidth), H = float(mHeight);
    float dw = W;
    // A 720 x 1280 picture in a 1280 x 720 target first gets a height of about 2276, which is too
    // tall. It becomes 405 x 720, starting at x0 = 437.5 and y0 = 0.
    float dh = W / float(nWidth) * float(nHeight);
    if (dh > H) {
        dw = W * H / dh;
        dh = H;
    }
    const float x0 = (W - dw) * 0.5f, y0 = (H - dh) * 0.5f;

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glViewport(0, 0, mWidth, mHeight);
    // The quad covers the picture alone, so this clear is what paints the bars.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(mProgram->Program());
    BindTexture();
    SetProjection(mWidth, mHeight);
    const float positions[8] = {x0, y0 + dh, x0 + dw, y0 + dh, x0, y0, x0 + dw, y0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
