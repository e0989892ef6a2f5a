#pragma once
// SVFilterCommonShaderRefOperator: a filter-pool entry without a shader of its own that
// runs other filters of the same pool in order, each reading and writing named textures.
//
// Inputs:  source 0 (the texture named "SrcTexture").
// Output:  the texture named "DestTexture": the borrowed target texture when a target is
//          set, otherwise the operator's own output texture of the source size.
// Every other texture name is a temporary RGBA texture of the source size, made on first
// use within a run and deleted at its end.
//
// Pool entry:
//   <dict>
//     <key>Type</key><string>RefOperator</string>
//     <key>Name</key><string>blurThenTint</string>
//     <key>Operator</key><array>
//       <dict><key>FilterName</key><string>blur</string>
//             <key>DestTexture</key><string>tmp1</string></dict>
//       <dict><key>FilterName</key><string>tint</string>
//             <key>SrcTexture</key><string>tmp1</string>
//             <key>uOriginal</key><string>SrcTexture</string></dict>
//     </array>
//   </dict>
//
// Driving: SetRefFilterPool (the pool it finds its filters in, owned by the caller and
// outliving the operator's use), ReadConfig, Initialize (resolves the names; a name not
// in the pool is logged once and never run), then StartParams / UpdateParams (passed to
// every referenced filter, once per reference) and BindSource + FilterToFBOMesh (or
// FilterToFBO) per frame. A referenced filter keeps its own render target: the operator
// restores it after the filter's run. The parameter operations do nothing here. A run
// that would enter itself again (an operator that refers back to itself) is refused.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/OVSVFilterCommonShaderStruct.h"
#include "filters/SVFilterCommonShaderInterface.h"

namespace Orvix {

class SVFilterCommonShaderRefOperator : public SVFilterCommonShaderInterface {
public:
    SVFilterCommonShaderRefOperator() = default;
    ~SVFilterCommonShaderRefOperator() override;

    void Initialize() override;
    // Temporary textures, references and the pool go.
    void Release() override;
    // The run over a full quad of the source size.
    GLuint FilterToFBO() override;
    // The run: every reference draws through this mesh.
    GLuint FilterToFBOMesh(const float* positions, const float* coordinates, const float* texcoords,
                           const float* coordinates2, int indexCount, const GLushort* indices) override;

    bool ReadConfig(const OVPugiDict& filter) override;
    void StartParams() override;
    void UpdateParams(float elapsedMs) override;
    void AddParam(int, const std::string&, std::unique_ptr<OVShaderDataModel>) override {}
    void SetParams(const ShaderParamMap&) override {}
    void SetParam(const std::string&, OVShaderDataModel*) override {}
    void UseParams(int) override {}
    bool IsInitialized() const override { return mInitialized; }

    GLuint RunRefFilters(const float* positions, const float* coordinates, const float* texcoords,
                         const float* coordinates2, int indexCount, const GLushort* indices);
    void SetRefFilterPool(const CommonFilterPool* pool) { m_pRefFilterPool = pool; }
    // The texture of that name, made (source size) when the run has none yet.
    GLuint GetTempTexture(const std::string& name);
    // Deletes every temporary texture except the two fixed names; forgets all names.
    void ReleaseTempTextures();

    // Release, then fresh copies of source's references and its pool.
    SVFilterCommonShaderRefOperator& CopyFrom(const SVFilterCommonShaderRefOperator& source);

    const std::vector<std::unique_ptr<OVSVFilterCommonShaderStruct>>& References() const { return mReferences; }
    // Texture names the last run used, with the ids they had (for tests and tools).
    const std::map<std::string, GLuint>& LastRunTextures() const { return mLastRunTextures; }

private:
    // The pool's current filter for a reference resolved at Initialize, or null.
    SVFilterCommonShaderInterface* Resolve(OVSVFilterCommonShaderStruct& reference) const;
    GLuint ResultTexture();

    std::map<std::string, GLuint> mTempTextures;
    std::vector<std::unique_ptr<OVSVFilterCommonShaderStruct>> mReferences;
    const CommonFilterPool* m_pRefFilterPool = nullptr;
    std::map<std::string, GLuint> mLastRunTextures;
    bool mInitialized = false;
    bool mRunning = false;
};

}  // namespace Orvix
