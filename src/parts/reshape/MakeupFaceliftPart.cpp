/*
 * Holds the reshape settings of a material and turns them into the parameters a renderer can
 * fetch. ReadConfig fills the configured list, Prepare derives the prepared list from it, and
 * MapLiftControl returns a per-call copy of the prepared list with some entries replaced.
 * UpdateFace repeats Prepare while the part is visible, so the prepared list must always be
 * rebuilt from the configured one and not edited in place.
 */
#include "parts/reshape/MakeupFaceliftPart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "config/OVPugiDict.h"
#include "parts/reshape/ReshapeKeyReader.h"

namespace Orvix {

namespace {

constexpr int32_t kContourType2199 = 2199;
constexpr size_t kFullParameterCount = 51;
constexpr int kPullWeightCount = 25;

const float kDefaultPullScale[kPullWeightCount] = {
    0.25f, 0.25f, 0.25f, 0.35f, 0.25f, 0.25f, 0.25f, 0.35f, 0.25f, 0.25f, 0.3f, 0.25f, 0.27f,
    0.25f, 0.3f,  0.25f, 0.25f, 0.35f, 0.25f, 0.25f, 0.25f, 0.35f, 0.25f, 0.25f, 0.25f};

}  // namespace

MakeupFaceliftPart::MakeupFaceliftPart() { mTypeCode = kPartTypeFacelift; }

MakeupFaceliftPart::~MakeupFaceliftPart() = default;

const float* MakeupFaceliftPart::DefaultPullWeightScale() { return kDefaultPullScale; }

bool MakeupFaceliftPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const ReshapeKeyReader reader("MakeupFaceliftPart", ConfigFile());
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "LiftControlType") {
            reader.ReadInt("LiftControlType", value, &mLiftControlType);
        } else if (key == "Degree") {
            float percent = 0.0f;
            reader.ReadFloat("Degree", value, &percent);
            mDegree = percent * 0.01f;
        } else if (key == "FacemeshType") {
            reader.ReadInt("FacemeshType", value, &mFacemeshType);
        } else if (key == "FacemeshParameters") {
            reader.ReadFloatList("FacemeshParameters", value, &mConfiguredParameters);
            // The prepared list is filled here too, so FacemeshParameters() returns the material's
            // values, still unscaled, before Prepare has run.
            mFacemeshParameters = mConfiguredParameters;
        } else if (key == "ControlRange") {
            reader.ReadFloatList("ControlRange", value, &mControlRange);
        } else if (key == "ValueRange") {
            reader.ReadFloatList("ValueRange", value, &mValueRange);
        } else if (key == "ControlPosition") {
            reader.ReadIntList("ControlPosition", value, &mControlPosition);
        } else if (key == "Scale") {
            reader.ReadFloatList("Scale", value, &mScale);
        } else if (key == "Power") {
            reader.ReadFloatList("Power", value, &mPower);
        }
    }
    return true;
}

void MakeupFaceliftPart::Prepare() {
    // The range test keeps the default channel -1 and other numbers outside 0..7 from indexing the
    // table.
    if (mLiftControlType >= 0 && mLiftControlType < kChannelCount)
        mDegreeTable[mLiftControlType] = mDegree;
    mFacemeshParameters = mConfiguredParameters;
    if (mFacemeshType != kContourType2199 || mFacemeshParameters.size() != kFullParameterCount)
        return;
    // Starts at 1 because element 0 is the strength and stays unscaled, as do elements 26 to 50.
    // With no "Scale" key, a weight of 2.0 at element 4 becomes 2.0 * 0.35 = 0.7. An unsupported
    // number of scales returns at j = 1, before the first multiplication, so the list is never
    // left partly scaled.
    for (int j = 1; j <= kPullWeightCount; ++j) {
        float factor = 1.0f;
        if (mScale.size() == 1) factor = mScale[0];
        else if (mScale.size() == static_cast<size_t>(kPullWeightCount)) factor = mScale[static_cast<size_t>(j - 1)];
        else if (mScale.empty()) factor = kDefaultPullScale[j - 1];
        else return;  // any other count leaves the parameters unscaled
        mFacemeshParameters[static_cast<size_t>(j)] *= factor;
    }
}

void MakeupFaceliftPart::UpdateFace(SuitFace*) {
    if (!IsVisible()) {
        // Only the degrees are zeroed; the prepared parameters keep their values. The next visible
        // update writes this part's degree back through Prepare.
        std::fill(mDegreeTable, mDegreeTable + kChannelCount, 0.0f);
        return;
    }
    Prepare();
}

// With position 0, control range 0.2 to 0.8, value range 0 to 4 and power 2, x = 0.5 lies halfway,
// so t = 2 and params[0] becomes 4. If a position is listed twice, the later mapped entry wins,
// because the result comes from x and not from the value already there.
std::vector<float> MakeupFaceliftPart::MapLiftControl(float x) const {
    std::vector<float> params = mFacemeshParameters;
    for (size_t j = 0; j < mControlPosition.size(); ++j) {
        const int32_t pos = mControlPosition[j];
        const double p = j < mPower.size() ? mPower[j] : 1.0;
        float c0 = 0.0f, c1 = 1.0f, out0 = 0.0f, out1 = 1.0f;
        // A pair counts only when both halves are present: with three values, entry 0 uses the
        // first two and entry 1 falls back to 0 and 1.
        if (2 * j + 1 < mControlRange.size()) {
            c0 = mControlRange[2 * j];
            c1 = mControlRange[2 * j + 1];
        }
        if (2 * j + 1 < mValueRange.size()) {
            out0 = mValueRange[2 * j];
            out1 = mValueRange[2 * j + 1];
        }
        if (pos < 0 || static_cast<size_t>(pos) >= params.size()) continue;
        // An empty control range would divide by zero. Either kind of empty range leaves the
        // prepared parameter as it is.
        if (c1 - c0 == 0.0f || out1 - out0 == 0.0f) continue;
        float& entry = params[static_cast<size_t>(pos)];
        // min and max allow a falling range: with c0 = 1, c1 = 0 and the default value range, x =
        // 0.25 gives t = 0.75.
        if (x >= std::min(c0, c1) && x <= std::max(c0, c1)) {
            const float t = (x - c0) / (c1 - c0) * (out1 - out0) + out0;
            const double mapped = std::pow(static_cast<double>(t), p);
            // Not a number (a negative base) or beyond float counts as 0.
            const bool usable = std::isfinite(mapped) &&
                                std::fabs(mapped) <= std::numeric_limits<float>::max();
            entry = usable ? static_cast<float>(mapped) : 0.0f;
        } else {
            // Outside the control range the entry drops to 0; it is not held at the nearer end of
            // the value range.
            entry = 0.0f;
        }
    }
    return params;
}

}  // namespace Orvix
