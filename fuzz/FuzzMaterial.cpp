// The material road: a material folder packed into one input (FuzzFolder.h: the main file
// is material.plist, the other files its resources, e.g. "%%file res/glasses.png") is
// written to a scratch folder and read as the program reads a material: ReadSuitConfig with
// every built-in part kind registered, each part's ReadConfig, then (on an offscreen GL
// context) Prepare in layer order, Clone and a release of every part.
//
// Files that reach known crashes of outside libraries (3D models, DICOM images:
// OutsideCrashes.h) are left out of the folder. Without a GL context (or with
// OV_FUZZ_NO_GL=1) the road stops after ReadConfig.
#include <GL/glew.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "OutsideCrashes.h"
#include "config/OVPathHelper.h"
#include "engine/GlobalStateService.h"
#include "engine/MaterialConfig.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "render/GLProgramPool.h"

namespace {

struct GLRoad {
    std::unique_ptr<Orvix::OffscreenGLContext> context;
    std::unique_ptr<Orvix::CGLProgramPool> pool;
};

// Kept to the end of the process: destroyed at exit, it would outlive the program pool's
// own registry.
GLRoad& Road() {
    static GLRoad* const road = new GLRoad;
    return *road;
}

void Inspect(const Orvix::MakeupPart& part) {
    (void)part.TypeCode();
    (void)part.Layer();
    (void)part.NeedsFacePoints();
    (void)part.NeedsHandTracking();
    (void)part.NeedsSegmentationMask();
    (void)part.NeedsInverseSegmentationMask();
    (void)part.NeedsDeviceRotation();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    if (!Orvix::RegisterAllPartKinds()) std::abort();
    if (std::getenv("OV_FUZZ_NO_GL")) return 0;
    std::string error;
    GLRoad& road = Road();
    road.context = Orvix::OffscreenGLContext::Create(64, 64, &error);
    if (!road.context) {
        std::fprintf(stderr, "fuzz_material: no offscreen GL context (%s): Prepare is left out\n", error.c_str());
        return 0;
    }
    road.pool = std::make_unique<Orvix::CGLProgramPool>();
    Orvix::CGLProgramPool::SetProgramPool(road.pool.get());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Orvix::Fuzz::WritePackedFolder(
        data, size, "library/material", "material.plist",
        [](const Orvix::Fuzz::PackedFile& file) { return !Orvix::Fuzz::ReachesOutsideCrash(file.name, file.bytes); });
    Orvix::SuitFlags flags;
    Orvix::PartList parts = Orvix::ReadSuitConfig(Orvix::OVPathHelper(path), &flags);
    for (const auto& part : parts) {
        if (!part) __builtin_trap();  // the reader keeps no empty slots
        Inspect(*part);
    }
    if (!Road().context) return 0;

    auto state = Orvix::GlobalStateService::getInstance();
    state->Reset();
    state->frameRect = Orvix::RectF{0.0f, 0.0f, 64.0f, 64.0f};
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a->Layer() < b->Layer(); });
    for (auto& part : parts) part->Prepare();
    for (const auto& part : parts) {
        std::unique_ptr<Orvix::MakeupPart> copy = part->Clone();
        if (copy) Inspect(*copy);
    }
    parts.clear();
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
