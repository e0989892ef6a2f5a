/*
 * Copies one rectangle of the front texture into a rectangle of the back texture, stretching it
 * when the two differ in size. ReadConfig fills the source and two destinations in frame
 * fractions, Prepare fetches the program, and Render picks a destination for the current render
 * rectangle, converts it to clip space and draws a strip. Prepare must run before Render, which
 * uses the program it stored.
 */
#include "parts/rules/MakeupScissorPart.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/FullFrameCopy.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// Scans into a local array first, so a text such as "0.1,0.2", which yields only two numbers,
// cannot leave the rectangle half changed.
void ReadRect(std::string_view key, const OVPugiAny& value, float rect[4]) {
    float r[4];
    const char* text = value.GetString();
    if (text && std::sscanf(text, "%f,%f,%f,%f", &r[0], &r[1], &r[2], &r[3]) == 4) {
        std::copy(r, r + 4, rect);
        return;
    }
    OV_LOGE("MakeupScissorPart::ReadConfig(): \"%.*s\" \"%s\" is not \"x,y,w,h\"", static_cast<int>(key.size()),
            key.data(), text ? text : "");
}

}  // namespace

// 1080 x 1080 gives 1.0 and the square destination; 720 x 1280 gives 0.5625 and the other one. A
// zero height counts as ratio 0 and so also takes the other one.
const float* MakeupScissorPart::ChooseDestination(float w, float h) const {
    const float a = h != 0.0f ? w / h : 0.0f;
    return (a > 0.99f && a < 1.1f) ? mSquare : mOther;
}

// Builds a new part and copies the configured rectangles by hand, so a new configured field must
// be added here too. mCurrent is left out because Render sets it each time.
std::unique_ptr<MakeupPart> MakeupScissorPart::Clone() const {
    auto copy = std::make_unique<MakeupScissorPart>();
    copy->MakeupPart::operator=(*this);
    std::copy(mSource, mSource + 4, copy->mSource);
    std::copy(mSquare, mSquare + 4, copy->mSquare);
    std::copy(mOther, mOther + 4, copy->mOther);
    copy->Prepare();
    return copy;
}

bool MakeupScissorPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        if (it->first == "Src") ReadRect(it->first, it->second, mSource);
        else if (it->first == "Dst_43_169") ReadRect(it->first, it->second, mOther);
        else if (it->first == "Dst_11") ReadRect(it->first, it->second, mSquare);
    }
    return ok;
}

void MakeupScissorPart::Prepare() {
    MakeupPart::Prepare();
    mProgram = PooledProgram(2);
}

void MakeupScissorPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target) return;
    if (!BindTargetTexture(target->FrameBuffer(), target->BackTexture()))
        OV_LOGE("MakeupScissorPart : bind fbo fail");
    const auto state = GlobalStateService::getInstance();
    RectF r = state->renderRect;
    // An empty render rectangle takes the size of the whole frame; only the aspect of this size
    // matters below.
    if (r.width == 0.0f || r.height == 0.0f) r = RectF{r.x, r.y, state->frameRect.width, state->frameRect.height};
    const float* d = ChooseDestination(r.width, r.height);
    std::copy(d, d + 4, mCurrent);
    const float* s = mSource;
    const float D[4] = {mCurrent[0], mCurrent[1], mCurrent[2], mCurrent[3]};
    // Maps 0..1 to clip space with 2 * v - 1: a destination of 0,0,0.5,0.5 spans -1 to 0 on both
    // axes. The corners run up the left edge, then up the right one, and the texture coordinates
    // must keep that order.
    const float positions[8] = {2 * D[0] - 1, 2 * D[1] - 1, 2 * D[0] - 1, 2 * (D[1] + D[3]) - 1,
                                2 * (D[0] + D[2]) - 1, 2 * D[1] - 1, 2 * (D[0] + D[2]) - 1, 2 * (D[1] + D[3]) - 1};
    const float texcoords[8] = {s[0], s[1], s[0], s[1] + s[3], s[0] + s[2], s[1], s[0] + s[2], s[1] + s[3]};
    glViewport(0, 0, target->Width(), target->Height());
    glDisable(GL_BLEND);
    DrawBaseTextureStrip(mProgram, target->FrontTexture(), positions, texcoords);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The quad spans the full frame rather than the destination rectangle. Its size falls back to
    // the target's when the face reports none.
    if (face) {
        const int fw = face->FrameWidth() > 0 ? face->FrameWidth() : target->Width();
        const int fh = face->FrameHeight() > 0 ? face->FrameHeight() : target->Height();
        const float full[4] = {0.0f, 0.0f, static_cast<float>(fw), static_cast<float>(fh)};
        BuildQuad(face, full);
    }
}

}  // namespace Orvix
