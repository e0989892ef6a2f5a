// The lip routine: plain colour with a soft or sharper edge (operations 0, 1), a glossy
// finish with a highlight (2), and a finish that flattens the lips' own highlights (3).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "nuvik/MaskFill.h"
#include "nuvik/SFDSP.h"
#include "photo/render/LipImageOps.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Paints the lips of the current face through a mask cut to the lip box. Operations 0 and 1 only
// blur that mask and draw the mesh. Operations 2 and 3 also read the box back from the GPU, change
// its pixels on the CPU and upload them as the filter's source before drawing. Shine is looked for
// in the photo as opened, while the colours to change come from the front texture with the makeup
// so far.
int BlurRadius(int height, float factor) {
    // The radius grows with the lip box and stays within 1 to 25: a height of 210 gives 16 at
    // factor 0.08 and 6 at 0.03, while 400 at 0.08 would be 32 and is cut to 25.
    const float r = std::min(std::max(height * factor, 1.0f), 25.0f);
    return std::max(1, static_cast<int>(r));
}

}  // namespace

void MultiFaceMakeupRenderer::LipRoutine(MakeupStaticPart& part, GLuint photoTexture) {
    const int op = part.Operation();
    // An unknown operation, a part without a pass or a face without landmarks draws nothing.
    if (op < 0 || op > 3) return;
    SVFilterBase* filter = part.MainPass();
    if (!filter || !mFaceMask.CurrentLandmarks()) return;
    DoubleBuffer& db = mTarget->Buffer();
    if (op == 0 || op == 1) {
        MaskBox box;
        MaskBytes mask = mFaceMask.CalcLipMask(box, mFaceMask.CalcMouthRatio());
        if (!mask || box.width <= 0 || box.height <= 0) return;
        nuvik::SFDSP::BlurOneChannel(mask.get(), box.width, box.height,
                                     BlurRadius(box.height, op == 0 ? 0.08f : 0.03f));
        LoadCutOutMask(filter, mask.get(), box.width, box.height);
        PreparePartMesh(part);
        // Gets the same box that sized the mask, so mesh and mask agree on where the lips are.
        CutOutCoords(box.left, box.top, box.width, box.height);
        DrawMesh(filter);
        return;
    }
    PreparePartMesh(part);
    MaskBox box;
    MaskBytes lip = mFaceMask.CalcLipMask(box, mFaceMask.CalcMouthRatio());
    if (!lip || box.width <= 0 || box.height <= 0) return;
    const int x0 = box.left, y0 = box.top, w = box.width, h = box.height;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> a(n * 4), b, highlight(n, 0);
    // Reads the lip box of the picture so far, or of the photo as opened.
    auto readBox = [&](GLuint texture, uint8_t* out) {
        // The filter reads from its target texture, so the target is switched for the read. It
        // must go back to the back texture even when the read fails, or later draws would land in
        // the texture just read.
        filter->SetTargetTexture(texture);
        const bool ok = filter->ReadPixelsRect(x0, y0, w, h, out);
        filter->SetTargetTexture(db.BackTexture());
        return ok;
    };
    if (op == 2) {
        std::vector<uint8_t> soft(lip.get(), lip.get() + n);
        nuvik::SFDSP::BlurOneChannel(soft.data(), w, h, BlurRadius(h, 0.08f));
        if (!readBox(db.FrontTexture(), a.data())) return;
        b = a;
        LipImageOps::SurfaceBlur(b.data(), w, h, 10, 10);
        LipImageOps::ImageMix(a.data(), b.data(), w, h, 70, soft.data());
        // The smoothed lips replace the box in the filter's source, so the colour goes on top of
        // them.
        filter->UpdateSourceSubImage(b.data(), x0, y0, w, h, 0);
        LoadCutOutMask(filter, soft.data(), w, h);
        MaskBytes interior = mFaceMask.FillPolygon8(x0, y0, w, h);
        if (interior) nuvik::ExpansionErosionBinary(interior.get(), w, h, 4, false);
        // Reuses a for the untouched photo, so that makeup already applied is not taken for shine.
        // The mix above has to be finished with a by now.
        if (!readBox(photoTexture, a.data())) return;
        LipImageOps::ShadowHighlightMap(a.data(), w, h, interior.get(), highlight.data());
        mFaceMask.CalcRotatedRegionMask(
            highlight.data(), w, h,
            mFaceMask.GetReferenceOffsets(part.MUType(), op) + 1.5707963f);
        CutOutCoords(x0, y0, w, h);
        if (mMesh.indexCount <= 0) return;
        // Drawn directly here, because the result has to be read from the back texture and
        // lightened before db.DrawElements runs.
        filter->FilterToFBOMesh(&mMesh.positions[0].x, &mMesh.normalised[0].x,
                                &mMesh.material[0].x, &mMesh.mask[0].x, mMesh.indexCount,
                                mMesh.indices.data());
        // The highlight, lightened towards white by up to 80 % of the makeup alpha.
        std::vector<uint8_t> c(n * 4);
        if (readBox(db.BackTexture(), c.data())) {
            const int k = static_cast<int>(mCurrentAlpha * 0.8);
            for (size_t i = 0; i < n; ++i) {
                // With alpha 100, k is 80; a full highlight of 255 gives amount 80, and a channel
                // of 150 becomes (150 * 20 + 255 * 80) / 100 = 234.
                const int amount = highlight[i] * k / 255;
                for (int ch = 0; ch < 3; ++ch)
                    c[i * 4 + ch] =
                        static_cast<uint8_t>((c[i * 4 + ch] * (100 - amount) + 255 * amount) / 100);
            }
            filter->UpdateOutputSubImage(c.data(), x0, y0, w, h);
        }
        db.DrawElements(&mMesh.positions[0].x, &mMesh.normalised[0].x, mMesh.indexCount,
                        mMesh.indices.data());
        return;
    }
    // Operation 3.
    {
        std::vector<uint8_t> soft(lip.get(), lip.get() + n);
        nuvik::SFDSP::BlurOneChannel(soft.data(), w, h, BlurRadius(h, 0.03f));
        LoadCutOutMask(filter, soft.data(), w, h);
    }
    if (!readBox(photoTexture, a.data())) return;
    std::vector<uint8_t> m(lip.get(), lip.get() + n);
    nuvik::ExpansionErosionBinary(m.data(), w, h, 5, false);
    LipImageOps::ShadowHighlightMap(a.data(), w, h, m.data(), highlight.data());
    if (!readBox(db.FrontTexture(), a.data())) return;
    // Keeps the unflattened pixels, which the mix below needs beside the flattened ones.
    const std::vector<uint8_t> before = a;
    long sum[3] = {0, 0, 0}, count = 0;
    for (size_t i = 0; i < n; ++i) {
        // Averages only pixels well inside the lip mask and free of highlight, so the mean is the
        // plain lip colour without shine.
        if (m[i] <= 200 || highlight[i] != 0) continue;
        for (int ch = 0; ch < 3; ++ch) sum[ch] += a[i * 4 + ch];
        ++count;
    }
    uint8_t mean[3] = {0, 0, 0};
    // With no such pixel the mean is black, and the division by zero is avoided.
    for (int ch = 0; ch < 3; ++ch) mean[ch] = count ? static_cast<uint8_t>(sum[ch] / count) : 0;
    LipImageOps::GradientCloneFlat(a.data(), w, h, highlight.data(), 200);
    std::vector<uint8_t> mixed = a;
    LipImageOps::ImageMix(before.data(), mixed.data(), w, h, 100, m.data());
    std::vector<uint8_t> blurred = highlight;
    nuvik::SFDSP::BlurOneChannel(blurred.data(), w, h, 4);
    std::vector<uint8_t> f(n * 4);
    for (size_t i = 0; i < n; ++i) {
        // The mean gets at most about a tenth of the weight: blurred 255 gives t = 25 and u = 230,
        // so a channel of 200 with mean 120 becomes (46000 + 3000) / 255 = 192.
        const int t = static_cast<int>(blurred[i] * 0.1f), u = 255 - t;
        for (int ch = 0; ch < 3; ++ch)
            f[i * 4 + ch] = static_cast<uint8_t>((mixed[i * 4 + ch] * u + mean[ch] * t) / 255);
        f[i * 4 + 3] = 255;
    }
    filter->UpdateSourceSubImage(f.data(), x0, y0, w, h, 0);
    CutOutCoords(x0, y0, w, h);
    DrawMesh(filter);
}

}  // namespace Orvix
