/*
 * Maps the "Type" keyword of a material entry to a part object in two steps: the keyword table
 * gives a class name, and the class name gives a creator. Creators come from a mutex-guarded
 * registry that other libraries fill through RegisterPartKind, with a small built-in set as the
 * fallback. A kind has to be registered before CreatePart meets its keyword, otherwise that entry
 * yields null and a log line.
 */
#include "engine/PartFactory.h"

#include <map>
#include <mutex>

#include "platform/Log.h"

namespace Orvix {

namespace {

// Keywords match by exact, case-sensitive text, and several may share one class: "S", "STATIC" and
// "Static" all give type code 0. The class name is the registry key, so a library must register
// with precisely the spelling in its row, including whether "Orvix::" is there. The last column is
// only compared with the new object's own code; it does not set it.
const std::vector<PartKeyword> kTable = {
    {"NONE", "Orvix::MakeupPart", -1},
    {"None", "Orvix::MakeupPart", -1},
    {"S", "Orvix::MakeupStaticPart", 0},
    {"STATIC", "Orvix::MakeupStaticPart", 0},
    {"Static", "Orvix::MakeupStaticPart", 0},
    {"D", "Orvix::MakeupAnnimatedPart", 1},
    {"ANNIMATED", "Orvix::MakeupAnnimatedPart", 1},
    {"Anni", "Orvix::MakeupAnnimatedPart", 1},
    {"F", "Orvix::MakeupFilterPart", 2},
    {"FILTER", "Orvix::MakeupFilterPart", 2},
    {"Filter", "Orvix::MakeupFilterPart", 2},
    {"IF", "Orvix::MakeupInsertFilterPart", 8},
    {"INSERTFILTER", "Orvix::MakeupInsertFilterPart", 8},
    {"InsertFilter", "Orvix::MakeupInsertFilterPart", 8},
    {"3D", "Orvix::Makeup3DPart", 3},
    {"3DA", "Orvix::Makeup3DAPart", 6},
    {"3DPaint", "Orvix::Makeup3DPaintPart", 7},
    {"3DScene", "Orvix::Makeup3DScenePart", 9},
    {"3DSkyBox", "Orvix::Makeup3DSkyBoxPart", 10},
    {"FL", "Orvix::MakeupFaceliftPart", 4},
    {"FACELIFT", "Orvix::MakeupFaceliftPart", 4},
    {"Facelift", "Orvix::MakeupFaceliftPart", 4},
    {"FB", "Orvix::MakeupFaceBeautifyPart", 5},
    {"FACEBEAUTIFY", "Orvix::MakeupFaceBeautifyPart", 5},
    {"FaceBeautify", "Orvix::MakeupFaceBeautifyPart", 5},
    {"PR", "Orvix::MakeupPointPart", -1},
    {"PointRender", "Orvix::MakeupPointPart", -1},
    {"RTFaceFuse", "Orvix::MakeupRealTimeFaceFusePart", 11},
    {"RealTimeFaceFuse", "Orvix::MakeupRealTimeFaceFusePart", 11},
    {"RTFitFace", "Orvix::MakeupRealtimeFitFacePart", 29},
    {"FC", "Orvix::MakeupFaceControlPart", 12},
    {"FaceControl", "Orvix::MakeupFaceControlPart", 12},
    {"MPR1", "Orvix::MakeupRulePart1", 14},
    {"RealtimeFitFace", "Orvix::MakeupRealtimeFitFacePart", 29},
    {"Split", "Orvix::MakeupSplitEffectPart", 19},
    {"SplitEffect", "Orvix::MakeupSplitEffectPart", 19},
    {"Triggers", "Orvix::MakeupMultiTriggerPart", 20},
    {"MultiTrigger", "Orvix::MakeupMultiTriggerPart", 20},
    {"MOTION", "Orvix::MakeupMotionPart", 18},
    {"MPLIPSTICK", "Orvix::MakeupLipstickPart", 13},
    {"Figure", "Orvix::MakeupFigurePart", 15},
    {"Stroke", "Orvix::MakeupStrokePart", 16},
    {"Blur", "Orvix::MakeupBlurPart", 17},
    {"PUZZLE", "Orvix::MakeupPuzzlePart", 21},
    {"Ghost", "Orvix::MakeupGhostPart", 23},
    {"TIMER", "Orvix::MakeupTimerPart", 24},
    {"FaceAnimated", "Orvix::MakeupFaceAnimatedPart", 25},
    {"TransferFeatures", "Orvix::MakeupTransferFeaturesPart", 26},
    {"FaceButton", "MakeupFaceButtonPart", -1},
    {"Collision", "Orvix::MakeupCollisionPart", 28},
    {"FabbyAnimated", "Orvix::MakeupFabbyAnimatedPart", 27},
    {"Dynamic", "Orvix::MakeupDynamicPart", 33},
    {"DChain", "Orvix::MakeupAnnimatedChainPart", 30},
    {"3DAChain", "Orvix::Makeup3DAChainPart", 31},
    {"RtMtl", "Orvix::MakeupRtMtlPart", 32},
    {"FabbyFreeze", "Orvix::MakeupFabbyFreezePart", -1},  // 37 after its Prepare
    {"Random", "Orvix::MakeupRandomAnnimatedPart", 0},
    {"PickPair", "Orvix::MakeupPickPairPart", 35},
    {"FreezeGhosting", "Orvix::MakeupFreezeGhostringPart", -1},  // 37 after its Prepare
    {"CommonFilter", "Orvix::MakeupCommonFilterPart", 36},
    {"Scissor", "Orvix::MakeupScissorPart", 38},
    {"FaceDance", "Orvix::MakeupFaceDancePart", 0},
};

struct KindRegistry {
    std::mutex mutex;
    std::map<std::string, PartCreator> creators;
};

// The registry is built on the first call, and the language makes that initialization thread-safe;
// the mutex inside it then guards the map.
KindRegistry& Kinds() {
    static KindRegistry sKinds;
    return sKinds;
}

bool InTable(const std::string& className) {
    for (const PartKeyword& entry : kTable)
        if (className == entry.className) return true;
    return false;
}

// Returns an empty function for any other class, which callers test as false. FindCreator asks
// here only after the registry has no entry, so a registered creator takes the place of a built-in
// one.
PartCreator BuiltInCreator(const std::string& className) {
    if (className == "Orvix::MakeupPart") return [] { return std::make_unique<MakeupPart>(); };
    if (className == "Orvix::MakeupInsertFilterPart")
        return [] { return std::make_unique<MakeupInsertFilterPart>(); };
    return {};
}

void LogIllegalType(const std::string& type, const std::string& materialFile) {
    if (materialFile.empty()) OV_LOGE("ERROR: 素材配置不合法：illegal part type = %s", type.c_str());
    else OV_LOGE("ERROR: 素材配置不合法：illegal part type = %s (%s)", type.c_str(), materialFile.c_str());
}

}  // namespace

const std::vector<PartKeyword>& PartKeywordTable() { return kTable; }

bool RegisterPartKind(const std::string& className, PartCreator creator) {
    // An empty creator is refused as well, so whatever the registry holds can be called.
    if (!InTable(className) || !creator) {
        OV_LOGE("RegisterPartKind(): %s: no part kind of that name in the keyword table",
                className.c_str());
        return false;
    }
    KindRegistry& kinds = Kinds();
    std::lock_guard<std::mutex> lock(kinds.mutex);
    // Registering the same class again replaces the earlier creator.
    kinds.creators[className] = std::move(creator);
    return true;
}

// The built-in kinds stay available afterwards, since they are not kept in the registry.
void ClearRegisteredPartKinds() {
    KindRegistry& kinds = Kinds();
    std::lock_guard<std::mutex> lock(kinds.mutex);
    kinds.creators.clear();
}

static PartCreator FindCreator(const std::string& className) {
    {
        KindRegistry& kinds = Kinds();
        std::lock_guard<std::mutex> lock(kinds.mutex);
        auto it = kinds.creators.find(className);
        // Returns a copy made under the lock, and the lock is released before the creator runs. A
        // creator may thus call back into these functions without deadlocking on the non-recursive
        // mutex, and a concurrent clear cannot destroy the function being called.
        if (it != kinds.creators.end()) return it->second;
    }
    return BuiltInCreator(className);
}

// A name outside the table gives false, because it cannot be registered and the built-in classes
// are all in the table.
bool IsPartKindAvailable(const std::string& className) {
    return static_cast<bool>(FindCreator(className));
}

// For example, "IF" finds the row of Orvix::MakeupInsertFilterPart, whose creator is built in
// unless one was registered, and the new part's code is then compared with 8. "Blur" with nothing
// registered finds its row but no creator, and returns null.
std::unique_ptr<MakeupPart> CreatePart(std::string type, const std::string& materialFile) {
    for (const PartKeyword& entry : kTable) {
        if (type != entry.keyword) continue;
        PartCreator creator = FindCreator(entry.className);
        // Calling an empty std::function would throw, hence the test. A creator that returns null
        // ends in the same branch as a missing one.
        std::unique_ptr<MakeupPart> part = creator ? creator() : nullptr;
        if (!part) {
            // The keyword is known but its kind is not built into this program.
            LogIllegalType(type, materialFile);
            return nullptr;
        }
        // A mismatch is only logged; the part is returned and keeps its own code. The comparison
        // happens right after construction, so the table has to hold the code a part carries then,
        // which is why kinds that change to 37 in Prepare are listed with -1.
        if (part->TypeCode() != entry.typeCode) {
            OV_LOGW("CreatePart(): %s: %s carries type code %d, the table says %d", type.c_str(),
                    entry.className, part->TypeCode(), entry.typeCode);
        }
        return part;
    }
    // Reached only when no row has the keyword; a known keyword without a usable creator has
    // already returned above.
    LogIllegalType(type, materialFile);
    return nullptr;
}

}  // namespace Orvix
