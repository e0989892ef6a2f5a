#pragma once
// BlendInfo: the configuration of one Photoshop-blender pass, filled from a blend kind
// (a part's "FilterType") and a need-mask flag by MakeBlendInfo. GL-free.
//
// What the flags switch on (units, samplers, attributes, uniforms of the pass):
//   S source      unit 0 "srcMap" = source 0             attribute "vSrcUV"
//   M material    unit 1 "materialMap" = extra input 0   attribute "vUV"
//   L lookup      unit 2 "lutMap" = material texture 0 (the lookup image)
//   A additional  unit 3 "additionalMap" = extra input 1 (a 4x4 lookup map)
//   K mask        unit 4 "maskMap" = extra input 2       attribute "vMaskUV"
//   C mix colour  "vMixColor"      B brightness "uLightValue"
//   O step offset "singleStepOffset" = (1 / width, 1 / height)
// Extra lookups take material textures 1, 2, ... and units 5, 6, ... in name order.
//
// Kinds (shader names without "Shaders/OVFilter_"; the formulas are in the shaders):
//   -1, 0 material copy (0 with GL alpha blending)   1, 2 normal (colour, texture)
//   3..18 lookup blends, odd = colour, even = texture, by pair: 3/4 multiply, 5/6 soft
//   light, 7/8 lighten ("PSLight"), 9/10 screen, 11/12 overlay, 13/14 colour burn,
//   15/16 colour dodge ("PSSunshine"), 17/18 darken
//   19, 20 colour mode   21, 22 luminosity (intensity) mode   23 video mask (GL
//   premultiplied blending)   24 eyebrow removal   25..27 3D-mesh normal, multiply,
//   luminosity   28, 29 highlight (screen) and shadow (multiply) through a grey mask
//   30, 31 lipstick (colour, texture) with highlight maps   50..54 4x4 lookup maps
//   (plain, material shape, mask, and lipstick variants)   100 premultiplied normal
//   101, 102 nine-tap Gaussian (horizontal, vertical)   200 depth mask
#include <map>
#include <string>

namespace Orvix {

struct BlendInfo {
    bool source = false;
    bool material = false;
    bool mask = false;
    bool lookup = false;
    bool additional = false;
    bool mixColor = false;
    bool brightness = false;
    bool stepOffset = false;
    bool reserved = false;  // set by kind 200 only; nothing reads it
    int kind = 0;
    int programType = 0;
    std::string vertexShader;   // "Shaders/OVFilter_....vs"
    std::string fragmentShader; // "Shaders/OVFilter_....fs"
    std::string lookupImage;    // resource name, empty = none
    std::map<std::string, std::string> extraLookups;  // sampler name -> resource name
};

// Fills *info for the kind. The need-mask flag matters only for kinds with a mask
// variant (1..22, 30, 31): it selects that variant and sets K. A kind not in the table
// gives false and the start record (S, M, L, C, program type 0, the Base shaders, no
// lookup image) with the kind stored.
bool MakeBlendInfo(int kind, bool needMask, BlendInfo* info);

}  // namespace Orvix
