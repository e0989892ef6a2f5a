#pragma once
// SVFilterCommonShaderInterface: what the common-filter parts drive on every entry of a
// filter pool, whether a data-driven shader pass (SVFilterCommonShader) or an operator
// that runs other entries of the pool (SVFilterCommonShaderRefOperator).
//
// Driving order: construct, ReadConfig(pool entry), Initialize; StartParams when the
// effect starts or is reset; per frame UpdateParams(elapsed ms), then UseParamsAndSet
// with a group index and caller parameters, BindSource and FilterToFBOMesh.
//
// Special processes: a pool entry may name one ("SpecialProcess"); the table of known
// names holds "defalut" (spelled so in materials) = 0. The kind is stored and copied; no
// pass acts on it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "render/SVFilterBase.h"

namespace Orvix {

class OVPugiDict;
class OVShaderDataModel;
class SVFilterCommonShaderInterface;

// Parameters by uniform key, not owned (the caller's parameters handed to a filter).
using ShaderParamMap = std::map<std::string, OVShaderDataModel*>;
// The filters of one pool by name, owned by the pool's holder.
using CommonFilterPool = std::map<std::string, std::unique_ptr<SVFilterCommonShaderInterface>>;

class SVFilterCommonShaderInterface : public SVFilterBase {
public:
    SVFilterCommonShaderInterface() = default;
    ~SVFilterCommonShaderInterface() override = default;

    // Reads one pool entry; false (logged) when it cannot be used.
    virtual bool ReadConfig(const OVPugiDict& filter) = 0;
    virtual void StartParams() = 0;
    virtual void UpdateParams(float elapsedMs) = 0;
    virtual const std::string& GetName() const { return mName; }
    virtual void SetSpecialProcess(int32_t kind) { mSpecialProcessKind = kind; }
    virtual int32_t GetSpecialProcess() const { return mSpecialProcessKind; }
    // Takes ownership of param.
    virtual void AddParam(int group, const std::string& key, std::unique_ptr<OVShaderDataModel> param) = 0;
    virtual void SetParams(const ShaderParamMap& params) = 0;
    virtual void SetParam(const std::string& key, OVShaderDataModel* param) = 0;
    virtual void UseParams(int group) = 0;
    virtual void UseParamsAndSet(int group, const ShaderParamMap& params) {
        UseParams(group);
        SetParams(params);
    }
    // Whether the last Initialize left the filter able to run.
    virtual bool IsInitialized() const = 0;

    // The special-process kind of a name of the table; false for a name not in it.
    static bool LookupSpecialProcess(const std::string& name, int32_t* kind);

    // The borrowed render target (see SVFilterBase::SetTargetFrameBuffer).
    GLuint TargetFrameBuffer() const { return mTargetFrameBuffer; }
    GLuint TargetTexture() const { return mTargetTexture; }

protected:
    std::string mName;
    int32_t mSpecialProcessKind = 0;
};

}  // namespace Orvix
