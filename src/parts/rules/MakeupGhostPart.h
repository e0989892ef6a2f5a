#pragma once
// MakeupGhostPart ("Ghost", type code 23): a trail of after-images. Every frame the
// current picture is mixed with the part's previous output and graded through a colour
// lookup table; the result is kept for the next frame.
//
// Inputs:  the frame so far (front texture), the previous output, the lookup table.
// Output:  the whole back texture; a full-frame quad. Shader "Shaders/ghost.fs" (with
//          "BIG_LUT" for a 64-level table): out = LUT(mix(this, last, 0.5 x last.a)),
//          so the first frame after a (re)start is the graded picture alone.
// Keys (after the base part's): "LutPath" lookup image (16 levels: 64 x 64, 4 x 4 tiles
//   of 16 x 16; 64 levels: 512 x 512, 8 x 8 tiles of 64 x 64; tile n = blue level n at
//   column n % tiles, row n / tiles; red along the tile's columns, green along its rows),
//   "LutSize" 16 or 64 (others logged "unsupported lut size", previous kept).
// Example:
//   <dict><key>Type</key><string>Ghost</string><key>LutPath</key><string>lut.png</string>
//   <key>LutSize</key><string>16</string></dict>
// The previous output is re-created (emptied) when the frame size changes. GL thread.
#include <GL/glew.h>

#include <memory>
#include <string>

#include "engine/MakeupPart.h"

namespace Orvix {

class CGLProgram;

class MakeupGhostPart : public MakeupPart {
public:
    MakeupGhostPart() { mTypeCode = kPartTypeGhost; }
    ~MakeupGhostPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    // 16 or 64; others logged, the size kept.
    bool SetLutSize(int size);
    int LutSize() const { return mLutSize; }
    const std::string& LutPath() const { return mLutPath; }
    GLuint LastFrameTexture() const { return mLastFrame; }
    CGLProgram* GhostProgram() const { return mGhostProgram; }

private:
    MakeupGhostPart(const MakeupGhostPart&) = default;
    void Release();

    CGLProgram* mGhostProgram = nullptr;  // owned
    CGLProgram* mCopyProgram = nullptr;   // from the pool
    std::string mLutPath;
    GLuint mLutTexture = 0;  // owned
    GLuint mLastFrame = 0;   // owned
    int mLastWidth = 0;
    int mLastHeight = 0;
    int mLutSize = 16;
    GLuint mFramebuffer = 0;  // owned
};

}  // namespace Orvix
