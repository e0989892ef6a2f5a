// Eyebrow removal (wipe markers, the CPU erase with its patch cache) and the slight
// thinning of natural eyebrows that stay.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "config/OVPugiPlist.h"
#include "engine/DoubleBufferTarget.h"
#include "face/EyeBrowRefinement.h"
#include "face/InterFacePoint.h"
#include "filters/FilterResources.h"
#include "nuvik/SFDSP.h"
#include "photo/algorithms/EraseEyebrows.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Erases eyebrows for faces that carry wipe markers, and slightly thins the brows of the others.
// SetEyebrowRemoval only adds or removes a pair of marker parts; ProcWipeEyeBrow later finds them,
// erases on a CPU copy of the beautified picture, caches each face's brow box as a patch and loads
// the result into the double buffer. ShiftEyebrows reads the flags that ProcWipeEyeBrow sets, so
// it has to run after it. The patches hold pixels of one base picture and must be cleared when
// that picture changes.
bool IsWipeMarker(const MakeupPart* part) {
    if (!part || part->TypeCode() != kPartTypeStatic) return false;
    const int op = static_cast<const MakeupStaticPart*>(part)->Operation();
    return op == 2 || op == 3;
}

// Writes the marker as property list text, so it gets its settings through ReadConfig. The
// Operation value, 2 for the left and 3 for the right, is what IsWipeMarker later recognises.
std::unique_ptr<MakeupPart> MakeMarker(bool left) {
    std::string xml = "<plist><array><dict>";
    // The masks are resource images of the tool.
    const std::string path = FilterResources::ResolveResourcePath(
        left ? "MakeUpMaterial/PositionMasks/Public/qmm_z.png"
             : "MakeUpMaterial/PositionMasks/Public/qmm_y.png");
    // The table holds a pointer into path, so path has to live until the loop below has copied the
    // text.
    const char* keys[][2] = {
        {"Path", path.c_str()},
        {"Rectangle", left ? "122, 377, 391, 171" : "487, 377, 391, 171"},
        {"ORGBA", "100, 254, 226, 216, 255"},
        {"FilterType", "24"},
        {"MUType", "2"},
        {"Operation", left ? "2" : "3"},
        {"LocateMethod", left ? "8" : "9"}};
    for (const auto& kv : keys)
        xml += std::string("<key>") + kv[0] + "</key><string>" + kv[1] + "</string>";
    xml += "</dict></array></plist>";
    OVPugiPlist plist;
    auto part = std::make_unique<MakeupStaticPart>();
    // If the text does not parse, the part is returned without its settings.
    if (plist.LoadString(xml.c_str())) part->ReadConfig(*plist.GetRoot()->At(0));
    return part;
}

}  // namespace

// Can be called repeatedly: enabling adds the pair only when no marker is present, and disabling
// removes every marker but leaves the face's other brow parts in place.
void MultiFaceMakeupRenderer::SetEyebrowRemoval(bool enable, int face) {
    if (face < 0 || face >= kMakeupFaceCount) return;
    auto& parts = mRecords[MakeupRecordIndex(face, kPositionBrows)].parts;
    bool found = false;
    for (size_t i = 0; i < parts.size();) {
        if (IsWipeMarker(parts[i].get())) {
            found = true;
            if (!enable) {
                // Erasing moves the next part into slot i, so the index must not advance, or that
                // part would be skipped.
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
    if (enable && !found) {
        parts.push_back(MakeMarker(true));
        parts.push_back(MakeMarker(false));
    }
    mEyebrowRemoval = enable;
}

// An empty pixel vector means "not cached", so the next ProcWipeEyeBrow erases these brows again.
void MultiFaceMakeupRenderer::ClearEyebrowPatches() {
    for (int f = 0; f < mFaceCount && f < kMakeupFaceCount; ++f) mEyebrowPatches[f] = EyebrowPatch();
}

void MultiFaceMakeupRenderer::ProcWipeEyeBrow() {
    std::memset(mEyebrowWipedFlags, 0, sizeof(mEyebrowWipedFlags));
    bool any = false;
    for (int f = 0; f < mFaceCount; ++f)
        for (const auto& part : mRecords[f * kMakeupPositionCount + kPositionBrows].parts)
            if (IsWipeMarker(part.get())) mEyebrowWipedFlags[f] = 1, any = true;
    uint8_t* source = mBeautifier ? mBeautifier->WorkingImage() : nullptr;
    if (!any || !source) return;
    if (mBeautifier->ImageWidth() != mWidth || mBeautifier->ImageHeight() != mHeight) {
        OV_LOGE("MultiFaceMakeupRenderer::ProcWipeEyeBrow(): the beautified image is %dx%d, the "
                "photo %dx%d; the brows are not erased",
                mBeautifier->ImageWidth(), mBeautifier->ImageHeight(), mWidth, mHeight);
        // With the flags cleared, ShiftEyebrows treats these faces as having their natural brows.
        std::memset(mEyebrowWipedFlags, 0, sizeof(mEyebrowWipedFlags));
        return;
    }
    const int W = mWidth, H = mHeight;
    float s = 1.0f;
    // Erasing works on a copy whose longer side is at most 1800 pixels: a 3600x2400 photo gets s =
    // 0.5 and is processed at 1800x1200.
    if (W > 1800 || H > 1800) s = static_cast<float>(1800.0 / std::max(W, H));
    const int sw = static_cast<int>(W * s), sh = static_cast<int>(H * s);
    std::vector<uint8_t> b(static_cast<size_t>(sw) * sh * 4), a;
    if (s == 1.0f)
        std::memcpy(b.data(), source, b.size());
    else
        nuvik::SFDSP::BilinearReSample(source, W, H, b.data(), sw, sh, 4);
    // b is the input and a the output of each erase. They start equal, so a holds the whole
    // picture even when each flagged face already has a patch and nothing is erased.
    a = b;
    OV_LOGI("ProcWipeEyeBrow:Width:%d,Height:%d\n", sw, sh);
    for (int f = 0; f < mFaceCount; ++f) {
        // A face with a cached patch skips the costly erase; its pixels are pasted in further
        // down.
        if (!mEyebrowWipedFlags[f] || !mEyebrowPatches[f].pixels.empty()) continue;
        if (mFaceCount > 1) {
            mDenseFace->SetCurrentFace(f);
            mCurrentFace = f;
        }
        // This call gets no face index, which is why the current face is switched first. It comes
        // before the points are read, so that the contour is taken after the reset.
        ResetEyebrowShape(*mDenseFace);
        RefreshMaskCopies(f);
        const FacePoint* d = mDenseFace->GetFacePoints(f);
        const DenseFaceBlock* block = mDenseFace->Block(f);
        if (!d || !block) continue;
        const float* L = block->landmarks;
        // Landmarks are stored as x, y pairs: lm(33) reads L[66] and L[67].
        auto lm = [L](int i) { return FacePoint(L[2 * i], L[2 * i + 1]); };
        auto mid = [&](int i, int j) {
            return FacePoint((L[2 * i] + L[2 * j]) * 0.5f, (L[2 * i + 1] + L[2 * j + 1]) * 0.5f);
        };
        std::vector<FacePoint> contour(d, d + 171);
        // The contour wants ten points per brow but the landmarks give nine, 33-41 and 42-50. The
        // midpoints of 35 and 36 and of 43 and 44 fill the gap.
        const FacePoint brows[20] = {lm(33), lm(34), lm(35), mid(35, 36), lm(36), lm(37),
                                     lm(41), lm(40), lm(39), lm(38), lm(42), lm(43),
                                     mid(43, 44), lm(44), lm(45), lm(46), lm(50), lm(49),
                                     lm(48), lm(47)};
        for (int i = 0; i < 20; ++i) contour[20 + i] = brows[i];
        // Scales the local copy to the working picture; the shared dense points keep photo
        // coordinates.
        for (auto& p : contour) p.x *= s, p.y *= s;
        EraseEyebrows(b.data(), a.data(), sw, sh, &contour[0].x);
        // The next face starts from this result, so earlier erasures are kept.
        b = a;
    }
    // Patches and the final texture use photo coordinates, so the picture must be back at full
    // size before any patch is copied.
    if (s != 1.0f) {
        a.assign(static_cast<size_t>(W) * H * 4, 0);
        nuvik::SFDSP::BilinearReSample(b.data(), sw, sh, a.data(), W, H, 4);
    }
    for (int f = 0; f < mFaceCount; ++f) {
        if (!mEyebrowWipedFlags[f]) continue;
        EyebrowPatch& patch = mEyebrowPatches[f];
        if (!patch.pixels.empty()) {
            for (int r = 0; r < patch.height; ++r)
                std::memcpy(&a[(static_cast<size_t>(patch.top + r) * W + patch.left) * 4],
                            &patch.pixels[static_cast<size_t>(r) * patch.width * 4],
                            static_cast<size_t>(patch.width) * 4);
            continue;
        }
        const FacePoint* d = mDenseFace->GetFacePoints(f);
        if (!d) continue;
        // The box starts inside out, so the first point sets all four sides. Coordinates are cut
        // to whole pixels and the maximum is exclusive: x from 100.7 to 300.2 gives left 100 and
        // width 200.
        int minX = W, maxX = 0, minY = H, maxY = 0;
        for (int i : {275, 196, 279, 41}) {
            minX = std::min(minX, static_cast<int>(d[i].x));
            maxX = std::max(maxX, static_cast<int>(d[i].x));
            minY = std::min(minY, static_cast<int>(d[i].y));
            maxY = std::max(maxY, static_cast<int>(d[i].y));
        }
        // Clamping keeps the row copies inside the picture. A box entirely outside it ends with
        // zero width or height.
        patch.left = std::clamp(minX, 0, W);
        patch.top = std::clamp(minY, 0, H);
        patch.width = std::max(0, std::clamp(maxX, 0, W) - patch.left);
        patch.height = std::max(0, std::clamp(maxY, 0, H) - patch.top);
        patch.pixels.assign(static_cast<size_t>(patch.width) * patch.height * 4, 0);
        for (int r = 0; r < patch.height; ++r)
            std::memcpy(&patch.pixels[static_cast<size_t>(r) * patch.width * 4],
                        &a[(static_cast<size_t>(patch.top + r) * W + patch.left) * 4],
                        static_cast<size_t>(patch.width) * 4);
        if (patch.pixels.empty()) patch.pixels.resize(1);  // an empty box is still a patch
    }
    GLuint texture = CreateTextureEx(a.data(), W, H, GL_RGBA, false, false);
    // When no texture could be created, the double buffer keeps its earlier picture.
    if (texture) {
        mTarget->Buffer().Init(texture, W, H);
        glDeleteTextures(1, &texture);
    }
}

void MultiFaceMakeupRenderer::ShiftEyebrows() {
    for (int f = 0; f < mFaceCount; ++f) {
        if (mEyebrowWipedFlags[f]) continue;
        auto& parts = mRecords[f * kMakeupPositionCount + kPositionBrows].parts;
        bool first = true;
        for (auto& part : parts) {
            if (!part || part->TypeCode() != kPartTypeStatic) continue;
            auto& sp = static_cast<MakeupStaticPart&>(*part);
            if (sp.MUType() != 2 || (sp.Operation() != 0 && sp.Operation() != 1)) continue;
            // The brow shape is reset once per face, just before its first matching part, so faces
            // without such a part cost nothing.
            if (first) {
                if (mFaceCount > 1) {
                    mDenseFace->SetCurrentFace(f);
                    mCurrentFace = f;
                }
                ResetEyebrowShape(*mDenseFace);
                RefreshMaskCopies(f);
                first = false;
            }
            ShiftEyebrow(sp);
        }
    }
}

// Thins a brow by moving coordinates while the mesh positions stay put. Each of the points 1 to 4
// is sampled a tenth of the way further from its partner five places on, so a slightly taller
// strip is squeezed into the same area.
void MultiFaceMakeupRenderer::ShiftEyebrow(MakeupStaticPart& part) {
    BuildPartMesh(part);
    if (mMesh.indexCount <= 0 || mMesh.vertexCount <= 0) return;
    // Sized by the mesh: the coordinate buffer holds every vertex.
    std::vector<FacePoint> coords(mMesh.normalised);
    // The second condition protects small meshes: with 8 vertices only k = 1 and 2 have a partner.
    for (int k = 1; k <= 4 && k + 5 < mMesh.vertexCount; ++k) {
        const FacePoint p = coords[k], q = coords[k + 5];
        const float dx = q.x - p.x, dy = q.y - p.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        // Coinciding points have no direction, and dividing by their distance would give invalid
        // coordinates.
        if (len <= 0.0f) continue;
        const float step = len * 0.099999994f;
        // With p at (0.40, 0.30) and q at (0.40, 0.35) the distance is 0.05 and the step 0.005, so
        // p moves to (0.40, 0.295).
        coords[k] = FacePoint(p.x - dx / len * step, p.y - dy / len * step);
    }
    DoubleBuffer& db = mTarget->Buffer();
    SVFilterBase shift;
    shift.Initialize();
    // Reads the back texture and draws into the front one, since OpenGL leaves sampling a texture
    // while drawing into it undefined. The back texture must therefore already hold the current
    // picture.
    shift.BindSource(db.BackTexture(), mWidth, mHeight, 0);
    shift.SetTargetFrameBuffer(db.FrameBuffer());
    shift.SetTargetTexture(db.FrontTexture());
    shift.FilterToFBOMesh(&mMesh.positions[0].x, nullptr, &coords[0].x, nullptr, mMesh.indexCount,
                          mMesh.indices.data());
    shift.Release();
}

}  // namespace Orvix
