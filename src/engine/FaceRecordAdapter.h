#pragma once
// A face model record (Face) as the suit and the parts see it. The host keeps one adapter
// per Face record it hands to MakeupSuit::Render; the adapter owns nothing but the mesh
// index count of the parts drawn on the face.
#include "engine/SuitFace.h"
#include "face/Face.h"

namespace Orvix {

class FaceRecordAdapter : public SuitFace {
public:
    explicit FaceRecordAdapter(Face* face = nullptr) : mFace(face) {}

    void SetRecord(Face* face) { mFace = face; }
    Face* Record() const { return mFace; }

    int32_t FaceIndex() const override { return mFace ? mFace->Index() : -1; }
    int32_t TrackerId() const override { return mFace ? mFace->TrackerId() : -1; }
    const float* Landmarks() const override { return mFace ? mFace->Landmarks() : nullptr; }
    RectF Rect() const override;
    // The record's image size: the frame its landmarks are measured in.
    int32_t FrameWidth() const override { return mFace ? mFace->ImageWidth() : 0; }
    int32_t FrameHeight() const override { return mFace ? mFace->ImageHeight() : 0; }
    void SetFrameSize(int32_t width, int32_t height) override {
        if (mFace) mFace->SetImageSize(width, height);
    }
    // The suit's dense face becomes the record's provider (null for other objects).
    void SetDensePoints(SuitDensePoints* densePoints) override;
    bool IsNoFace() const override { return !mFace || mFace->NoFace(); }
    int HitTest(float x, float y) const override { return mFace ? mFace->HitTest(x, y) : 0; }
    FaceMeshBuffers MeshBuffers() override;
    void AddBinding(uint32_t triggerWord, FaceEventTarget* target) override;
    void RemoveBinding(uint32_t triggerWord, FaceEventTarget* target) override;

private:
    Face* mFace;
    int32_t mIndexCount = 0;
};

}  // namespace Orvix
