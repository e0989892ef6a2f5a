#pragma once
// The reshape type ids a face-lift part may name, with their parameter rules and mesh
// builders (GL-free).
//
// Accepted ids: 1000, 1001, 1100-1106, 1200, 1201, 1300-1313, 2100-2111, 2195, 2196, 2198,
// 2199, 2400; every other id is refused. 2196 (head focus) and 2198 (eye bulge) are local
// effects; the rest are warp meshes. An accepted id without a builder here draws nothing.
// Parameter rules: exact counts for most ids, minimum counts where the effect reads fixed
// elements (2108 >= 5, 2109 >= 4, 2110 >= 5, 2111 >= 1, 2196 >= 1, 2198 >= 2, 2199 >= 1).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

using ReshapeMeshBuilder = bool (*)(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh,
                                    const std::vector<float>& params);

enum class ParameterRule { None, Exactly, AtLeast };

// Builders that also need the frame size (circular regions in pixels).
using SizedReshapeMeshBuilder = bool (*)(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh,
                                         const std::vector<float>& params, int32_t width,
                                         int32_t height);

struct ReshapeTypeInfo {
    int32_t id = 0;
    ParameterRule rule = ParameterRule::None;
    int32_t count = 0;
    ReshapeMeshBuilder builder = nullptr;  // null: no mesh here (unless sizedBuilder)
    SizedReshapeMeshBuilder sizedBuilder = nullptr;

    bool HasBuilder() const { return builder != nullptr || sizedBuilder != nullptr; }
    // Runs whichever builder the row has; false when it has none.
    bool Build(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
               int32_t width, int32_t height) const;
};

constexpr int32_t kReshapeScaleAlaNasi = 1000;
constexpr int32_t kReshapeHeadFocus = 2196;
constexpr int32_t kReshapeEyesBulge = 2198;

// Whether Process accepts the id at all.
bool IsAcceptedReshapeType(int32_t id);
bool IsLocalEffectType(int32_t id);
// The table row of an accepted id, null otherwise.
const ReshapeTypeInfo* FindReshapeType(int32_t id);
// Whether a parameter list of `count` values satisfies the row's rule.
bool ParametersFit(const ReshapeTypeInfo& info, size_t count);

}  // namespace Orvix
