/*
 * Maps a reshape type id to its parameter rule and mesh builder through one constant table. A
 * caller finds the row with FindReshapeType, tests the parameter count with ParametersFit, and
 * then calls Build on the row. Build does not test the count itself, so the order matters for
 * builders that read fixed elements of params.
 */
#include "reshape/ReshapeTypes.h"

#include <iterator>

#include "reshape/ContourPullMesh.h"
#include "reshape/ContourScaleMesh.h"
#include "reshape/EyeRingMesh.h"
#include "reshape/EyeScaleMesh.h"
#include "reshape/EyeShapeMesh.h"
#include "reshape/EyeStripMesh.h"
#include "reshape/FaceOutlineMesh.h"
#include "reshape/ForeheadArcMesh.h"
#include "reshape/JawContourMesh.h"
#include "reshape/JawLiftMesh.h"
#include "reshape/JawPullMesh.h"
#include "reshape/JawStretchMesh.h"
#include "reshape/LowerFaceMesh.h"
#include "reshape/MouthMlsMesh.h"
#include "reshape/MouthRegionMesh.h"
#include "reshape/MouthShapeMesh.h"
#include "reshape/NoseMesh.h"
#include "reshape/NoseShapeMesh.h"

namespace Orvix {

namespace {

constexpr ParameterRule kNone = ParameterRule::None;
constexpr ParameterRule kExactly = ParameterRule::Exactly;
constexpr ParameterRule kAtLeast = ParameterRule::AtLeast;

// Columns are id, rule, count, plain builder and sized builder; a row that ends early leaves the
// last one null. Rows 2195 and 2199 put nullptr in the fourth column to reach the fifth, as their
// builders take the frame size. Ids must stay unique, because the lookup stops at the first match.
const ReshapeTypeInfo kTypes[] = {
    {1000, kNone, 0, nullptr},
    {1001, kExactly, 3, BuildMouthMlsMesh},
    {1100, kExactly, 1, BuildEyeHeightenMesh},
    {1101, kExactly, 1, BuildEyeScaleMesh},
    {1102, kExactly, 1, BuildEyeCornerRaiseMesh},
    {1103, kExactly, 1, BuildEyeCornerLowerMesh},
    {1104, kExactly, 1, BuildContourSlimMesh},
    {1105, kExactly, 1, BuildJawAngleWidenMesh},
    {1106, kExactly, 1, BuildJawWidenChinMesh},
    {1200, kExactly, 1, BuildEyeRatioEnlargeMesh},
    {1201, kNone, 0, nullptr},
    {1300, kExactly, 7, BuildEyeEnlargeMesh},
    {1301, kExactly, 5, BuildFaceOutlineMesh},
    {1302, kExactly, 1, BuildJawPullMesh},
    {1303, kExactly, 1, BuildEyeScaleMesh2},
    {1304, kExactly, 1, BuildLowerJawNarrowMesh},
    {1305, kExactly, 1, BuildFaceMesh1305},
    {1306, kExactly, 1, BuildFaceMesh1306},
    {1307, kExactly, 1, BuildFaceMesh1307},
    {1308, kExactly, 1, BuildFaceMesh1308},
    {1309, kExactly, 1, BuildFaceMesh1309},
    {1310, kExactly, 1, BuildFaceMesh1310},
    {1311, kExactly, 1, BuildFaceMesh1311},
    {1312, kExactly, 1, BuildJawPullWideMesh},
    {1313, kExactly, 2, BuildJawLiftMesh},
    {2100, kExactly, 2, BuildFaceMesh2100},
    {2101, kExactly, 1, BuildFaceMesh2101},
    {2102, kExactly, 1, BuildFaceMesh2102},
    {2103, kExactly, 1, BuildJawWidenChinMesh},
    {2104, kExactly, 1, BuildFaceMesh2104},
    {2105, kExactly, 2, BuildFaceMesh2105},
    {2106, kExactly, 1, BuildEyeCornerRaiseMesh2},
    {2107, kExactly, 1, BuildEyeCornerLowerMesh2},
    {2108, kAtLeast, 5, BuildEyeShapeMesh},
    {2109, kAtLeast, 4, BuildMouthShapeMesh},
    {2110, kAtLeast, 5, BuildNoseShapeMesh},
    {2111, kAtLeast, 1, BuildFaceMesh2111},
    {2195, kNone, 0, nullptr, BuildFaceMesh2195},
    {kReshapeHeadFocus, kAtLeast, 1, nullptr},
    {kReshapeEyesBulge, kAtLeast, 2, nullptr},
    {2199, kAtLeast, 1, nullptr, BuildFaceMesh2199},
    {2400, kNone, 0, BuildFaceMesh2400},
};

}  // namespace

bool ReshapeTypeInfo::Build(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh,
                            const std::vector<float>& params, int32_t width, int32_t height) const {
    // The sized builder would win if a row had both; no row in the table does.
    if (sizedBuilder) return sizedBuilder(face, mesh, params, width, height);
    if (builder) return builder(face, mesh, params);
    return false;
}

bool IsAcceptedReshapeType(int32_t id) { return FindReshapeType(id) != nullptr; }

// Both ids have table rows without a builder, so they are accepted while Build returns false for
// them.
bool IsLocalEffectType(int32_t id) { return id == kReshapeHeadFocus || id == kReshapeEyesBulge; }

// The pointer aims into the constant table, so it stays valid for the whole run and must not be
// deleted.
const ReshapeTypeInfo* FindReshapeType(int32_t id) {
    for (const ReshapeTypeInfo& info : kTypes)
        if (info.id == id) return &info;
    return nullptr;
}

// For 1300 (exactly 7) a count of 6 or 8 fails; for 2110 (at least 5) 5 and 6 both pass and 4
// fails.
bool ParametersFit(const ReshapeTypeInfo& info, size_t count) {
    switch (info.rule) {
        case ParameterRule::Exactly: return count == static_cast<size_t>(info.count);
        case ParameterRule::AtLeast: return count >= static_cast<size_t>(info.count);
        // Rule None ignores the count, so even an empty list fits.
        default: return true;
    }
}

}  // namespace Orvix
