#pragma once
// A tracked face as the suit and the parts see it. The face model implements it through
// an adapter over its Face record; BasicSuitFace below is a plain implementation used for
// the suit's placeholder face and for tests.
//
// Coordinates are frame pixels. The mesh buffers are shared by the parts drawn on this
// face: a part fills them (BuildQuad, region meshes) right before it is drawn.
#include <cstdint>
#include <vector>

#include "engine/EngineTypes.h"
#include "face/FaceEventTarget.h"

namespace Orvix {

class SuitDensePoints;

constexpr int kFaceLandmarkCount = 77;

// Output buffers of a mesh drawn on a face (storage owned by the face).
struct FaceMeshBuffers {
    int32_t* indexCount = nullptr;
    uint16_t* indices = nullptr;
    float* positions = nullptr;            // x, y pairs in frame pixels
    float* normalisedPositions = nullptr;  // x / frame width, y / frame height
    float* texCoords = nullptr;
};

class SuitFace {
public:
    virtual ~SuitFace() = default;

    // Slot of the face in the dense-point object.
    virtual int32_t FaceIndex() const = 0;
    // Id the tracker gave the face; matched against a part's "FaceIDs".
    virtual int32_t TrackerId() const = 0;
    // The 77 current landmarks (154 floats), or null.
    virtual const float* Landmarks() const = 0;
    virtual RectF Rect() const = 0;
    virtual int32_t FrameWidth() const = 0;
    virtual int32_t FrameHeight() const = 0;
    virtual void SetFrameSize(int32_t width, int32_t height) = 0;
    virtual void SetDensePoints(SuitDensePoints* densePoints) = 0;
    // Set on the suit's placeholder record: face-driven parts draw nothing on it.
    virtual bool IsNoFace() const = 0;
    // Region of the face under (x, y): 1, 2 or 3, anything else when outside.
    virtual int HitTest(float x, float y) const = 0;
    virtual FaceMeshBuffers MeshBuffers() = 0;
    // Appends a binding of a trigger word to a target; the face fires it on its events.
    virtual void AddBinding(uint32_t triggerWord, FaceEventTarget* target) = 0;
    // Removes the first binding of that word and target.
    virtual void RemoveBinding(uint32_t triggerWord, FaceEventTarget* target) = 0;
};

// A plain face record: fields set directly, region hits from three rectangles, bindings
// kept in a list. Large enough mesh buffers for quads and region meshes.
class BasicSuitFace : public SuitFace {
public:
    struct Binding {
        uint32_t triggerWord = 0;
        FaceEventTarget* target = nullptr;
    };

    static constexpr int kMaxMeshVertices = 1024;
    static constexpr int kMaxMeshIndices = 4096;

    BasicSuitFace();

    int32_t FaceIndex() const override { return faceIndex; }
    int32_t TrackerId() const override { return trackerId; }
    const float* Landmarks() const override { return landmarks.data(); }
    RectF Rect() const override { return rect; }
    int32_t FrameWidth() const override { return frameWidth; }
    int32_t FrameHeight() const override { return frameHeight; }
    void SetFrameSize(int32_t width, int32_t height) override {
        frameWidth = width;
        frameHeight = height;
    }
    void SetDensePoints(SuitDensePoints* points) override { densePoints = points; }
    bool IsNoFace() const override { return noFace; }
    int HitTest(float x, float y) const override;
    FaceMeshBuffers MeshBuffers() override;
    void AddBinding(uint32_t triggerWord, FaceEventTarget* target) override;
    void RemoveBinding(uint32_t triggerWord, FaceEventTarget* target) override;

    // Fires every binding of the word (the event flag set first), like a face condition.
    void Fire(uint32_t triggerWord);

    int32_t faceIndex = 0;
    int32_t trackerId = 0;
    std::vector<float> landmarks;  // 154 floats
    RectF rect;
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    SuitDensePoints* densePoints = nullptr;
    bool noFace = false;
    RectF regions[3];  // hit areas of regions 1, 2, 3 (empty = none)
    std::vector<Binding> bindings;

private:
    int32_t mIndexCount = 0;
    std::vector<uint16_t> mIndices;
    std::vector<float> mPositions;
    std::vector<float> mNormalised;
    std::vector<float> mTexCoords;
};

// The dense-point object of the face model as the suit drives it every frame.
class SuitDensePoints {
public:
    virtual ~SuitDensePoints() = default;
    // Face count, frame size, per-face flags cleared, landmarks of all faces (77 points
    // a face) for interpolation, per-face rectangles; current face 0.
    virtual void SetFaces(int faceCount, int32_t frameWidth, int32_t frameHeight,
                          const float* landmarks, const RectF* rects) = 0;
    virtual void SetCurrentFace(int faceIndex) = 0;
};

}  // namespace Orvix
