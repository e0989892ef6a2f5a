#include "parts/PartKinds.h"

#include <memory>

#include "engine/MakeupSuit.h"
#include "engine/PartFactory.h"
#include "parts/beauty/BeautifyRoad.h"
#include "parts/commonfilter/MakeupCommonFilterPart.h"
#include "parts/generic/MakeupAnnimatedChainPart.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/generic/MakeupRandomAnnimatedPart.h"
#include "parts/generic/MakeupStaticPart.h"
#include "parts/makeup/MakeupPartKinds.h"
#include "parts/stroke/StrokePartKind.h"
#include "parts/freeze/FreezePartKinds.h"
#include "parts/reshape/ReshapeRoads.h"  // face lift and face control
#include "parts/lipstick/LipstickPartKind.h"
#include "parts/rules/RulePartKinds.h"
#include "parts/fuse/MakeupRealTimeFaceFusePart.h"
#include "parts/fitface/MakeupRealtimeFitFacePart.h"
#include "parts/scene3d/Scene3DPartKinds.h"
#include "parts/scene/ScenePartKinds.h"

namespace Orvix {

namespace {

template <typename T>
PartCreator Creator() {
    return [] { return std::unique_ptr<MakeupPart>(new T()); };
}

}  // namespace

bool RegisterAllPartKinds() {
    bool ok = true;
    // Generic kinds.
    ok &= RegisterPartKind("Orvix::MakeupStaticPart", Creator<MakeupStaticPart>());
    ok &= RegisterPartKind("Orvix::MakeupAnnimatedPart", Creator<MakeupAnnimatedPart>());
    ok &= RegisterPartKind("Orvix::MakeupAnnimatedChainPart", Creator<MakeupAnnimatedChainPart>());
    ok &= RegisterPartKind("Orvix::MakeupRandomAnnimatedPart", Creator<MakeupRandomAnnimatedPart>());

    // An animated chain part that asks for a face is skipped while none is tracked.
    SuitRenderRoad chainRoad;
    chainRoad.skip = [](MakeupSuit&, MakeupPart& part, int faceCount) {
        return MakeupAnnimatedChainPart::SkipWithoutFace(part, faceCount);
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeAnimatedChain, chainRoad);
    ok &= RegisterFaceBeautifyKind();  // face beautify and the suit's beautify road
    ok &= RegisterPartKind("Orvix::MakeupCommonFilterPart", Creator<MakeupCommonFilterPart>());
    ok &= RegisterStrokePartKind();
    ok &= RegisterFreezePartKinds();
    ok &= RegisterReshapeKinds();  // face lift, face control and their suit roads
    ok &= RegisterMakeupPartKinds();  // makeup and filter kinds (parts/makeup)
    ok &= RegisterLipstickPartKind();  // lipstick (parts/lipstick)
    ok &= RegisterRealTimeFaceFuseKind();  // real-time face fuse (parts/fuse)
    ok &= RegisterRealtimeFitFaceKind();  // fitted 3D face (parts/fitface)
    ok &= RegisterRulePartKinds();  // rule parts and face-driven games (parts/rules)
    ok &= RegisterScene3DPartKinds();  // 3D model parts (parts/scene3d)
    ok &= RegisterScenePartKinds();  // particle scene and sky box (parts/scene)
    return ok;
}

}  // namespace Orvix
