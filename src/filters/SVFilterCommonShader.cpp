/*
 * Turns one pool dictionary into a drawable pass: ReadConfig fills parameter groups, Initialize
 * builds the program, and UseParams lays a group over group 0 into the active set that a draw
 * applies. The groups own their parameters, while the active set holds raw pointers to them and to
 * caller parameters, so it is emptied or repointed before a group parameter dies. A draw stores
 * its vertex count for BindTexture, runs the base pass and then unapplies the active parameters.
 */
#include "filters/SVFilterCommonShader.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/GlobalStateService.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {
namespace {

// Cut to 32 bits so that a frame difference in unsigned arithmetic stays right across a wrap of
// the low word.
uint32_t FrameCounterLow() {
    return static_cast<uint32_t>(GlobalStateService::getInstance()->frameCounter & 0xffffffffu);
}

// Index 0 gives "Params" without a digit, index 1 gives "Params1".
std::string GroupKey(int index) {
    if (index == 0) return "Params";
    return "Params" + std::to_string(index);
}

}  // namespace

SVFilterCommonShader::SVFilterCommonShader(std::string vertexPath, std::string fragmentPath)
    : mVertexPath(std::move(vertexPath)), mFragmentPath(std::move(fragmentPath)) {}

// The qualified call names this class's own Release, since virtual dispatch in a destructor cannot
// reach a derived override anyway.
SVFilterCommonShader::~SVFilterCommonShader() { SVFilterCommonShader::Release(); }

// Only a missing name makes this fail. Absent keys leave their members as they were, so paths
// given to the constructor survive an entry without VSPath or FSPath.
bool SVFilterCommonShader::ReadConfig(const OVPugiDict& filter) {
    const auto nameIt = filter.Find("Name");
    if (nameIt == filter.End()) {
        OV_LOGE("MakeupCommonFilterPart::ReadFilterPool: find filter name failed!");
        return false;
    }
    mName = nameIt->second.GetString();
    if (filter.HasKey("VSPath")) mVertexPath = filter.Get("VSPath").ToPath();
    if (filter.HasKey("FSPath")) mFragmentPath = filter.Get("FSPath").ToPath();
    if (filter.HasKey("SpecialProcess")) LookupSpecialProcess(filter.Get("SpecialProcess").GetString(), &mSpecialProcess);
    if (filter.HasKey("GenWH")) mGenWH = filter.Get("GenWH").ToInt() > 0;
    if (filter.HasKey("GenIndex")) mGenIndex = filter.Get("GenIndex").ToInt() > 0;

    // Counting stops at the first gap: with Params, Params1 and Params3 the count is 2 and Params3
    // is not read; without Params it is 0.
    int count = 0;
    while (count < kMaxGroups && filter.HasKey(GroupKey(count))) ++count;
    // Emptied before the groups, because it may point at parameters that the next line destroys.
    mActive.clear();
    mGroups.clear();
    if (count == 0) {
        OV_LOGI("SVFilterCommonShader::ReadConfig(const OVPugiDict& filter): param group is empty.");
        return true;
    }
    // Sized up front so that a group whose value is not an array still keeps its index, as an
    // empty group.
    mGroups.resize(static_cast<size_t>(count));
    for (int group = 0; group < count; ++group) {
        const OVPugiArray* entries = filter.Get(GroupKey(group)).ToArray();
        if (!entries) continue;
        for (int i = 0; i < entries->Count(); ++i) {
            const OVPugiDict* entry = entries->At(i);
            if (!entry) continue;
            auto param = std::make_unique<OVShaderDataModel>();
            if (!param->ReadConfig(*entry)) continue;
            // The key is copied out before the parameter is moved away. Two entries with one key
            // in a group leave the later one, through the replacement in AddParam.
            const std::string key = param->GetKey();
            AddParam(group, key, std::move(param));
        }
    }
    return true;
}

void SVFilterCommonShader::AddParam(int group, const std::string& key,
                                    std::unique_ptr<OVShaderDataModel> param) {
    if (!param) return;
    // With two groups, index 2 appends a third and index 3 is refused, so numbering has no holes.
    // At 64 groups index 64 is refused too, and the logged upper bound is then 63.
    if (group < 0 || group > static_cast<int>(mGroups.size()) || group >= kMaxGroups) {
        OV_LOGE("SVFilterCommonShader::AddParam(): %s: group %d outside 0..%d", mName.c_str(), group,
                static_cast<int>(std::min<size_t>(mGroups.size(), kMaxGroups - 1)));
        return;
    }
    if (group == static_cast<int>(mGroups.size())) mGroups.emplace_back();
    ParamGroup& target = mGroups[static_cast<size_t>(group)];
    param->Prepare();
    OVShaderDataModel* added = param.get();
    auto it = target.find(key);
    if (it != target.end()) {
        // The active set must not keep the parameter that goes.
        auto active = mActive.find(key);
        if (active != mActive.end() && active->second == it->second.get()) active->second = added;
        it->second = std::move(param);
    } else {
        // A new key does not join the active set here; it does so when UseParams next selects its
        // group.
        target.emplace(key, std::move(param));
    }
}

// Rebuilds the active set, which also drops caller parameters. mCallerIds is kept, so a caller
// that sets the same parameter again after this call does not restart it. An invalid index leaves
// the previous set active.
void SVFilterCommonShader::UseParams(int group) {
    if (mGroups.empty()) {
        // No group to choose: only caller parameters were active, and they go (an operator
        // deletes the temporary parameters it set right after this call).
        mActive.clear();
        return;
    }
    if (group < 0 || group >= static_cast<int>(mGroups.size())) {
        OV_LOGE("SVFilterCommonShader::UseParams(int nIndex): %d 参数组索引无效", group);
        return;
    }
    mActiveGroup = group;
    mActive.clear();
    // Group 0 is the base and the chosen group overwrites equal keys: group 0 {a, b} with group 1
    // {b, c} yields a from group 0, b and c from group 1.
    for (const auto& entry : mGroups[0]) mActive[entry.first] = entry.second.get();
    if (group != 0)
        for (const auto& entry : mGroups[static_cast<size_t>(group)]) mActive[entry.first] = entry.second.get();
}

void SVFilterCommonShader::SetParam(const std::string& key, OVShaderDataModel* param) {
    // Null undoes a caller override. A key the active group does not hold leaves the active set
    // unchanged.
    if (!param) {
        if (mActiveGroup < 0 || mActiveGroup >= static_cast<int>(mGroups.size())) return;
        const ParamGroup& group = mGroups[static_cast<size_t>(mActiveGroup)];
        const auto it = group.find(key);
        if (it != group.end()) mActive[key] = it->second.get();
        return;
    }
    // Parameters are compared by id, not address, so a copy carrying the same id counts as the
    // same parameter and keeps its progress.
    const auto active = mActive.find(key);
    const bool sameAsActive = active != mActive.end() && active->second &&
                              active->second->GetId() == param->GetId();
    const auto last = mCallerIds.find(key);
    // This second test is what keeps a sequence running from frame to frame, since UseParams has
    // by then removed the caller's entry from the active set.
    const bool sameAsLast = last != mCallerIds.end() && last->second == param->GetId();
    if (!sameAsActive && !sameAsLast) param->Reset();
    mCallerIds[key] = param->GetId();
    mActive[key] = param;
}

void SVFilterCommonShader::SetParams(const ShaderParamMap& params) {
    for (const auto& entry : params) SetParam(entry.first, entry.second);
}

void SVFilterCommonShader::StartParams() {
    mStartFrame = FrameCounterLow();
    mFrameIndex = 0;
    // With the ids forgotten, a caller parameter set after the next UseParams counts as new and
    // restarts with the effect.
    mCallerIds.clear();
    for (ParamGroup& group : mGroups)
        for (auto& entry : group)
            if (entry.second) entry.second->Reset();
}

void SVFilterCommonShader::UpdateParams(float elapsedMs) {
    // Unsigned subtraction survives the wrap: start 0xFFFFFFFE and counter 3 give frame 5.
    // Parameters outside the active set receive no time.
    mFrameIndex = static_cast<int32_t>(FrameCounterLow() - mStartFrame);
    for (auto& entry : mActive)
        if (entry.second) entry.second->Update(elapsedMs);
}

void SVFilterCommonShader::Initialize() {
    if (mVertexPath.empty() || mFragmentPath.empty()) {
        OV_LOGE("SVFilterCommonShader::Initialize: shader path is empty!");
        return;
    }
    // Cleared first because the assignment below destroys the previous own program, which mProgram
    // may still point to.
    mProgram = nullptr;
    mOwnProgram = std::make_unique<CGLProgram>(kProgramType, mVertexPath.c_str(), mFragmentPath.c_str(), nullptr);
    mProgram = mOwnProgram.get();
    // Zero because this program is owned here and not taken from the pool.
    mProgramPoolId = 0;
    UseParams(0);
}

// Needs a program with a nonzero GL name that is still the one the pass draws with; a CGLProgram
// object alone is not enough.
bool SVFilterCommonShader::IsInitialized() const {
    return mOwnProgram && mOwnProgram->Program() != 0 && mProgram == mOwnProgram.get();
}

void SVFilterCommonShader::Release() {
    // The own program is the pass program: both pointers go together.
    mProgram = nullptr;
    mProgramPoolId = 0;
    mOwnProgram.reset();
    // The raw pointers go before the groups that own their targets. The group vector keeps its
    // size, so indices stay valid for AddParam.
    mActive.clear();
    mCallerIds.clear();
    for (ParamGroup& group : mGroups) group.clear();
}

const SVFilterCommonShader::ParamGroup* SVFilterCommonShader::Group(int index) const {
    if (index < 0 || index >= static_cast<int>(mGroups.size())) return nullptr;
    return &mGroups[static_cast<size_t>(index)];
}

// Parameters are copied deeply, so source and copy can advance and be released independently. The
// active set starts empty because source's pointers refer to parameters owned elsewhere.
SVFilterCommonShader& SVFilterCommonShader::CopyFrom(const SVFilterCommonShader& source) {
    if (&source == this) return *this;
    mVertexPath = source.mVertexPath;
    mFragmentPath = source.mFragmentPath;
    mActive.clear();
    mCallerIds.clear();
    mGroups.clear();
    mGroups.resize(source.mGroups.size());
    for (size_t i = 0; i < source.mGroups.size(); ++i) {
        for (const auto& entry : source.mGroups[i]) {
            std::unique_ptr<OVShaderDataModel> copy;
            if (entry.second) {
                copy = std::make_unique<OVShaderDataModel>();
                copy->CopyFrom(*entry.second);
            }
            // A key with a null parameter is kept as null, which is why the loops over parameters
            // test the pointer.
            mGroups[i].emplace(entry.first, std::move(copy));
        }
    }
    mProgram = nullptr;
    mProgramPoolId = 0;
    mOwnProgram.reset();
    mSpecialProcess = source.mSpecialProcess;
    mGenWH = source.mGenWH;
    mGenIndex = source.mGenIndex;
    mFrameIndex = source.mFrameIndex;
    mStartFrame = source.mStartFrame;
    return *this;
}

void SVFilterCommonShader::BindTexture() {
    SVFilterBase::BindTexture();
    if (!mProgram) return;
    if (mGenIndex) mProgram->SetUniform1i("textureIndex", mFrameIndex);
    if (mGenWH) {
        mProgram->SetUniform1f("textureWidth", static_cast<float>(mWidth));
        mProgram->SetUniform1f("textureHeight", static_cast<float>(mHeight));
    }
    // Apply gets the unit by pointer so that one parameter can move it on for the next; the map's
    // key order makes the assignment repeatable.
    int unit = kFirstParamUnit;
    for (auto& entry : mActive)
        if (entry.second) entry.second->Apply(mProgram, &unit, mFrameIndex, mDrawVertexCount);
    // Leaves unit 0 selected, so later texture calls do not land on a parameter's unit.
    glActiveTexture(GL_TEXTURE0);
}

// BindTexture takes no arguments, so the vertex count reaches Apply through mDrawVertexCount. It
// returns to 4, the quad's count, after the draw.
template <typename Run>
GLuint SVFilterCommonShader::RunWithParams(int vertexCount, Run run) {
    mDrawVertexCount = vertexCount;
    const GLuint output = run();
    for (auto& entry : mActive)
        if (entry.second) entry.second->Unapply(mProgram);
    mDrawVertexCount = 4;
    return output;
}

GLuint SVFilterCommonShader::FilterToFBO() {
    return RunWithParams(4, [this] { return SVFilterBase::FilterToFBO(); });
}

GLuint SVFilterCommonShader::FilterToFBOMesh(const float* positions, const float* coordinates,
                                             const float* texcoords, const float* coordinates2,
                                             int indexCount, const GLushort* indices) {
    // The vertex count is the highest index plus one: indices 0, 1, 2, 2, 1, 3 give 4. Null
    // indices give 0.
    int vertexCount = 0;
    if (indices)
        for (int i = 0; i < indexCount; ++i) vertexCount = std::max(vertexCount, int(indices[i]) + 1);
    return RunWithParams(vertexCount, [&] {
        return SVFilterBase::FilterToFBOMesh(positions, coordinates, texcoords, coordinates2, indexCount, indices);
    });
}

GLuint SVFilterCommonShader::FilterToFBOWithTexCoords(const float* positions, const float* texcoords) {
    return RunWithParams(4, [&] { return SVFilterBase::FilterToFBOWithTexCoords(positions, texcoords); });
}

}  // namespace Orvix
