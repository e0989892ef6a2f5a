#pragma once
// SVFilterCommonShader: a filter pass defined entirely by one dictionary of a filter pool:
// a vertex and a fragment shader file and groups of shader parameters (OVShaderDataModel).
//
// Inputs:  source 0 ("texture" on unit 0, with "position", "texcoord", "mvpMatrix" as in
//          every pass); with "GenIndex" the int "textureIndex" (frames since StartParams),
//          with "GenWH" the floats "textureWidth" and "textureHeight" (source size); the
//          parameters of the active set, in key order, texture-like ones on units 5, 6, ...
// Output:  the pass output (own texture, or the borrowed target).
// Program: its own, built by Initialize from the two files (program type 122, not from
//          the pool); drawing still needs an installed program pool like every pass.
//
// Pool entry:
//   <dict>
//     <key>Name</key><string>wave</string>
//     <key>VSPath</key><string>wave.vs</string>      (material paths)
//     <key>FSPath</key><string>wave.fs</string>
//     <key>GenIndex</key><string>1</string>
//     <key>Params</key><array> parameter dicts of group 0 </array>
//     <key>Params1</key><array> group 1 ... </array>  (up to Params63, numbering unbroken)
//   </dict>
//
// Active set: UseParams(i) takes every parameter of group 0 and lays group i over it key
// by key; without groups it empties the active set. Caller parameters (SetParam) join the active set without being owned; a caller
// parameter restarts (Reset) when it takes over its key from another parameter, and goes
// on where it stands when it is the parameter (or a copy of the parameter) the caller set
// under that key before, so sequences of a rule that plays frame after frame advance.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/OVShaderDataModel.h"
#include "filters/SVFilterCommonShaderInterface.h"

namespace Orvix {

class CGLProgram;

class SVFilterCommonShader : public SVFilterCommonShaderInterface {
public:
    using ParamGroup = std::map<std::string, std::unique_ptr<OVShaderDataModel>>;
    static constexpr int kMaxGroups = 64;
    static constexpr int kFirstParamUnit = 5;
    static constexpr int kProgramType = 122;

    SVFilterCommonShader(std::string vertexPath = std::string(), std::string fragmentPath = std::string());
    ~SVFilterCommonShader() override;

    // Builds the own program from both shader files (logged and nothing changed when a
    // path is empty), then activates group 0.
    void Initialize() override;
    // Deletes the own program (the pass has none afterwards) and every group parameter;
    // the groups stay, empty; the active set is emptied.
    void Release() override;
    void BindTexture() override;
    GLuint FilterToFBO() override;
    GLuint FilterToFBOMesh(const float* positions, const float* coordinates, const float* texcoords,
                           const float* coordinates2, int indexCount, const GLushort* indices) override;
    GLuint FilterToFBOWithTexCoords(const float* positions, const float* texcoords) override;

    bool ReadConfig(const OVPugiDict& filter) override;
    // Start frame = the global frame counter; every group parameter is reset.
    void StartParams() override;
    // Frame index from the global frame counter; the active parameters get the time.
    void UpdateParams(float elapsedMs) override;
    // Group index up to the number of groups (that index appends a group); the parameter
    // is prepared and replaces one of the same key.
    void AddParam(int group, const std::string& key, std::unique_ptr<OVShaderDataModel> param) override;
    void SetParams(const ShaderParamMap& params) override;
    // Null: the active group's own parameter of that key comes back.
    void SetParam(const std::string& key, OVShaderDataModel* param) override;
    void UseParams(int group) override;
    bool IsInitialized() const override;

    // Shader paths, groups (fresh unprepared copies), flags and frame counters of source;
    // no program (Initialize the copy), empty active set.
    SVFilterCommonShader& CopyFrom(const SVFilterCommonShader& source);

    const std::string& VertexPath() const { return mVertexPath; }
    const std::string& FragmentPath() const { return mFragmentPath; }
    int GroupCount() const { return static_cast<int>(mGroups.size()); }
    const ParamGroup* Group(int index) const;
    const ShaderParamMap& ActiveParams() const { return mActive; }
    int ActiveGroup() const { return mActiveGroup; }
    int32_t SpecialProcess() const { return mSpecialProcess; }
    bool GenWH() const { return mGenWH; }
    bool GenIndex() const { return mGenIndex; }
    int32_t FrameIndex() const { return mFrameIndex; }

private:
    template <typename Run>
    GLuint RunWithParams(int vertexCount, Run run);

    std::string mVertexPath;
    std::string mFragmentPath;
    std::vector<ParamGroup> mGroups;
    ShaderParamMap mActive;                    // not owned
    std::map<std::string, int32_t> mCallerIds; // id of the caller parameter last set per key
    std::unique_ptr<CGLProgram> mOwnProgram;
    int32_t mSpecialProcess = 0;
    int mActiveGroup = 0;
    bool mGenWH = false;
    bool mGenIndex = false;
    int32_t mFrameIndex = 0;
    uint32_t mStartFrame = 0;
    int mDrawVertexCount = 4;
};

}  // namespace Orvix
