/*
 * Makes the inputs of part tests in memory: a configuration dictionary written as plist text and
 * parsed, and a face made by scaling and moving the canonical landmarks. The face goes through the
 * same record, dense points and adapter that a part reads from. ResetGlobalState brings the shared
 * state to a known start, so that tests do not depend on their order.
 */
#include "PartsTestUtil.h"

#include "engine/GlobalStateService.h"
#include "face/FaceFixtures.h"
#include "face/FaceReferenceData.h"

namespace Orvix::Test {

namespace {

// Covers just the two characters that cannot stand raw in XML element text.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

}  // namespace

PartDict::PartDict(const std::vector<std::pair<std::string, std::string>>& entries,
                   const std::string& configPath) {
    std::string xml = "<plist><array><dict>";
    for (const auto& [key, value] : entries) {
        xml += "<key>" + Escape(key) + "</key>";
        if (!value.empty() && value[0] == '[') {
            xml += "<array>";
            // Cuts off the first and the last character, so an array value has to end with its
            // closing bracket.
            std::string body = value.substr(1, value.size() - 2);
            size_t start = 0;
            // The <= admits an empty last item: "[a|]" yields "a" and an empty string, and "[]"
            // yields one empty string, not an empty array.
            while (start <= body.size()) {
                const size_t bar = body.find('|', start);
                const std::string item = body.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                xml += "<string>" + Escape(item) + "</string>";
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            xml += "</array>";
        } else {
            xml += "<string>" + Escape(value) + "</string>";
        }
    }
    xml += "</dict></array></plist>";
    mPlist.LoadString(xml.c_str());
    if (!configPath.empty()) mPlist.SetPathHelper(OVPathHelper(configPath));
}

SyntheticFace::SyntheticFace(float scale, float tx, float ty, int width, int height)
    : mScale(scale), mTx(tx), mTy(ty),
      mLandmarks(FaceFixture::CanonicalLandmarks(kLandmarkCount77)) {
    // All 77 landmarks as the tracker places them on the reference face, the
    // tracker-only points 69-76 included.
    for (size_t i = 0; i + 1 < mLandmarks.size(); i += 2) {
        // Coordinates alternate x, y. With scale 0.3 and tx = 90, a reference x of 270 becomes
        // 171.
        mLandmarks[i] = X(mLandmarks[i]);
        mLandmarks[i + 1] = Y(mLandmarks[i + 1]);
    }
    // The corner is scaled and moved, but the size only scaled, since an offset must not change a
    // length.
    const nuvik::OvRectF rect(X(0.0f), Y(0.0f), kReferenceFrameWidth * scale,
                              kReferenceFrameHeight * scale);
    mFace.SetIndex(0);
    mFace.SetTrackerId(7);
    mFace.SetImageSize(width, height);
    mFace.AdvanceLandmarks(mLandmarks.data(), rect);
    // The adapter is given addresses of this object's own members, so a SyntheticFace should stay
    // where it was built.
    mAdapter.SetRecord(&mFace);
    const RectF r{rect.x, rect.y, rect.width, rect.height};
    mDense.SetFaces(1, width, height, mLandmarks.data(), &r);
    mDense.SetCurrentFace(0);
    mAdapter.SetDensePoints(&mDense);
}

void ResetGlobalState(int width, int height) {
    auto state = GlobalStateService::getInstance();
    state->Reset();
    state->frameRect = RectF{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    state->renderRect = RectF{};
    state->SetHands(nullptr, 0);
}

}  // namespace Orvix::Test
