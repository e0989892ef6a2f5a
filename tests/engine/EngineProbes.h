/*
 * Test doubles for the makeup engine that turn calls into data a test can compare. A probe part
 * writes its updates and renders into a log supplied by the test, so several parts sharing one log
 * also show their relative order. The service and target doubles keep call lists, counters and
 * last arguments instead of producing sound or drawing. Requirement flags and the quad switch are
 * public fields, to be set before the part is handed to a suit. A helper builds faces with
 * predictable geometry.
 */
#pragma once
// Probe kinds and recording services for the engine tests and benchmark.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/MMusicManagerService.h"
#include "engine/MakeupPart.h"
#include "engine/SoundService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"

namespace Orvix::Test {

// A part that logs its operations as "name:op[:face id]".
class ProbePart : public MakeupPart {
public:
    // The log is borrowed, so it must outlive the part. With a null log the part still counts
    // updates and renders but writes no entries.
    explicit ProbePart(std::string name = "probe", int32_t typeCode = kPartTypeStatic,
                       std::vector<std::string>* log = nullptr)
        : mName(std::move(name)), mLog(log) {
        mTypeCode = typeCode;
    }
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }

    const std::string& Name() const { return mName; }
    bool NeedsFacePoints() const override { return needsFacePoints; }
    bool NeedsHandTracking() const override { return needsHandTracking; }
    bool NeedsSegmentationMask() const override { return needsMask; }
    bool NeedsInverseSegmentationMask() const override { return needsInverseMask; }
    bool NeedsDeviceRotation() const override { return needsRotation; }

    void Update(float dtMs) override {
        MakeupPart::Update(dtMs);
        updates++;
        Note("update");
    }
    // Builds a quad over the whole face rectangle, passed as x, y, width, height. It stays off
    // unless buildQuad is set, so tests that look only at the log need no mesh buffers.
    void UpdateFace(SuitFace* face) override {
        if (face && !face->IsNoFace() && buildQuad) {
            const RectF r = face->Rect();
            const float rect[4] = {r.x, r.y, r.width, r.height};
            BuildQuad(face, rect);
        }
    }
    // The count goes up before the log check, so renders is right even without a log. A missing
    // face and a no-face record both give "render:none"; a face with tracker id 11 gives
    // "render:11".
    void Render(SuitRenderTarget*, SuitFace* face) override {
        renders++;
        if (!mLog) return;
        if (!face || face->IsNoFace()) Note("render:none");
        else Note("render:" + std::to_string(face->TrackerId()));
    }

    bool needsFacePoints = false;
    bool needsHandTracking = false;
    bool needsMask = false;
    bool needsInverseMask = false;
    bool needsRotation = false;
    bool buildQuad = false;
    int updates = 0;
    int renders = 0;

private:
    void Note(const std::string& op) {
        if (mLog) mLog->push_back(mName + ":" + op);
    }
    std::string mName;
    std::vector<std::string>* mLog;
};

// Records every call of the music service.
class RecordingMusicService : public MMusicManagerService {
public:
    void PlayMusic(const std::string& path, bool loop) override {
        calls.push_back("play " + path + (loop ? " loop" : " once"));
    }
    void PauseSoundEffect() override { calls.push_back("pause"); }
    void StopSoundEffect() override { calls.push_back("stop"); }
    void StopAll() override { calls.push_back("stopall"); }
    std::vector<std::string> calls;
};

// Installs a recording music service for the scope.
class MusicScope {
public:
    MusicScope() : service(std::make_shared<RecordingMusicService>()) {
        MMusicManagerService::SetInstance(service);
    }
    // Leaves no service installed, whatever was there before the scope. Scopes therefore must not
    // be nested: the inner one would take the outer one's service away.
    ~MusicScope() { MMusicManagerService::SetInstance(nullptr); }
    std::shared_ptr<RecordingMusicService> service;
};

class RecordingSoundService : public SoundService {
public:
    void PauseOutput() override { ++pauses; }
    int pauses = 0;
};

// A render target that only records what the suit asked of it.
class RecordingTarget : public SuitRenderTarget {
public:
    // Keeps the texture ids and size so that the getters below answer with them. Before the first
    // call they are all 0.
    void InitFromSource(uint32_t input, uint32_t output, int32_t width, int32_t height,
                        bool borrow) override {
        ++inits;
        mInput = input;
        mOutput = output;
        mWidth = width;
        mHeight = height;
        lastBorrow = borrow;
    }
    void DrawElements(const float* positions, const float*, int32_t indexCount,
                      const uint16_t*) override {
        ++elementDraws;
        // Reads only the x of the first vertex, so positions must hold at least one value even
        // though nothing is drawn.
        lastQuadX = positions[0];
        lastIndexCount = indexCount;
    }
    void DrawArrays() override { ++arrayDraws; }
    void FillBackFromSource() override { ++backFills; }
    void PreloadPrograms() override { ++preloads; }
    uint32_t FrontTexture() const override { return mInput; }
    uint32_t BackTexture() const override { return mOutput; }
    uint32_t FrameBuffer() const override { return 0; }
    int32_t Width() const override { return mWidth; }
    int32_t Height() const override { return mHeight; }

    int inits = 0, elementDraws = 0, arrayDraws = 0, preloads = 0, backFills = 0;
    bool lastBorrow = false;
    float lastQuadX = 0.0f;
    int32_t lastIndexCount = 0;

private:
    uint32_t mInput = 0, mOutput = 0;
    int32_t mWidth = 0, mHeight = 0;
};

// A synthetic face: rectangle and tracker id; landmarks along the rectangle's diagonal.
inline std::unique_ptr<BasicSuitFace> MakeFace(int32_t index, int32_t trackerId, RectF rect,
                                               int32_t frameW = 1280, int32_t frameH = 720) {
    auto face = std::make_unique<BasicSuitFace>();
    face->faceIndex = index;
    face->trackerId = trackerId;
    face->rect = rect;
    face->frameWidth = frameW;
    face->frameHeight = frameH;
    // Points are stored as x, y pairs. The index is divided by the full count, so the first point
    // lies on the rectangle's origin and the last one stops a step short of the opposite corner.
    for (int i = 0; i < kFaceLandmarkCount; ++i) {
        face->landmarks[2 * i] = rect.x + rect.width * static_cast<float>(i) / kFaceLandmarkCount;
        face->landmarks[2 * i + 1] = rect.y + rect.height * static_cast<float>(i) / kFaceLandmarkCount;
    }
    return face;
}

}  // namespace Orvix::Test
