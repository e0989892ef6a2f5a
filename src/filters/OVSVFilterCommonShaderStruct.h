#pragma once
// OVSVFilterCommonShaderStruct: one reference of a reference operator
// (SVFilterCommonShaderRefOperator): which pool filter runs, with which parameter group,
// reading which texture and writing which, and which temporary textures its sampler
// uniforms receive.
//
// Reference dictionary (keys walked in ascending order):
//   "FilterName"  string, required: a filter of the same pool.
//   "UseParams"   int (0): the filter's parameter group while it runs for this reference.
//   "SrcTexture"  texture name read as source 0 ("SrcTexture": the operator's input).
//   "DestTexture" texture name rendered into ("DestTexture": the operator's result).
//   any other key: the filter's sampler uniform of that name receives the texture named
//                  by the value (a temporary texture of the run).
#include <cstdint>
#include <map>
#include <string>

namespace Orvix {

class OVPugiDict;
class SVFilterCommonShaderInterface;

// The two fixed texture names of an operator run.
constexpr char kRefSrcTexture[] = "SrcTexture";
constexpr char kRefDestTexture[] = "DestTexture";

class OVSVFilterCommonShaderStruct {
public:
    OVSVFilterCommonShaderStruct() = default;
    OVSVFilterCommonShaderStruct(const OVSVFilterCommonShaderStruct&) = default;
    OVSVFilterCommonShaderStruct& operator=(const OVSVFilterCommonShaderStruct&) = default;
    virtual ~OVSVFilterCommonShaderStruct() = default;

    // False without "FilterName" (nothing logged: the operator drops the reference).
    virtual bool ReadConfig(const OVPugiDict& reference);

    std::string filterName;
    SVFilterCommonShaderInterface* filter = nullptr;  // resolved by the operator, not owned
    int32_t useParams = 0;
    std::string srcTexture = kRefSrcTexture;
    std::string destTexture = kRefDestTexture;
    std::map<std::string, std::string> extraTextures;  // sampler uniform -> texture name
};

}  // namespace Orvix
