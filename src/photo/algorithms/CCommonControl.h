#pragma once
// CCommonControl: the hair-painting controller of the still-image view.
//
// Owns the hair-colour pipeline (CHairColor) and a display pass. Draw(texture) shows a
// texture of the image's size in the view with the view's zoom and pan (clear colour
// 240/255 grey); strokes (BeginStroke, ContinueStroke, EndStroke with image pixels) are
// smoothed into quadratic curves through the midpoints of successive points and stamped
// evenly along them on the hair mask: tool mode 1 of the pipeline paints (select brush),
// 2 erases (clear brush), anything else draws nothing. Nothing happens while the pipeline
// has no photo texture. A stroke before the first Draw takes the image size as the
// display size.
//
//   CCommonControl control;               // GL context current, program pool installed
//   control.GetHairColor(viewW, viewH);   // creates and initialises the pipeline
//   control.SetHairColorInput(rgba, w, h, mask, mw, mh);
//   control.Draw(control.HairColor()->ImageTexture());
//   control.BeginStroke(x, y); control.ContinueStroke(x2, y2); control.EndStroke(x3, y3);
//
// GL thread only.
#include <GL/glew.h>

#include <memory>

#include "catalogue/MakeupPositionRecord.h"

namespace Orvix {

class CHairColor;
class CHairColorFilterBase;

class CCommonControl {
public:
    CCommonControl();
    virtual ~CCommonControl();
    CCommonControl(const CCommonControl&) = delete;
    CCommonControl& operator=(const CCommonControl&) = delete;

    virtual void GetHairColor(int viewWidth, int viewHeight);
    virtual void SetHairColorInput(const uint8_t* image, int width, int height, const uint8_t* mask, int maskWidth,
                                   int maskHeight);
    void SetSplitLine(const float* line);
    // Gives the pipeline a copy of the record (its values and clones of its parts) and
    // dyes.
    void SetHairColorRecord(const MakeupPositionRecord& record);
    void Draw(GLuint texture);
    void BeginStroke(int x, int y);
    void ContinueStroke(int x, int y);
    void EndStroke(int x, int y);
    void Release();

    CHairColor* HairColor() const { return mHairColor.get(); }
    float brushRadius = 20.0f;
    int toolMode = 1;
    float zoom = 1.0f;
    float panX = 0.0f;
    float panY = 0.0f;

private:
    void Segment(int x, int y);

    std::unique_ptr<CHairColor> mHairColor;
    int mImageWidth = 0, mImageHeight = 0, mMaskWidth = 0, mMaskHeight = 0;
    int mViewWidth = 0, mViewHeight = 0;
    std::unique_ptr<CHairColorFilterBase> mDisplayPass;
    int mDisplayWidth = 0, mDisplayHeight = 0;
    float mMaskScaleX = 1.0f, mMaskScaleY = 1.0f;
    float mCurrent[2] = {0, 0};
    float mP0[2] = {0, 0}, mP1[2] = {0, 0}, mP2[2] = {0, 0};
    float mSplitLine[4] = {0, 0, 0, 0};
};

}  // namespace Orvix
