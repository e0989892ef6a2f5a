// The suit's per-frame work on the CPU: face bookkeeping, hand gestures, input dispatch,
// and update and dispatch of every part per face, without GL (the render target only
// counts its draws).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/GlobalStateService.h"
#include "engine/InputManager.h"
#include "engine/MakeupSuit.h"

namespace {

using namespace Orvix;

// A part that builds its quad on every face, like rectangle-shaped kinds do.
class BenchPart : public MakeupPart {
public:
    BenchPart(int32_t type, bool facePoints) : mFacePoints(facePoints) { mTypeCode = type; }
    bool NeedsFacePoints() const override { return mFacePoints; }
    void UpdateFace(SuitFace* face) override {
        if (!face || face->IsNoFace()) return;
        const RectF r = face->Rect();
        const float rect[4] = {r.x, r.y, r.width * 0.5f, r.height * 0.5f};
        BuildQuad(face, rect);
    }

private:
    bool mFacePoints;
};

class CountingTarget : public SuitRenderTarget {
public:
    void InitFromSource(uint32_t, uint32_t, int32_t w, int32_t h, bool) override {
        mW = w;
        mH = h;
    }
    void DrawElements(const float*, const float*, int32_t n, const uint16_t*) override {
        draws += n;
    }
    void DrawArrays() override {}
    uint32_t FrontTexture() const override { return 1; }
    uint32_t BackTexture() const override { return 2; }
    uint32_t FrameBuffer() const override { return 3; }
    int32_t Width() const override { return mW; }
    int32_t Height() const override { return mH; }
    int64_t draws = 0;

private:
    int32_t mW = 0, mH = 0;
};

void BM_SuitFrame(benchmark::State& state) {
    const int partCount = static_cast<int>(state.range(0));
    const int faceCount = static_cast<int>(state.range(1));
    const bool dense = state.range(2) != 0;
    // Without dense: the suit's own work only; with it, the face model's 310-point
    // interpolation of every face runs inside the frame as well.
    MakeupSuit::SetDensePointsFactory(
        dense ? MakeupSuit::DensePointsFactory{}
              : MakeupSuit::DensePointsFactory{[] { return std::unique_ptr<SuitDensePoints>(); }});
    std::vector<std::unique_ptr<MakeupPart>> parts;
    std::vector<MakeupPart*> list;
    for (int i = 0; i < partCount; ++i) {
        // Four in five parts are drawn per face; every fifth once without a face. Every
        // tenth waits for a tap or a hand gesture.
        auto part = std::make_unique<BenchPart>(kPartTypeStatic, i % 5 != 0);
        if (i % 10 == 3) part->SetTrigger(MakeTriggerWord(i % 20 == 3 ? 26 : 35, 0));
        part->SetTriggerInfo(2, 1, 0, true);
        part->Prepare();
        list.push_back(part.get());
        parts.push_back(std::move(part));
    }
    std::vector<std::unique_ptr<BasicSuitFace>> faces;
    std::vector<SuitFace*> facePtrs;
    for (int f = 0; f < faceCount; ++f) {
        auto face = std::make_unique<BasicSuitFace>();
        face->faceIndex = f;
        face->trackerId = 100 + f;
        face->rect = RectF{100.0f * f, 50.0f, 200.0f - 20.0f * f, 220.0f - 20.0f * f};
        face->frameWidth = 1280;
        face->frameHeight = 720;
        face->regions[1] = RectF{100.0f * f, 100.0f, 50.0f, 50.0f};
        facePtrs.push_back(face.get());
        faces.push_back(std::move(face));
    }
    MakeupSuit suit;
    auto target = std::make_unique<CountingTarget>();
    CountingTarget* counter = target.get();
    suit.SetRenderTarget(std::move(target));
    suit.SetSize(1280, 720);
    InputManager input;
    input.SetViewSize(1280, 720);
    suit.SetInputManager(&input);
    suit.SetParts(list, SuitFlags{});
    HandRecord hand;
    hand.gesture = kGesturePalm;
    GlobalStateService::getInstance()->SetHands(&hand, 1);

    int64_t frame = 0;
    for (auto _ : state) {
        if (++frame % 8 == 0) {  // a tap every eighth frame
            input.PostTouchBegin(110.0f, 120.0f);
            input.PostTouchEnd(110.0f, 120.0f);
        }
        suit.Render(faceCount, facePtrs.data(), 1.0f, 40.0f);
    }
    benchmark::DoNotOptimize(counter->draws);
    suit.SetInputManager(nullptr);
    GlobalStateService::getInstance()->SetHands(nullptr, 0);
    MakeupSuit::SetDensePointsFactory({});
    state.counters["draws/frame"] =
        benchmark::Counter(static_cast<double>(counter->draws) / static_cast<double>(frame) / 6.0);
}

// Arguments: parts, faces, dense-face interpolation on (1) or off (0).
BENCHMARK(BM_SuitFrame)
    ->Args({50, 5, 0})
    ->Args({50, 1, 0})
    ->Args({10, 5, 0})
    ->Args({50, 5, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
