/*
 * Draws one full-frame filter pass from the target's front texture into its back texture, using
 * settings from a dictionary. ReadConfig stores plain values, Prepare turns them into a filter, a
 * texture and a verdict on that texture, UpdateFace builds the quad and Render draws it. Render
 * depends on that order: it draws nothing without a filter or a quad, or while mMapProblem holds
 * text. Clones copy the settings and the verdict but make their own filter and texture.
 */
#include "parts/makeup/MakeupFilterPart.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"

namespace Orvix {
namespace {

constexpr const char* kLookupMapKey = "AdditionalTexture";

// Whether a key is a likely misspelling of another: at most two letters changed, added,
// left out or swapped with their neighbour, ignoring case.
bool LooksMisspelt(std::string_view key, std::string_view meant) {
    // An exact match is no misspelling, but a key that differs in case alone has distance 0 and
    // counts as one.
    if (key == meant) return false;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    const size_t n = key.size(), m = meant.size();
    // The length difference is a lower bound for the number of edits, so a gap above 2 settles the
    // answer without the table. The larger size stands first because size_t would wrap below zero.
    if ((n > m ? n - m : m - n) > 2) return false;
    // d[i][j] is the fewest edits that turn the first i letters of key into the first j of meant;
    // row 0 and column 0 are pure insertions and deletions. "AdditionTexture" lacks two letters of
    // "AdditionalTexture", so d[15][17] is 2 and the key counts as misspelt.
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = lower(key[i - 1]) == lower(meant[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two swapped neighbours cost one edit instead of two substitutions, so
            // "AdditionalTextrue" has distance 1.
            if (i > 1 && j > 1 && lower(key[i - 1]) == lower(meant[j - 2]) && lower(key[i - 2]) == lower(meant[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m] <= 2;
}

}  // namespace

MakeupFilterPart::MakeupFilterPart() {
    mTypeCode = kPartTypeFilter;
    mAlpha = 1.0f;
}

MakeupFilterPart::~MakeupFilterPart() { ReleaseRuntime(); }

void MakeupFilterPart::ReleaseRuntime() {
    delete mFilter;
    mFilter = nullptr;
    DeleteTexture(&mAdditionalTexture);
}

// Forgets the handles without freeing them, because right after a member-wise copy they still
// belong to the original.
void MakeupFilterPart::ClearRuntimeHandles() {
    mFilter = nullptr;
    mAdditionalTexture = 0;
}

std::unique_ptr<MakeupPart> MakeupFilterPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupFilterPart(*this));
    // Must come before Prepare, which deletes mFilter and would otherwise destroy the original's
    // filter.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupFilterPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupFilterPart");
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "FilterType") {
            mFilterType = read.Int("FilterType", value);
        } else if (key == kLookupMapKey) {
            mAdditionalPath = value.ToPath();
        } else if (LooksMisspelt(key, kLookupMapKey)) {
            // Kept only for the message CheckLookupMap builds; the value is not used as a path. If
            // several keys come close, the last one read wins.
            mNearMissKey = std::string(key);
            mNearMissValue = value.GetValue() ? value.GetValue() : "";
        } else if (key == "ORGBA") {
            std::vector<float> v = read.FloatList("ORGBA", value);
            // Padding precedes scaling, so a missing colour value ends up as 1 / 255; values after
            // the fifth are dropped. "60, 255, 255, 255, 255" gives strength 0.6 and colour 1, 1,
            // 1, 1.
            v.resize(5, 1.0f);
            mStrength = v[0] * 0.01f;
            for (int i = 0; i < 4; ++i) mColour[i] = v[i + 1] / 255.0f;
        }
    }
    return true;
}

void MakeupFilterPart::Prepare() {
    // Prepare can run more than once on a part, so the earlier filter is freed first.
    delete mFilter;
    mFilter = nullptr;
    if (mFilterType == kComicFilterType) {
        mFilter = new SVFilterComic();
    } else {
        // release() hands ownership to mFilter, which this class deletes itself.
        mFilter = SVFilterPhotoshopBlender::Create(mFilterType, false).release();
    }
    // The filter covers the whole frame; blend kinds 0 and 23 mix into the back's own
    // colours, the others write every pixel, so the back needs no copy of the frame.
    mOverwritesBack = mFilter != nullptr && mFilterType != 0 && mFilterType != 23;
    if (mFilter) mFilter->Initialize();
    else
        OV_LOGE("MakeupFilterPart::Prepare(): %s: \"FilterType\" %d is no blend kind; the part draws nothing",
                mConfigFile.c_str(), mFilterType);
    if (!mAdditionalPath.empty()) {
        DeleteTexture(&mAdditionalTexture);
        mAdditionalTexture = LoadTextureFromFile(mAdditionalPath, false);
    }
    // Comes last because it judges the filter and the texture made above.
    CheckLookupMap();
}

void MakeupFilterPart::CheckLookupMap() {
    // The cast gives null for the comic filter and for a missing filter. Like a blend kind without
    // an additional input, these need no map, so an earlier refusal is cleared.
    auto* blender = dynamic_cast<SVFilterPhotoshopBlender*>(mFilter);
    if (!blender || !blender->Info().additional) {
        mMapProblem.clear();
        return;
    }
    const std::string file = "\"" + mAdditionalPath + "\"";
    blender->SetLookupMapOrigin(mConfigFile + ": \"" + kLookupMapKey + "\" = " + file);
    std::string problem;
    if (mAdditionalPath.empty()) {
        problem = std::string("the part gives no \"") + kLookupMapKey + "\"";
        if (!mNearMissKey.empty())
            problem += " (it gives \"" + mNearMissKey + "\" = \"" + mNearMissValue + "\", which is no key of the part: \"" +
                       kLookupMapKey + "\" misspelt?)";
    } else if (mAdditionalTexture == 0) {
        problem = std::string("\"") + kLookupMapKey + "\" = " + file + " does not load (missing, or not a readable picture)";
    } else {
        const std::string size = SVFilterPhotoshopBlender::LookupMapProblem(mAdditionalTexture);
        if (!size.empty()) problem = std::string("\"") + kLookupMapKey + "\" = " + file + " " + size;
    }
    // A clone carries what its original reported: one message for a part on many faces.
    if (!problem.empty() && problem != mMapProblem)
        OV_LOGE("MakeupFilterPart::Prepare(): %s: blend kind %d reads a 4x4 lookup map, but %s; the part draws the "
                "frame unchanged",
                mConfigFile.c_str(), mFilterType, problem.c_str());
    // Stored even when empty: that lets Render draw again, and a later failure is then logged
    // anew.
    mMapProblem = problem;
}

void MakeupFilterPart::UpdateFace(SuitFace* face) {
    if (!face) return;
    if (!IsVisible()) {
        const FaceMeshBuffers b = face->MeshBuffers();
        // Both index counts are zeroed, the face's and the part's own, so that no quad from an
        // earlier visible frame remains.
        if (b.indexCount) *b.indexCount = 0;
        mQuad.indexCount = 0;
        return;
    }
    if (mFilter) mFilter->SetExtraTexture(mAdditionalTexture, 1);
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                           static_cast<float>(face->FrameHeight())};
    BuildQuad(face, rect);
}

void MakeupFilterPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !mFilter || !target || target->FrontTexture() == 0) return;
    if (!mMapProblem.empty()) return;  // refused, logged by Prepare
    if (mQuad.indexCount <= 0 || !mQuad.positions) return;
    mFilter->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mFilter->SetTargetFrameBuffer(target->FrameBuffer());
    mFilter->SetTargetTexture(target->BackTexture());
    mFilter->SetColor(mColour[0], mColour[1], mColour[2], mColour[3]);
    // The two factors multiply: strength 0.6 with alpha 0.5 draws at 0.3.
    mFilter->SetOpacity(mStrength * mAlpha);
    const bool filled = FillBackUnlessCovered(target);
    const GLuint drawn = mFilter->FilterToFBOMesh(mQuad.positions, mQuad.normalisedSourcePositions, mQuad.texCoords,
                                                  mQuad.texCoords, mQuad.indexCount, mQuad.indices);
    // Passes on whether the back was filled beforehand and whether the pass drew, a zero result
    // counting as not drawn.
    NoteBackDrawn(target, filled, drawn != 0);
}

}  // namespace Orvix
