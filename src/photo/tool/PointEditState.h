#pragma once
// PointEditState: dragging one of the 35 editable landmarks of a face in the still-image
// view. One state per open photo.
//
//  - Pick(x, y): display point -> photo point (scale x); the editable landmark nearest to it
//    within 10 photo pixels (and no farther than landmark 33) is held; ties go to the later
//    table entry. Returns whether a point is held.
//  - Drag(x, y): while holding, the new position = held landmark + display offset x scale
//    (the landmark itself does not move yet); otherwise updates the hovered landmark.
//  - TakeEditedPoints(out): the face's 106 landmarks with the held one moved; ends the
//    drag. False when nothing is held.
// The landmarks are read from the slot of the dense face (not owned).
#include "face/InterFMPoint3_0.h"

namespace Orvix {

constexpr int kEditablePointCount = 35;
// Eyebrows (8), eyes (8), mouth (16), contour (3).
extern const int kEditableLandmarks[kEditablePointCount];

// The lip landmarks that are not editable (97 and 93 on the lower lip next to the corners,
// 98 and 102 the inner corners) follow the editable ones beside them: each moves by the
// moves of its two neighbours on the lip line (97: 86 and 96; 93: 92 and 94; 98: 86 and
// 99; 102: 92 and 101), weighted by where it lies between them in before106. So a mouth
// corner dragged outwards takes the lower lip line with it (the lips are interpolated
// through 97 and 93, which would otherwise hold the lip line, and the lipstick, at the old
// corner). edited106 holds the edited landmarks (changed in place); landmarks not named
// here are left alone.
void CarryHiddenLipPoints(const float* before106, float* edited106);

class PointEditState {
public:
    PointEditState() = default;
    PointEditState(CInterFMPoint3_0* dense, int face, float scale) : mDense(dense), mFace(face), mScale(scale) {}

    bool Pick(float x, float y);
    void Drag(float x, float y);
    bool TakeEditedPoints(float* out106);

    void SetFace(int face) { mFace = face; }
    int Face() const { return mFace; }
    bool Dragging() const { return mDragging; }
    int Held() const { return mHeld; }
    int Hovered() const { return mHovered; }
    float NewX() const { return mNewX; }
    float NewY() const { return mNewY; }

private:
    const float* Landmarks() const;
    int Nearest(float px, float py) const;

    CInterFMPoint3_0* mDense = nullptr;
    int mFace = -1;
    float mScale = 1.0f;
    bool mDragging = false;
    float mPressX = 0.0f, mPressY = 0.0f;
    float mNewX = 0.0f, mNewY = 0.0f;
    int mHeld = -1;
    int mHovered = -1;
};

}  // namespace Orvix
