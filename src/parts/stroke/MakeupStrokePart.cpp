#include "parts/stroke/MakeupStrokePart.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "drawables/BezierX1.h"
#include "drawables/BezierX2.h"
#include "drawables/BezierX3.h"
#include "drawables/BezierXn.h"
#include "engine/GlobalStateService.h"
#include "engine/SuitRenderTarget.h"
#include "filters/CFabbyProcessing.h"
#include "filters/MaskDistanceField.h"
#include "filters/SVFilterStrokeField.h"
#include "platform/Log.h"
#include "segmentation/SegmentationState.h"

namespace Orvix {

namespace {

constexpr int kMaskSize = CFabbyProcessing::kWorkSize;  // the chain's masks are 480 x 480
constexpr float kEaseTolerance = 0.001f;

}  // namespace

MakeupStrokePart::MakeupStrokePart() {
    mTypeCode = kPartTypeStroke;
    mOverwritesBack = true;  // the stroke pass writes every pixel of the back (see Render)
}

MakeupStrokePart::MakeupStrokePart(const MakeupStrokePart& other)
    : MakeupPart(other),
      mRecords(other.mRecords),
      mEaseEntries(other.mEaseEntries),
      mBeforeTimeMs(other.mBeforeTimeMs),
      mAfterTimeMs(other.mAfterTimeMs),
      mConfigFile(other.mConfigFile) {}

MakeupStrokePart::~MakeupStrokePart() { ReleaseRuntime(); }

void MakeupStrokePart::ReleaseRuntime() {
    mLayerPointers.clear();
    mConfigs.clear();
    mConfigCount = 0;
    mStrokePass.reset();
    mField.reset();
    mRanges.clear();
    mEaseCurves.clear();
}

std::unique_ptr<MakeupPart> MakeupStrokePart::Clone() const { return CloneAs(*this); }

bool MakeupStrokePart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const OVPathHelper* helper = dict.GetPathHelper();
    mConfigFile = helper ? helper->GetConfigPath() : std::string();
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "EaseFunctionTable") {
            if (const OVPugiArray* array = it->second.ToArray()) ReadEaseFunctionTable(*array, mConfigFile, &mEaseEntries);
            else OV_LOGW("MakeupStrokePart::ReadConfig(): %s: \"EaseFunctionTable\" is not an array", mConfigFile.c_str());
        } else if (key == "StrokeConfigure1") {
            const OVPugiArray* array = it->second.ToArray();
            if (!array) {
                OV_LOGW("MakeupStrokePart::ReadConfig(): %s: \"StrokeConfigure1\" is not an array", mConfigFile.c_str());
                continue;
            }
            for (int i = 0; i < array->Count(); ++i)
                if (const OVPugiDict* element = array->At(i)) mRecords.push_back(ReadStrokeConfigRecord(*element, mConfigFile));
        }
    }
    return true;
}

std::unique_ptr<Bezier> MakeupStrokePart::BuildEaseCurve(const EaseCurveEntry& entry) {
    std::vector<BezierPoint> points;
    for (const auto& p : entry.points) points.emplace_back(p.first, p.second);
    switch (points.size()) {
    case 2: return std::make_unique<BezierX1>(std::array<BezierPoint, 2>{points[0], points[1]});
    case 3: return std::make_unique<BezierX2>(std::array<BezierPoint, 3>{points[0], points[1], points[2]});
    case 4:
        return std::make_unique<BezierX3>(std::array<BezierPoint, 4>{points[0], points[1], points[2], points[3]});
    default: {
        auto curve = std::make_unique<BezierXn>();
        curve->Reset(points);  // fewer than two points: logged, the straight default stays
        return curve;
    }
    }
}

void MakeupStrokePart::Prepare() {
    ReleaseRuntime();
    mStrokePass = std::make_unique<SVFilterStrokeField>();
    mStrokePass->Initialize();
    mField = std::make_unique<MaskDistanceField>();
    mConfigCount = static_cast<int>(mRecords.size());
    for (const StrokeConfigRecord& record : mRecords) {
        mConfigs.push_back(std::make_unique<CStrokeConfig1>(record, this));
        mLayerPointers.push_back(mConfigs.back().get());
    }
    for (const EaseCurveEntry& entry : mEaseEntries)
        if (mEaseCurves.find(entry.id) == mEaseCurves.end()) mEaseCurves[entry.id] = BuildEaseCurve(entry);
}

const Bezier* MakeupStrokePart::EaseCurve(int32_t id) const {
    auto it = mEaseCurves.find(id);
    return it == mEaseCurves.end() ? nullptr : it->second.get();
}

float MakeupStrokePart::GetEaseFunctionValue(int32_t id, float x) const {
    const Bezier* curve = EaseCurve(id);
    if (!curve) {
        OV_LOGE("MakeupStrokePart::GetEaseFunctionValue: Ease function id %d is not found!", id);
        return x;
    }
    return curve->YForX(x, kEaseTolerance);
}

void MakeupStrokePart::Update(float dtMs) {
    StrokePhase phase;
    float t;
    if (mTriggered) {
        mAfterTimeMs += dtMs;
        t = mAfterTimeMs;
        phase = StrokePhase::kAfter;
    } else {
        mBeforeTimeMs += dtMs;
        t = mBeforeTimeMs;
        phase = StrokePhase::kBefore;
    }
    for (auto& config : mConfigs) config->Update(phase, t);
}

void MakeupStrokePart::UpdateFace(SuitFace* face) {
    const RectF rect = GlobalStateService::getInstance()->GetRenderRect();
    const float corners[4] = {rect.x, rect.y, rect.width, rect.height};
    BuildQuad(face, corners);
}

float MakeupStrokePart::EdgeWidth(int width, int height) {
    if (width <= 0 || height <= 0) return 0.0f;
    // The blur's sigma in work texels (max(radius, 1) / 2) and the Gaussian's rise from 2 %
    // to 98 % (a smoothstep of half width 1.88 sigma has the same slope at its middle).
    const double sigma = std::max(CFabbyProcessing::kSecondRadius, 1) / 2.0;
    const double pixels = sigma * std::sqrt(static_cast<double>(width) * height) / kMaskSize;
    return static_cast<float>(1.88 * pixels / std::min(width, height));
}

void MakeupStrokePart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    const SegmentationState* segmentation = SegmentationState::Installed();
    if (!segmentation || !segmentation->IsUsable()) return;
    if (!IsVisible() || !target || !mStrokePass || !mField || mConfigCount == 0) return;
    const GLuint mask = segmentation->UsableMask();  // usable: the processed mask
    const int w = target->Width();
    const int h = target->Height();
    if (w <= 0 || h <= 0) return;
    // An unchanged processed mask (the default mask, or the network's between its frames)
    // keeps its distance field; the live view's worker may have built its grid already.
    const GLuint field = mField->Update(mask, kMaskSize, kMaskSize, w, h, segmentation->MaskSerial(),
                                       segmentation->UsableMaskPixels(), segmentation->UsableDistanceGrid());
    if (field == 0) return;
    mRanges.resize(mConfigs.size());
    float widest = 0.0f;
    for (size_t i = 0; i < mConfigs.size(); ++i) {
        mRanges[i] = mConfigs[i]->Range();
        widest = std::max(widest, mRanges[i]);
    }
    const float edge = EdgeWidth(w, h);
    mStrokePass->SetField(field, edge);
    // Colour layers only: laid over black under the mask beforehand, at the mask's size, so
    // the frame pass reads one texture and does no arithmetic (the software rasteriser's
    // fast road). Of more layers than the pass can draw, the outer ones are left out there too.
    const int drawn = std::min(mConfigCount, SVFilterStrokeField::MaxLayers());
    bool colours = mFieldComposite && drawn > 0;
    for (int i = 0; colours && i < drawn; ++i)
        colours = mLayerPointers[static_cast<size_t>(i)] == nullptr ||
                  mLayerPointers[static_cast<size_t>(i)]->materialTexture == 0;
    GLuint composite = 0;
    if (colours) {
        mColors.assign(static_cast<size_t>(drawn) * 4, 0.0f);
        for (int i = 0; i < drawn; ++i)
            if (const StrokeLayer* layer = mLayerPointers[static_cast<size_t>(i)])
                std::copy(layer->color, layer->color + 4, mColors.begin() + i * 4);
        composite = mField->UpdateComposite(mRanges.data(), mColors.data(), drawn, edge);
    }
    mStrokePass->SetComposite(composite);
    // Otherwise up to three layers: the mask and the layers' coverages in one texture made
    // with the field, so the frame pass reads one texture for them.
    mStrokePass->SetCoverage(composite == 0 && mFieldCoverage && mConfigCount <= SVFilterStrokeField::kPackedLayers
                                 ? mField->UpdateCoverage(mRanges.data(), mConfigCount, edge)
                                 : 0);
    // Only where a layer can show; elsewhere the frame is copied.
    mStrokePass->SetRegions(mField->BandRegions(widest + edge));
    mStrokePass->SetMaskSize(kMaskSize, kMaskSize);
    mStrokePass->BindSource(target->FrontTexture(), w, h, 0);
    mStrokePass->BindSource(mask, w, h, 1);
    mStrokePass->SetTargetFrameBuffer(target->FrameBuffer());
    mStrokePass->SetTargetTexture(target->BackTexture());
    glDisable(GL_BLEND);  // every pixel of the back is the pass's alone
    if (mStrokePass->DrawStroke(mLayerPointers.data(), mRanges.data(), mConfigCount) != 0)
        target->NoteBackOverwritten();
}

void MakeupStrokePart::ResetTrigger() {
    mBeforeTimeMs = 0.0f;
    mAfterTimeMs = 0.0f;
    for (auto& config : mConfigs) config->ResetDecoders();
}

void MakeupStrokePart::SetTrigger(uint32_t word) {
    mTrigger = word;
    mTriggered = false;
}

}  // namespace Orvix
