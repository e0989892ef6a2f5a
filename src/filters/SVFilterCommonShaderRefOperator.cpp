/*
 * Runs a chain of other pool filters as one pass, handing images between them through a map from
 * texture names to GL ids. Initialize ties the references to pool filters, and Resolve checks them
 * again at each use because the pool, not the operator, owns them. RunRefFilters seeds the map
 * with source and result, lends each filter a target for its draw, then deletes the temporaries.
 * The mRunning flag is shared by StartParams, UpdateParams and the run, so a cycle through the
 * pool ends instead of recursing.
 */
#include "filters/SVFilterCommonShaderRefOperator.h"

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "filters/OVShaderDataModel.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLUtils.h"

namespace Orvix {

SVFilterCommonShaderRefOperator::~SVFilterCommonShaderRefOperator() {
    SVFilterCommonShaderRefOperator::Release();
}

bool SVFilterCommonShaderRefOperator::ReadConfig(const OVPugiDict& filter) {
    const auto nameIt = filter.Find("Name");
    if (nameIt == filter.End()) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: find filter name failed!");
        return false;
    }
    mName = nameIt->second.GetString();
    if (filter.HasKey("SpecialProcess"))
        LookupSpecialProcess(filter.Get("SpecialProcess").GetString(), &mSpecialProcessKind);
    // Reading again replaces the chain. An entry without an "Operator" array is still accepted and
    // leaves the chain empty.
    mReferences.clear();
    const OVPugiArray* entries = filter.Get("Operator").ToArray();
    if (entries) {
        for (int i = 0; i < entries->Count(); ++i) {
            const OVPugiDict* entry = entries->At(i);
            if (!entry) continue;
            auto reference = std::make_unique<OVSVFilterCommonShaderStruct>();
            if (reference->ReadConfig(*entry)) mReferences.push_back(std::move(reference));
        }
    }
    return true;
}

void SVFilterCommonShaderRefOperator::Initialize() {
    // Reset first, so a failed repeat call does not leave the earlier success standing.
    mInitialized = false;
    if (!m_pRefFilterPool) {
        OV_LOGE("SVFilterCommonShaderRefOperator::Initialize() m_pRefFilterPool == NULL");
        return;
    }
    for (auto& reference : mReferences) {
        const auto it = m_pRefFilterPool->find(reference->filterName);
        if (it != m_pRefFilterPool->end() && it->second) {
            reference->filter = it->second.get();
        } else {
            // A missing filter does not fail the operator: its reference stays null, is skipped in
            // a run, and the others still execute.
            reference->filter = nullptr;
            OV_LOGE("SVFilterCommonShaderRefOperator::Initialize() %s is invalid", reference->filterName.c_str());
        }
    }
    mInitialized = true;
}

SVFilterCommonShaderInterface* SVFilterCommonShaderRefOperator::Resolve(
    OVSVFilterCommonShaderStruct& reference) const {
    // A reference that is null here is not searched for again, so a name that was missing or has
    // vanished from the pool stays out until the next Initialize.
    if (!reference.filter || !m_pRefFilterPool) return nullptr;
    // Looked up again on every use: the pool may have replaced a filter of that name.
    const auto it = m_pRefFilterPool->find(reference.filterName);
    reference.filter = (it != m_pRefFilterPool->end()) ? it->second.get() : nullptr;
    // Catches only direct self-reference. Longer cycles, such as A to B to A, are stopped by
    // mRunning.
    if (reference.filter == this) return nullptr;
    return reference.filter;
}

void SVFilterCommonShaderRefOperator::StartParams() {
    // Reached again through a cycle, the call returns quietly, so the operator passes the start on
    // once per outer call.
    if (mRunning) return;
    mRunning = true;
    for (auto& reference : mReferences)
        if (SVFilterCommonShaderInterface* filter = Resolve(*reference)) filter->StartParams();
    mRunning = false;
}

void SVFilterCommonShaderRefOperator::UpdateParams(float elapsedMs) {
    if (mRunning) return;
    mRunning = true;
    for (auto& reference : mReferences)
        if (SVFilterCommonShaderInterface* filter = Resolve(*reference)) filter->UpdateParams(elapsedMs);
    mRunning = false;
}

// The first request for a name creates its texture and later ones in the run share it, which is
// how one filter's output becomes another's input. The two fixed names are already in the map
// during a run, so they do not allocate.
GLuint SVFilterCommonShaderRefOperator::GetTempTexture(const std::string& name) {
    const auto it = mTempTextures.find(name);
    if (it != mTempTextures.end()) return it->second;
    const GLuint texture = CreateTexture(mWidth, mHeight);
    mTempTextures[name] = texture;
    return texture;
}

void SVFilterCommonShaderRefOperator::ReleaseTempTextures() {
    for (auto& entry : mTempTextures) {
        // These two ids belong to the source and to the result, which must outlive the run; only
        // their names are forgotten.
        if (entry.first == kRefSrcTexture || entry.first == kRefDestTexture) continue;
        DeleteTexture(&entry.second);
    }
    mTempTextures.clear();
}

GLuint SVFilterCommonShaderRefOperator::ResultTexture() {
    if (UsesTarget()) return mTargetTexture;
    // No target: the operator renders into an output texture and frame buffer of its own.
    if (m_CompyTexture == 0) m_CompyTexture = CreateTexture(mWidth, mHeight);
    if (m_FilterFrameBuffer == 0) glGenFramebuffers(1, &m_FilterFrameBuffer);
    return m_CompyTexture;
}

GLuint SVFilterCommonShaderRefOperator::RunRefFilters(const float* positions, const float* coordinates,
                                                      const float* texcoords, const float* coordinates2,
                                                      int indexCount, const GLushort* indices) {
    if (mRunning) {
        OV_LOGE("SVFilterCommonShaderRefOperator::RunRefFilters(): %s refers to itself; not run", mName.c_str());
        return 0;
    }
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    mRunning = true;
    // Comes before the frame buffer is fetched, because without a target this call creates the
    // operator's own one on first use.
    const GLuint result = ResultTexture();
    const GLuint framebuffer = UsesTarget() ? mTargetFrameBuffer : GetFrameBuffer();
    mTempTextures[kRefSrcTexture] = mSources[0];
    mTempTextures[kRefDestTexture] = result;

    for (auto& reference : mReferences) {
        SVFilterCommonShaderInterface* filter = Resolve(*reference);
        if (!filter) continue;
        // Owns the extra parameters for this iteration only, while extras and the filter's active
        // set hold plain pointers to them.
        std::vector<std::unique_ptr<OVShaderDataModel>> temporaries;
        ShaderParamMap extras;
        for (const auto& extra : reference->extraTextures) {
            auto param = std::make_unique<OVShaderDataModel>();
            // The key is the uniform and the value a texture name: uOriginal = SrcTexture hands
            // the filter the id of source 0 under "uOriginal".
            const int32_t texture = static_cast<int32_t>(GetTempTexture(extra.second));
            param->SetValue(kShaderDataTexture, extra.first, &texture, sizeof(texture));
            extras[extra.first] = param.get();
            temporaries.push_back(std::move(param));
        }
        // For a reference reading tmp1 and writing DestTexture, in is the texture an earlier
        // reference filled and out is the operator's result.
        const GLuint in = GetTempTexture(reference->srcTexture);
        const GLuint out = GetTempTexture(reference->destTexture);
        filter->UseParamsAndSet(reference->useParams, extras);
        filter->BindSource(in, mWidth, mHeight, 0);
        // Saved because the filter is shared with the pool's other users and may have a target of
        // its own.
        const GLuint previousFrameBuffer = filter->TargetFrameBuffer();
        const GLuint previousTexture = filter->TargetTexture();
        // The references share one frame buffer and differ only in the texture they render to.
        filter->SetTargetFrameBuffer(framebuffer);
        filter->SetTargetTexture(out);
        filter->FilterToFBOMesh(positions, coordinates, texcoords, coordinates2, indexCount, indices);
        filter->SetTargetFrameBuffer(previousFrameBuffer);
        filter->SetTargetTexture(previousTexture);
        // The temporary parameters leave the filter's active set before they are deleted.
        filter->UseParams(reference->useParams);
    }
    // Copied before the release empties the map. The ids of temporaries in this copy name textures
    // that are deleted by the next call.
    mLastRunTextures = mTempTextures;
    ReleaseTempTextures();
    mRunning = false;
    return result;
}

GLuint SVFilterCommonShaderRefOperator::FilterToFBOMesh(const float* positions, const float* coordinates,
                                                        const float* texcoords, const float* coordinates2,
                                                        int indexCount, const GLushort* indices) {
    return RunRefFilters(positions, coordinates, texcoords, coordinates2, indexCount, indices);
}

GLuint SVFilterCommonShaderRefOperator::FilterToFBO() {
    // Corners are in pixels of the source size, texture coordinates in 0..1. The triangles 0, 1, 2
    // and 2, 1, 3 share the diagonal between corners 1 and 2.
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    return RunRefFilters(positions, nullptr, texcoords, nullptr, 6, indices);
}

void SVFilterCommonShaderRefOperator::Release() {
    ReleaseTempTextures();
    mReferences.clear();
    // Only the pointer is dropped; the pool belongs to the caller.
    m_pRefFilterPool = nullptr;
    mInitialized = false;
}

SVFilterCommonShaderRefOperator& SVFilterCommonShaderRefOperator::CopyFrom(
    const SVFilterCommonShaderRefOperator& source) {
    if (&source == this) return *this;
    // Must precede the copying, since it clears the references and the pool pointer. It also
    // leaves the copy uninitialized, so Initialize has to run to resolve the names.
    Release();
    mTempTextures.clear();
    for (const auto& reference : source.mReferences)
        mReferences.push_back(std::make_unique<OVSVFilterCommonShaderStruct>(*reference));
    m_pRefFilterPool = source.m_pRefFilterPool;
    return *this;
}

}  // namespace Orvix
