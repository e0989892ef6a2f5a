/*
 * Runs a shader pair named by the material over the picture, once per selected face. ReadConfig
 * stores the paths, degree and point count, and Prepare builds the control and copy filters from
 * them, so it has to run after ReadConfig and before RenderFaces. For each face, RenderFaces gets
 * the points from BuildControlPoints, draws the control pass from the front texture to the back
 * one, then uses the copy pass to bring both textures to the same picture.
 */
#include "parts/reshape/MakeupFaceControlPart.h"

#include <algorithm>

#include "config/OVPugiDict.h"
#include "engine/SuitRenderTarget.h"
#include "face/FaceContour.h"
#include "face/InterFacePoint.h"
#include "parts/reshape/ReshapeKeyReader.h"
#include "platform/Log.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

constexpr int kLandmarkPoints = 26;  // landmarks 0..25
// The place in this table fixes the place in the shader's point array: entry k becomes point 26 +
// k, and 26 + 29 makes the default count of 55. Reordering entries would feed the material's
// shader different points under the same indices.
const int kDenseControlIndices[29] = {62,  69,  80,  82,  84,  90,  92,  94,  96,  98,
                                      100, 102, 104, 106, 88,  86,  117, 114, 118, 122,
                                      125, 137, 134, 138, 142, 145, 41,  40,  110};

}  // namespace

MakeupFaceControlPart::MakeupFaceControlPart() { mTypeCode = kPartTypeFaceControl; }

MakeupFaceControlPart::~MakeupFaceControlPart() = default;

// RenderFaces returns early while the filters are null, so nothing is drawn again until Prepare
// has made new ones. The configured paths and numbers are kept for that.
void MakeupFaceControlPart::ClearRuntimeHandles() {
    mControlFilter.reset();
    mCopyFilter.reset();
}

bool MakeupFaceControlPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const ReshapeKeyReader reader("MakeupFaceControlPart", ConfigFile());
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "FSPath") {
            mFsPath = it->second.ToPath();
        } else if (key == "VSPath") {
            mVsPath = it->second.ToPath();
        } else if (key == "Degree") {
            float percent = 0.0f;
            reader.ReadFloat("Degree", it->second, &percent);
            // "80" is stored as 0.8. The value is not clamped, so percentages above 100 or below 0
            // reach the shader as they are.
            mDegree = percent * 0.01f;
        } else if (key == "PointCount") {
            reader.ReadInt("PointCount", it->second, &mPointCount);
        }
    }
    return true;
}

void MakeupFaceControlPart::Prepare() {
    mControlFilter = std::make_shared<OVFilterPreviewFaceControl>();
    mControlFilter->CreateProgram(mVsPath, mFsPath, mPointCount);
    mCopyFilter = std::make_shared<SVFilterBase>();
    mCopyFilter->Initialize();
}

std::unique_ptr<float[]> MakeupFaceControlPart::BuildControlPoints(const CInterFacePoint* faces,
                                                                   int32_t faceIndex) const {
    // An unsupported count returns null without a log line, unlike a face that does not fit.
    if (mPointCount != kDefaultPointCount && mPointCount != kContourPointCount) return nullptr;
    const DenseFaceBlock* block = faces ? faces->Block(faceIndex) : nullptr;
    const FacePoint* dense = faces ? faces->GetFacePoints(faceIndex) : nullptr;
    // The null tests come first because a null faces pointer leaves block null, and the later
    // FaceCount and modelKind reads must then not run.
    if (!block || !dense || faceIndex >= faces->FaceCount() || block->modelKind != kModel77) {
        OV_LOGE("Face Control Part: face point count not match");
        return nullptr;
    }
    if (mPointCount == kContourPointCount) {
        std::unique_ptr<float[]> contour(new float[kContourPointCount * 2]());
        BuildFaceContour(block->landmarks, contour.get());
        return contour;
    }
    std::unique_ptr<float[]> points(new float[kDefaultPointCount * 2]());
    for (int k = 0; k < kLandmarkPoints; ++k) {
        points[2 * k] = block->landmarks[2 * k];
        points[2 * k + 1] = block->landmarks[2 * k + 1];
    }
    for (int k = 0; k < 29; ++k) {
        // For k = 0, dense point 62 goes to points[52] and points[53], right behind the 26
        // landmark pairs.
        const FacePoint& p = dense[kDenseControlIndices[k]];
        points[2 * (kLandmarkPoints + k)] = p.x;
        points[2 * (kLandmarkPoints + k) + 1] = p.y;
    }
    return points;
}

void MakeupFaceControlPart::RenderFaces(SuitRenderTarget* target, const CInterFacePoint* faces,
                                        int32_t faceCount, int32_t faceIndex) {
    if (!target || !mControlFilter || !mCopyFilter) return;
    int32_t first = 0, last = faceCount;
    // A single face ignores faceCount here; BuildControlPoints turns down an index at or past
    // FaceCount. An index below -1 gives an empty range, for example -2 gives first 0 and last -1.
    if (faceIndex != -1) {
        first = faceIndex;
        last = faceIndex + 1;
    }
    first = std::max(first, 0);
    last = std::min(last, static_cast<int32_t>(kMaxDenseFaces));
    const int32_t w = target->Width(), h = target->Height();
    for (int32_t i = first; i < last; ++i) {
        // Null points are passed on as well, so that points of the face before are not used again
        // for this one.
        mControlFilter->SetPoints(BuildControlPoints(faces, i));
        mControlFilter->SetDegree(mDegree);
        // Each face reads the front texture, which already holds the result of the faces before
        // it, so the changes add up over the loop.
        mControlFilter->BindSource(target->FrontTexture(), w, h, 0);
        mControlFilter->SetTargetFrameBuffer(target->FrameBuffer());
        mControlFilter->SetTargetTexture(target->BackTexture());
        const bool drew = mControlFilter->FilterToFBO() != 0 && mControlFilter->Drew();
        // The copy pass runs for every face, so both textures end with this frame's
        // picture. After a drawn control pass it copies the result (back) into the picture
        // (front). When the control pass drew nothing the back holds no picture of this
        // frame (the input, or whatever an earlier pass left there): copying it would
        // replace the picture, so the copy runs the other way and the back receives the
        // picture so far.
        const GLuint from = drew ? target->BackTexture() : target->FrontTexture();
        const GLuint to = drew ? target->FrontTexture() : target->BackTexture();
        mCopyFilter->BindSource(from, w, h, 0);
        mCopyFilter->SetTargetFrameBuffer(target->FrameBuffer());
        mCopyFilter->SetTargetTexture(to);
        mCopyFilter->FilterToFBO();
    }
}

}  // namespace Orvix
